#include "engine/receipt.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <nlohmann/json.hpp>
#include <vector>

#include "domain_tags.hpp"
#include "engine/refusal.hpp"
#include "signing/edwards25519.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "result.hpp"
#include "signing/sig.hpp"
#include "zuverur_resource/zuverur_resource_receipt.hpp"
#include "text.hpp"
#include "unicode.hpp"
#include "signing/zuverur_receipt.hpp"

namespace kiv_zuverur::engine::receipt {

namespace {

// One step of UTF-8 decoding: the code point at `i` and the number of bytes it
// takes. An ill-formed sequence (bad lead or continuation byte, overlong form,
// surrogate, beyond U+10FFFF, cut short) gives U+FFFD over one byte.
struct Decoded {
  char32_t cp;
  std::size_t len;
  bool valid;
};

Decoded decode(std::string_view s, std::size_t i) {
  const auto d = unicode::decode(s, i);
  if (!d) return {0xFFFD, 1, false};
  return {d->c, d->length, true};
}

// The UTF-16 code units of one code point, packed so that comparing the
// packed numbers compares the unit sequences: the first unit above the second.
std::uint32_t utf16_key(char32_t cp) {
  if (cp < 0x10000) return static_cast<std::uint32_t>(cp) << 16;
  const std::uint32_t v = cp - 0x10000;
  return ((0xD800 + (v >> 10)) << 16) | (0xDC00 + (v & 0x3FF));
}

}  // namespace

// Orders names as sequences of UTF-16 code units. A single code unit that is
// not a surrogate and a surrogate pair never tie, so comparing code point by
// code point through their keys is enough; a prefix sorts first.
bool utf16_less(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const Decoded x = decode(a, i);
    const Decoded y = decode(b, j);
    if (x.cp != y.cp) return utf16_key(x.cp) < utf16_key(y.cp);
    i += x.len;
    j += y.len;
  }
  return i == a.size() && j < b.size();
}

namespace {

using Member = std::pair<const std::string*, const Json*>;

void sort_members(std::vector<Member>& members) {
  auto less = [](const Member& x, const Member& y) { return utf16_less(*x.first, *y.first); };
  if (members.size() <= 20) {
    for (std::size_t i = 1; i < members.size(); ++i) {
      Member m = members[i];
      std::size_t k = i;
      while (k > 0 && less(m, members[k - 1])) {
        members[k] = members[k - 1];
        --k;
      }
      members[k] = m;
    }
  } else {
    std::stable_sort(members.begin(), members.end(), less);
  }
}

void append_digits_exponent(std::string& out, int exp) {
  out += 'e';
  out += exp >= 0 ? '+' : '-';
  out += std::to_string(exp >= 0 ? exp : -exp);
}

// The nearest double of an integer held as 64 bits (ties to even, the
// conversion's rounding).
double integer_double(const Json& v) {
  if (v.is_number_unsigned()) return static_cast<double>(v.get<std::uint64_t>());
  return static_cast<double>(v.get<std::int64_t>());
}

// Adds one unit in the last place (carry); false when every digit is 9.
bool digits_plus_one(std::string& d) {
  for (std::size_t i = d.size(); i-- > 0;) {
    if (d[i] != '9') {
      ++d[i];
      return true;
    }
    d[i] = '0';
  }
  return false;
}

// Takes one unit from the last place (borrow); false when the first digit
// would become 0.
bool digits_minus_one(std::string& d) {
  for (std::size_t i = d.size(); i-- > 0;) {
    if (d[i] != '0') {
      --d[i];
      return d[0] != '0';
    }
    d[i] = '9';
  }
  return false;
}

void strip_trailing_zeros(std::string& d) {
  while (d.size() > 1 && d.back() == '0') d.pop_back();
}

// Splits a scientific text "d.ddde[+-]xx" into its digits and exponent.
Digits from_scientific(std::string_view s) {
  const std::size_t e = s.find('e');
  if (e == std::string_view::npos) internal_fault("scientific number text without an exponent");
  Digits out;
  for (char c : s.substr(0, e)) {
    if (c != '.') out.digits += c;
  }
  const char* p = s.data() + e + 1;
  if (*p == '+') ++p;
  int exp10 = 0;
  std::from_chars(p, s.data() + s.size(), exp10);
  out.n = exp10 + 1;
  return out;
}

void write_number_canonical(const Json& v, std::string& out) {
  if (v.is_number_float()) {
    out += es_number(v.get<double>());
  } else {
    out += es_number(integer_double(v));
  }
}

void write_double_first(double x, std::string& out) {
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  if (x == 0) {
    out += std::signbit(x) ? "-0.0" : "0.0";
    return;
  }
  if (x < 0) out += '-';
  const Digits s = shortest(std::fabs(x));
  const int k = static_cast<int>(s.digits.size());
  const int n = s.n;
  if (k <= n && n <= 16) {
    out += s.digits;
    out.append(static_cast<std::size_t>(n - k), '0');
    out += ".0";
  } else if (0 < n && n <= 16) {
    out.append(s.digits, 0, static_cast<std::size_t>(n));
    out += '.';
    out.append(s.digits, static_cast<std::size_t>(n));
  } else if (-4 <= n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += s.digits;
  } else {
    out += s.digits[0];
    if (k > 1) {
      out += '.';
      out.append(s.digits, 1);
    }
    append_digits_exponent(out, n - 1);
  }
}

template <class Visit>
void walk_numbers(const Json& value, std::string& location, Visit& visit, bool& stop) {
  if (stop) return;
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end() && !stop; ++it) {
      const std::size_t mark = location.size();
      location += '.';
      location += it.key();
      walk_numbers(it.value(), location, visit, stop);
      if (!stop) location.resize(mark);
    }
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size() && !stop; ++i) {
      const std::size_t mark = location.size();
      location += '[';
      location += std::to_string(i);
      location += ']';
      walk_numbers(value[i], location, visit, stop);
      if (!stop) location.resize(mark);
    }
  } else if (value.is_number()) {
    if (visit(value)) stop = true;
  }
}

// The location of the first number that `named` picks, leading full stops
// removed, and that number when `found` is given.
template <class Pred>
std::optional<std::string> first_number(const Json& value, Pred named, const Json** found = nullptr) {
  std::string location;
  bool stop = false;
  auto visit = [&](const Json& number) {
    if (!named(number)) return false;
    if (found != nullptr) *found = &number;
    return true;
  };
  walk_numbers(value, location, visit, stop);
  if (!stop) return std::nullopt;
  const std::size_t start = location.find_first_not_of('.');
  return start == std::string::npos ? std::string() : location.substr(start);
}

// The decimal text of an integer held as 64 bits.
std::string integer_text(const Json& v) {
  if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
  return std::to_string(v.get<std::int64_t>());
}

bool integer_inexact(const Json& v) {
  return v.is_number_integer() && !whole_and_exact(integer_text(v));
}

}  // namespace

void write(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::null: out += "null"; return;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: write_number_canonical(value, out); return;
    case Json::value_t::string: write_str(value.get_ref<const std::string&>(), out); return;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& e : value) {
        if (!first) out += ',';
        first = false;
        write(e, out);
      }
      out += ']';
      return;
    }
    case Json::value_t::object: {
      std::vector<Member> members;
      members.reserve(value.size());
      for (auto it = value.begin(); it != value.end(); ++it) members.emplace_back(&it.key(), &it.value());
      sort_members(members);
      out += '{';
      bool first = true;
      for (const Member& m : members) {
        if (!first) out += ',';
        first = false;
        write_str(*m.first, out);
        out += ':';
        write(*m.second, out);
      }
      out += '}';
      return;
    }
    default:
      // Binary and discarded values never come from a JSON text.
      internal_fault("canonical text of a value that JSON cannot hold");
  }
}

std::string canonical(const Json& value) {
  std::string out;
  write(value, out);
  return out;
}

void write_str(std::string_view text, std::string& out) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const Decoded d = decode(text, i);
      if (d.valid) {
        out.append(text, i, d.len);
      } else {
        out += "\xEF\xBF\xBD";
      }
      i += d.len;
      continue;
    }
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hash::hex_digit(c >> 4);
          out += hash::hex_digit(c & 0xF);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

std::string es_number(double x) {
  if (!std::isfinite(x)) return "null";
  if (x == 0) return "0";
  std::string out;
  if (x < 0) out += '-';
  const Digits s = shortest(std::fabs(x));
  const int k = static_cast<int>(s.digits.size());
  const int n = s.n;
  if (k <= n && n <= 21) {
    out += s.digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(s.digits, 0, static_cast<std::size_t>(n));
    out += '.';
    out.append(s.digits, static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += s.digits;
  } else {
    out += s.digits[0];
    if (k > 1) {
      out += '.';
      out.append(s.digits, 1);
    }
    append_digits_exponent(out, n - 1);
  }
  return out;
}

Digits shortest(double x) {
  if (!(x > 0) || !std::isfinite(x)) internal_fault("shortest digits of a number that is not positive and finite");
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  if (r.ec != std::errc()) internal_fault("shortest decimal form did not fit its buffer");
  Digits first = from_scientific(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
  strip_trailing_zeros(first.digits);

  // Is this length ambiguous? Only then is the exact expansion needed.
  std::string below = first.digits;
  bool ambiguous = digits_minus_one(below) && reads_as(below, first.n, x);
  if (!ambiguous) {
    std::string above = first.digits;
    ambiguous = digits_plus_one(above) && reads_as(above, first.n, x);
  }
  if (!ambiguous) return first;

  // Round the exact value of x to k significant digits, half to even. The C
  // library's scientific formatting does exactly this: it works on the exact
  // binary value (never on a shorter approximation) and breaks ties to the
  // even digit, carrying into the exponent when every digit was 9. Asking for
  // k digits rather than the whole expansion (up to 767 digits) gives the same
  // digits at a twentieth of the cost.
  const std::size_t k = first.digits.size();
  char exact[64];
  const int len = std::snprintf(exact, sizeof exact, "%.*e", static_cast<int>(k) - 1, x);
  if (len < 0 || static_cast<std::size_t>(len) >= sizeof exact) internal_fault("rounded decimal form did not fit its buffer");
  const Digits near = from_scientific(std::string_view(exact, static_cast<std::size_t>(len)));
  std::string rounded = near.digits;
  const int n = near.n;
  if (!reads_as(rounded, n, x)) return first;
  strip_trailing_zeros(rounded);
  return {rounded, n};
}

bool reads_as(std::string_view digits, int n, double x) {
  std::string text = "0.";
  text += digits;
  text += 'e';
  text += std::to_string(n);
  double y = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), y);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && y == x && std::signbit(y) == std::signbit(x);
}

void write_first(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return;
    case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); return;
    case Json::value_t::number_float: write_double_first(value.get<double>(), out); return;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& e : value) {
        if (!first) out += ',';
        first = false;
        write_first(e, out);
      }
      out += ']';
      return;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        write_str(it.key(), out);
        out += ':';
        write_first(it.value(), out);
      }
      out += '}';
      return;
    }
    default: write(value, out); return;
  }
}

namespace {

bool past_bound(const Json& v) {
  constexpr std::uint64_t bound = json::kMostExactWhole;
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() > bound;
  if (v.is_number_integer()) {
    const std::int64_t i = v.get<std::int64_t>();
    return i > static_cast<std::int64_t>(bound) || i < -static_cast<std::int64_t>(bound);
  }
  // Every double past the bound is whole: no fraction is left at that size.
  return v.is_number_float() && !(std::fabs(v.get<double>()) <= static_cast<double>(bound));
}

// Whether any number of `value` is past the bound, found without building a
// location: the walk that names one runs only when there is one to name.
bool any_past_bound(const Json& value) {
  if (value.is_number()) return past_bound(value);
  if (!value.is_structured()) return false;
  return std::any_of(value.begin(), value.end(), [](const Json& element) { return any_past_bound(element); });
}

}  // namespace

std::optional<std::string> inexact_number(const Json& value) {
  if (!any_past_bound(value)) return std::nullopt;
  return first_number(value, past_bound);
}

std::optional<std::string> inexact_double(const Json& value) {
  return first_number(value, [](const Json& v) { return integer_inexact(v); });
}

namespace sealing {

void round(Json& value) {
  if (value.is_object() || value.is_array()) {
    for (Json& e : value) round(e);
  } else if (integer_inexact(value)) {
    value = integer_double(value);
  }
}

}  // namespace sealing

// ---- job receipts -------------------------------------------------------------

namespace {

// Form bytes of the receipt digest: which canonical text the digest covers.
constexpr std::uint8_t kFormFirst = 1;
constexpr std::uint8_t kFormCanonical = 2;

std::array<std::uint8_t, 32> digest_of_texts(std::uint8_t form, std::string_view request,
                                             std::string_view result) {
  hash::Blake3Hasher h;
  h.update(domain_tags::kReceiptDigest);
  h.update_u8(form);
  h.update_u64_be(request.size());
  h.update(request);
  h.update_u64_be(result.size());
  h.update(result);
  return h.finish();
}

std::array<std::uint8_t, 32> first_form_digest(const Json& request, const Json& result) {
  std::string q, r;
  write_first(request, q);
  write_first(result, r);
  return digest_of_texts(kFormFirst, q, r);
}

// The string member `name` read as N bytes of lower-case hexadecimal.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> hex_member(const Json& receipt, const char* name) {
  const auto it = receipt.find(name);
  if (it == receipt.end() || !it->is_string()) return std::nullopt;
  return sig::unhex<N>(it->get_ref<const std::string&>());
}

}  // namespace

std::array<std::uint8_t, 32> digest(const Json& request, const Json& result) {
  std::string q, r;
  write(request, q);
  write(result, r);
  return digest_of_texts(kFormCanonical, q, r);
}

Json seal(const sig::SigningKey& key, const Json& request, const Json& result) {
  const std::array<std::uint8_t, 32> d = digest(request, result);
  const sig::Signature s = key.sign(d);
  const sig::PublicKey pk = key.public_key();
  Json receipt = Json::object();
  receipt["alg"] = "ed25519";
  receipt["canon"] = "rfc8785";
  receipt["key"] = zuverur_resource_receipt::hx(pk);
  receipt["digest"] = zuverur_resource_receipt::hx(d);
  receipt["signature"] = zuverur_resource_receipt::hx(s);
  return receipt;
}

void seal_into(const sig::SigningKey& key, const Json& request, Json& result) {
  if (!result.is_object()) internal_fault("a job result to seal is not an object");
  sealing::round(result);
  if (result.is_object() && result.contains("receipt")) {
    // An earlier receipt keeps its place but is not covered by the new seal,
    // which verifiers check against the result without its receipt.
    Json bare = result;
    bare.erase("receipt");
    result["receipt"] = seal(key, request, bare);
    return;
  }
  Json receipt = seal(key, request, result);
  result["receipt"] = std::move(receipt);
}

std::vector<std::string> check(const Json& request, const Json& result, const Json& receipt) {
  // The receipt's form: anything amiss here is reported alone.
  const std::vector<std::string> malformed = {"receipt_form"};
  if (!receipt.is_object()) return malformed;
  bool canonical_form = true;
  if (const auto canon = receipt.find("canon"); canon != receipt.end()) {
    if (!canon->is_string() || canon->get_ref<const std::string&>() != "rfc8785") return malformed;
  } else {
    canonical_form = false;
  }
  const auto alg = receipt.find("alg");
  if (alg == receipt.end() || !alg->is_string() || alg->get_ref<const std::string&>() != "ed25519")
    return malformed;
  const auto key = hex_member<32>(receipt, "key");
  const auto claimed = hex_member<32>(receipt, "digest");
  const auto signature = hex_member<64>(receipt, "signature");
  if (!key || !claimed || !signature) return malformed;

  std::vector<std::string> problems;
  const std::array<std::uint8_t, 32> recomputed =
      canonical_form ? digest(request, result) : first_form_digest(request, result);
  if (recomputed != *claimed) problems.push_back("digest_mismatch");
  // The signature is checked over the receipt's own digest, so that a changed
  // document and a forged signature are told apart.
  switch (sig::verify_strict(*key, *claimed, *signature)) {
    case sig::kBadKey: problems.push_back("bad_key"); break;
    case sig::kBadSignature: problems.push_back("bad_signature"); break;
    case sig::kValid: break;
  }
  return problems;
}

bool verify(const Json& request, const Json& result, const Json& receipt) {
  return check(request, result, receipt).empty();
}

bool whole_and_exact(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits[0] == '-') digits.remove_prefix(1);
  for (char c : digits) {
    if (c < '0' || c > '9') return true;  // not the spelling of a whole number
  }
  double d = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), d);
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || !std::isfinite(d)) return false;
  // A finite double read from digits is a whole number; %.0f writes its exact
  // value (at most 309 digits).
  char exact[400];
  const int len = std::snprintf(exact, sizeof exact, "%.0f", d);
  if (len > 0 && static_cast<std::size_t>(len) < sizeof exact &&
      digits == std::string_view(exact, static_cast<std::size_t>(len))) {
    return true;
  }
  return es_number(d) == digits;
}

namespace {

double as_double(const Json& v) {
  if (v.is_number_unsigned()) return static_cast<double>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return static_cast<double>(v.get<std::int64_t>());
  return v.get<double>();
}


}  // namespace

bool same(const Json& a, const Json& b) {
  if (a.is_number()) return b.is_number() && as_double(a) == as_double(b);
  if (a.is_array()) {
    if (!b.is_array() || a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_object()) {
    if (!b.is_object() || a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end() || !same(it.value(), *other)) return false;
    }
    return true;
  }
  return a == b;
}

std::optional<std::string> did_of(std::string_view key_hex) {
  const auto key = sig::unhex<32>(key_hex);
  if (!key || !edwards25519::Point::decompress(*key)) return std::nullopt;
  return zuverur_receipt::did_key(*key);
}

namespace {

// The number as the refusal quotes it: its text as written when the reading
// kept it for this place; an integer's digits; a double as it reads.
std::string quoted(const Json& number, const std::string& location, const json::WrittenNumber* written) {
  if (written != nullptr && written->location == location) return "; it is written " + text::excerpt(written->written);
  if (number.is_number_integer()) return "; it is written " + integer_text(number);
  return "; it reads as " + text::brief(number.get<double>());
}

// Whether a number past the bound was written as an integer (digits alone),
// as its text says where the reading kept it, else as the reader holds it.
bool written_whole(const Json& number, const std::string& location, const json::WrittenNumber* written) {
  if (written != nullptr && written->location == location) {
    return written->written.find_first_of(".eE") == std::string::npos;
  }
  return number.is_number_integer();
}

}  // namespace

std::optional<std::string> inexact_request(const Json& request, const json::WrittenNumber* written) {
  if (!any_past_bound(request)) return std::nullopt;
  const Json* number = nullptr;
  const std::optional<std::string> location = first_number(request, past_bound, &number);
  if (!location) return std::nullopt;
  // A number written with a fraction or an exponent (a coefficient of 1e16)
  // is held to the same bound, and named for what it is.
  const std::string_view what = written_whole(*number, *location, written) ? "a whole number" : "a number";
  return "`" + *location + "`: " + std::string(what) +
         " here must be within ±9007199254740991 (2^53 − 1), so that every JSON reader reads it alike and the "
         "receipt binds it" +
         quoted(*number, *location, written);
}

Status exact_request(const Json& request, const json::WrittenNumber* written) {
  std::optional<std::string> message = inexact_request(request, written);
  if (!message) return success();
  return Error{refusal::tag(std::move(*message), "J005")};
}

}  // namespace kiv_zuverur::engine::receipt
