#include "engine/formats/base64.hpp"

#include <cstdint>

#include <sodium.h>

#include "hash.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::formats {

namespace {

bool skipped(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The byte as the character of its code, in single quotes: a byte above
// ASCII is the Latin-1 character it numbers, written in UTF-8.
std::string byte_literal(unsigned char c) {
  if (c < 0x80) return text::quoted_char(static_cast<char>(c));
  if (c < 0xA0) return "'\\u{" + std::string(1, hash::hex_digit(c >> 4)) + hash::hex_digit(c & 15) + "}'";
  std::string out = "'";
  out += static_cast<char>(0xC0 | (c >> 6));
  out += static_cast<char>(0x80 | (c & 0x3F));
  return out + "'";
}

}  // namespace

int base64_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

Result<std::string> decode_base64(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t pending = 0;
  int pending_bits = 0;
  bool padded = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (skipped(c)) continue;
    if (c == '=') {
      padded = true;
      continue;
    }
    if (padded) return Error{"base64 with data after its padding, at " + std::to_string(at)};
    const int value = base64_value(c);
    if (value < 0) return Error{byte_literal(c) + " at " + std::to_string(at) + " is not base64"};
    pending = (pending << 6) | static_cast<std::uint32_t>(value);
    pending_bits += 6;
    if (pending_bits >= 8) {
      pending_bits -= 8;
      bytes.push_back(static_cast<char>((pending >> pending_bits) & 0xFF));
    }
  }
  // One character alone in its group holds six bits, less than a byte; two
  // or three leave spare bits that are dropped.
  if (pending_bits == 6) return Error{"base64 that ends partway through a byte"};
  return bytes;
}

std::string encode_base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

}  // namespace kiv_zuverur::engine::formats
