/*
 * Turns a finished HTTP request into a signed one and supplies the text and hash helpers this
 * takes. sign_with splits the URL, hashes the body, sorts the headers to sign, folds these into
 * one canonical text and signs its digest with a key that chained hmac calls derive from the
 * secret, day, region and service. The same stamp must serve the signed text, the scope and the
 * header sent. now_stamp writes a time in that form, while client_token takes no part in signing.
 * No state is kept between calls.
 */
#include "cloud_signing.hpp"

#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "hash.hpp"
#include "os.hpp"

namespace kiv_zuverur_qpu::cloud_tasks {

namespace {

constexpr std::string_view kAlgorithm = "AWS4-HMAC-SHA256";
constexpr std::string_view kScopeEnd = "aws4_request";
// SHA-256 works on 64-byte blocks, and HMAC pads its key to one of them.
constexpr std::size_t kHmacBlock = 64;

// Plain range checks keep the result independent of the locale; bytes from 0x80 up are always
// escaped.
bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// A view, not a copy: the array must outlive every use of the result.
std::string_view as_text(const Mac& mac) { return {reinterpret_cast<const char*>(mac.data()), mac.size()}; }

// Hashes the two pieces as if joined, which spares hmac from building a pad-plus-message string.
// With the default second piece the digest is that of `first` alone.
Mac sha256(std::string_view first, std::string_view second = {}) {
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(first.data()), first.size());
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(second.data()), second.size());
  Mac digest{};
  crypto_hash_sha256_final(&state, digest.data());
  return digest;
}

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The host and the path of a URL; the query, which these URLs never carry,
// is not split off.
std::pair<std::string_view, std::string> host_and_path(std::string_view url) {
  if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  const std::size_t slash = url.find('/');
  if (slash == std::string_view::npos) return {url, "/"};
  return {url.substr(0, slash), "/" + std::string(url.substr(slash + 1))};
}

// The value of the request's first header of that name, in any letter case.
std::optional<std::string> header_value(const transport::Request& request, std::string_view lower_name) {
  for (const auto& [name, value] : request.headers) {
    // Only the request's side is lowered, so `lower_name` must already be in lower case.
    if (lower_ascii(name) == lower_name) return value;
  }
  return std::nullopt;
}

}  // namespace

std::vector<Secret> Keys::parts() const {
  std::vector<Secret> secrets = {Secret{access_key_id}, Secret{secret_access_key}};
  if (session_token) secrets.push_back(Secret{*session_token});
  return secrets;
}

std::string encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char byte : text) {
    // Made unsigned before the shift, since a negative char would not shift down to a value from 0
    // to 15. Byte 0xC3 gives 12 and 3, hence "%C3".
    const auto c = static_cast<unsigned char>(byte);
    if (is_unreserved(c)) {
      out += byte;
    } else {
      out += '%';
      out += kiv_zuverur::hash::hex_digit(c >> 4, kiv_zuverur::hash::Letters::Upper);
      out += kiv_zuverur::hash::hex_digit(c & 0xF, kiv_zuverur::hash::Letters::Upper);
    }
  }
  return out;
}

std::string encode_segments(std::string_view path) {
  std::string out;
  // The piece after the last "/" is handled before returning, even when empty, so "/a b/" splits
  // into "", "a b" and "" and comes back as "/a%20b/".
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    out += encode(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return out;
    out += '/';
    start = slash + 1;
  }
}

std::string now_stamp(std::chrono::system_clock::time_point time) {
  const auto since = std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count();
  // Clamping here keeps the divisions and remainders below on non-negative numbers, where
  // truncation equals rounding down.
  const std::int64_t seconds = since < 0 ? 0 : since;
  const std::int64_t of_day = seconds % 86400;
  // Days to the proleptic Gregorian date, counted in 400-year eras from
  // 0000-03-01 so that a leap day ends each year.
  const std::int64_t z = seconds / 86400 + 719468;
  // For 951782400 seconds, day 11016, z is 730484: era 4 and its last day, 146096. That leads to
  // year 399 of the era, day 365 of the year, shifted month 11 and day 29, so the month is 2 and
  // the year 399 + 1600 + 1: 2000-02-29.
  const std::int64_t era = z / 146097;
  const std::int64_t day_of_era = z - era * 146097;
  // The corrections cancel the leap days before dividing by 365. Without the last one, day 146096
  // would give 146000 / 365 = 400, a year too many.
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // March counts as month 0. March to July and August to December each hold 153 days, which this
  // formula relies on; January and February become 10 and 11 and belong to the next calendar year.
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const std::int64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);

  std::string stamp;
  // Pads with zeros and never cuts: 7 at width 2 gives "07".
  const auto digits = [&](std::int64_t value, int width) {
    std::string text = std::to_string(value);
    stamp += std::string(static_cast<std::size_t>(std::max<int>(0, width - static_cast<int>(text.size()))), '0') + text;
  };
  digits(year, 4);
  digits(month, 2);
  digits(day, 2);
  stamp += 'T';
  digits(of_day / 3600, 2);
  digits(of_day / 60 % 60, 2);
  digits(of_day % 60, 2);
  stamp += 'Z';
  return stamp;
}

std::string hex_sha256(std::string_view bytes) { return kiv_zuverur::hash::hex(sha256(bytes)); }

Mac hmac(std::string_view key, std::string_view message) {
  // Starting from zeros pads a short key, and also the 32-byte digest of a long one, to the full
  // block.
  std::array<std::uint8_t, kHmacBlock> block{};
  if (key.size() > kHmacBlock) {
    const Mac hashed = sha256(key);
    std::copy(hashed.begin(), hashed.end(), block.begin());
  } else {
    std::copy(key.begin(), key.end(), block.begin());
  }
  std::string inner_pad(kHmacBlock, '\0');
  std::string outer_pad(kHmacBlock, '\0');
  for (std::size_t i = 0; i < kHmacBlock; ++i) {
    inner_pad[i] = static_cast<char>(block[i] ^ 0x36);
    outer_pad[i] = static_cast<char>(block[i] ^ 0x5c);
  }
  const Mac inner = sha256(inner_pad, message);
  // The block and both pads give the key back by a XOR with a constant, so each is wiped after its
  // last use. The compiler may not drop sodium_memzero as it may a plain memset.
  sodium_memzero(block.data(), block.size());
  sodium_memzero(inner_pad.data(), inner_pad.size());
  const Mac outer = sha256(outer_pad, as_text(inner));
  sodium_memzero(outer_pad.data(), outer_pad.size());
  return outer;
}

transport::Request sign_with(transport::Request request, std::string_view service, std::string_view region,
                             const Keys& keys, std::string stamp, bool s3) {
  // `host` points into request.url, which must stay unchanged until the header list has copied it.
  const auto [host, path] = host_and_path(request.url);
  // A request without a body hashes like one with an empty body.
  const std::string payload_hash = hex_sha256(request.body.value_or(""));
  // For "/device/a%3Ab" the API form is "/device/a%253Ab". Only the signed text changes;
  // request.url is left alone.
  const std::string canonical_uri = s3 ? path : encode_segments(path);

  std::vector<std::pair<std::string, std::string>> signed_headers = {
      {"host", std::string(host)}, {"x-amz-date", stamp}, {"x-amz-content-sha256", payload_hash}};
  if (keys.session_token) signed_headers.emplace_back("x-amz-security-token", *keys.session_token);
  // Signed only when the request carries them. Other headers of the caller, such as Accept, stay
  // outside the signature.
  for (const std::string_view name : {"content-type", "content-length"}) {
    if (auto value = header_value(request, name)) signed_headers.emplace_back(std::string(name), std::move(*value));
  }
  // Signature Version 4 wants the names in order, and one sort serves both the header lines and
  // the list of names.
  std::sort(signed_headers.begin(), signed_headers.end());

  std::string canonical_headers;
  std::string names;
  for (const auto& [name, value] : signed_headers) {
    canonical_headers += name + ":" + std::string(kiv_zuverur_cli::os::trim_white(value)) + "\n";
    names += (names.empty() ? "" : ";") + name;
  }
  // The two newlines after the path enclose an empty query line. The header block already ends in
  // a newline, so the one after it makes the blank line before the names.
  const std::string canonical_request = std::string(transport::method_name(request.method)) + "\n" + canonical_uri +
                                        "\n\n" + canonical_headers + "\n" + names + "\n" + payload_hash;
  const std::string date = stamp.substr(0, 8);
  const std::string scope = date + "/" + std::string(region) + "/" + std::string(service) + "/" + std::string(kScopeEnd);
  const std::string to_sign =
      std::string(kAlgorithm) + "\n" + stamp + "\n" + scope + "\n" + hex_sha256(canonical_request);

  std::string first_key = "AWS4" + keys.secret_access_key;
  Mac key = hmac(first_key, date);
  sodium_memzero(first_key.data(), first_key.size());
  // Each result keys the next step, and the order must match the scope's: day, region, service,
  // ending. The old key is read in full before the new one is assigned over it.
  for (const std::string_view part : {region, service, kScopeEnd}) key = hmac(as_text(key), part);
  const std::string signature = kiv_zuverur::hash::hex(hmac(as_text(key), to_sign));
  sodium_memzero(key.data(), key.size());

  request.headers.emplace_back("Authorization", std::string(kAlgorithm) + " Credential=" + keys.access_key_id + "/" +
                                                    scope + ", SignedHeaders=" + names + ", Signature=" + signature);
  request.headers.emplace_back("x-amz-date", std::move(stamp));
  request.headers.emplace_back("x-amz-content-sha256", payload_hash);
  if (keys.session_token) request.headers.emplace_back("x-amz-security-token", *keys.session_token);
  request.carries_credential = true;
  return request;
}

std::string client_token(std::string_view text) {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // A clock before 1970 counts as zero. The 128-bit type fills the sixteen bytes below without
  // shifting past its width.
  unsigned __int128 nanos = ns < 0 ? 0 : static_cast<unsigned __int128>(ns);
  const auto pid = static_cast<std::uint32_t>(::getpid());
  std::array<std::uint8_t, 4 + 16> tail{};
  // Both numbers are written low byte first, so process id 0x1234 becomes 34 12 00 00 on any
  // machine.
  for (std::size_t i = 0; i < 4; ++i) tail[i] = static_cast<std::uint8_t>(pid >> (8 * i));
  for (std::size_t i = 0; i < 16; ++i) {
    tail[4 + i] = static_cast<std::uint8_t>(nanos & 0xFF);
    nanos >>= 8;
  }
  kiv_zuverur::hash::Blake3Hasher hasher;
  hasher.update(text).update(tail);
  // 32 digits and four hyphens make the 36 characters. Only the shape is a UUID's: no version or
  // variant digits are set.
  const std::string digits = kiv_zuverur::hash::hex(hasher.finish()).substr(0, 32);
  return digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" + digits.substr(16, 4) +
         "-" + digits.substr(20, 12);
}

}  // namespace kiv_zuverur_qpu::cloud_tasks
