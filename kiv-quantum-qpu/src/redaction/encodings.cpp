/*
 * Turns base64, base32, extended-hex base32 and hexadecimal back into bytes, and holds the tables
 * and limits the run search in the header works from. Four value tables fixed at compile time are
 * the one source: `decode` reads bits from them, and `kAlphabets` is derived from them for
 * `each_run`. `Fewest` sets how short a run may be and `past_breaks` carries it over wrapped
 * lines; `alignments` then bounds the skips worth giving `decode`.
 */
#include "encodings.hpp"

#include <cstdint>

#include "unicode.hpp"

namespace kiv_zuverur_qpu::redaction {

namespace {

// The six bits a base64 character of either alphabet stands for; -1 for
// any other byte.
constexpr std::array<std::int8_t, 256> kBase64Values = [] {
  std::array<std::int8_t, 256> values{};
  // Zero is a real value ('A'), so the entries outside the alphabet need -1.
  values.fill(-1);
  for (int i = 0; i < 26; ++i) {
    values['A' + i] = static_cast<std::int8_t>(i);
    values['a' + i] = static_cast<std::int8_t>(26 + i);
  }
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<std::int8_t>(52 + i);
  values['+'] = values['-'] = 62;
  values['/'] = values['_'] = 63;
  return values;
}();

// The five bits of a base32 character, either case.
constexpr std::array<std::int8_t, 256> kBase32Values = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 26; ++i) {
    values['A' + i] = static_cast<std::int8_t>(i);
    values['a' + i] = static_cast<std::int8_t>(i);
  }
  // '2' to '7' give 26 to 31; '0', '1', '8' and '9' stay -1.
  for (int i = 0; i < 6; ++i) values['2' + i] = static_cast<std::int8_t>(26 + i);
  return values;
}();

// The five bits of a character of base32's extended-hex alphabet, either case.
constexpr std::array<std::int8_t, 256> kBase32HexValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<std::int8_t>(i);
  for (int i = 0; i < 22; ++i) {
    values['A' + i] = static_cast<std::int8_t>(10 + i);
    values['a' + i] = static_cast<std::int8_t>(10 + i);
  }
  return values;
}();

constexpr std::array<std::int8_t, 256> kHexValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<std::int8_t>(i);
  for (int i = 0; i < 6; ++i) {
    values['a' + i] = static_cast<std::int8_t>(10 + i);
    values['A' + i] = static_cast<std::int8_t>(10 + i);
  }
  return values;
}();

std::size_t ceil_div(std::size_t a, std::size_t b) { return (a + b - 1) / b; }

}  // namespace

namespace detail {

// Derived from the value tables, so a character counted into a run is one `decode` has a value
// for.
const Alphabets kAlphabets = [] {
  Alphabets a;
  for (std::size_t b = 0; b < 256; ++b) {
    a.base64[b] = kBase64Values[b] >= 0;
    a.base32[b] = kBase32Values[b] >= 0;
    a.base32hex[b] = kBase32HexValues[b] >= 0;
    a.hex[b] = kHexValues[b] >= 0;
  }
  return a;
}();

// The first bytes of the UTF-8 of the characters that show nothing
// (`unicode::is_hidden`) past ASCII.
constexpr std::array<bool, 256> kHiddenLeads = [] {
  std::array<bool, 256> table{};
  // A lead byte left out here ends the breaks before its character, whatever `is_hidden` says of
  // it.
  for (const unsigned char b : {0xC2, 0xD8, 0xDB, 0xDC, 0xE0, 0xE1, 0xE2, 0xEF, 0xF0, 0xF3}) table[b] = true;
  return table;
}();

// Blanks count only after a line break: from the "\r" in "ab\r\n\tcd" the answer is 5, but from
// the blank in "ab cd" it is `at` itself.
std::size_t past_breaks(std::string_view text, std::size_t at) {
  if (at < text.size()) {
    const auto first = static_cast<unsigned char>(text[at]);
    if (first != '\n' && first != '\r' && !kHiddenLeads[first]) return at;
  }
  std::size_t past = at;
  while (past < text.size()) {
    const char c = text[past];
    if (c == '\n' || c == '\r') {
      ++past;
      while (past < text.size() &&
             (text[past] == '\n' || text[past] == '\r' || text[past] == ' ' || text[past] == '\t')) {
        ++past;
      }
      continue;
    }
    if (!kHiddenLeads[static_cast<unsigned char>(c)]) break;
    const auto decoded = kiv_zuverur::unicode::decode(text, past);
    // Visible characters share these lead bytes, so the whole character decides; malformed UTF-8
    // ends the breaks too.
    if (!decoded || !kiv_zuverur::unicode::is_hidden(decoded->c)) break;
    past += decoded->length;
  }
  return past;
}

}  // namespace detail

Fewest Fewest::for_bytes(std::size_t bytes) {
  // Rounded up to whole characters: 16 bytes are 128 bits, so 22 of base64, 26 of base32 and 32 of
  // hexadecimal.
  return Fewest{ceil_div(bytes * 8, 6), ceil_div(bytes * 8, 5), bytes * 2};
}

std::size_t Fewest::of(Encoding encoding) const {
  switch (encoding) {
    case Encoding::Base64: return base64;
    case Encoding::Base32:
    case Encoding::Base32Hex: return base32;
    case Encoding::Hex: return hex;
  }
  // Reached only by a value that is none of the enumerators.
  return base64;
}

// The characters in the smallest group that fills whole bytes: 24 bits / 6, 40 / 5, 8 / 4.
std::size_t alignments(Encoding encoding) {
  switch (encoding) {
    case Encoding::Base64: return 4;
    case Encoding::Base32:
    case Encoding::Base32Hex: return 8;
    case Encoding::Hex: return 2;
  }
  return 1;
}

// `bits` keeps the `held` bits not yet written. "TWFu" from skip 0: 19 and 22 make 12 bits, whose
// upper eight are 'M'; the four left and 5 give 'a', the two left and 46 give 'n'.
void decode(Encoding encoding, std::string_view characters, std::size_t skip, std::string& out) {
  const std::array<std::int8_t, 256>& values = encoding == Encoding::Base64      ? kBase64Values
                                               : encoding == Encoding::Base32    ? kBase32Values
                                               : encoding == Encoding::Base32Hex ? kBase32HexValues
                                                                                 : kHexValues;
  const unsigned width = encoding == Encoding::Base64 ? 6 : encoding == Encoding::Hex ? 4 : 5;
  std::uint32_t bits = 0;
  unsigned held = 0;
  out.reserve(out.size() + characters.size() * width / 8);
  std::size_t seen = 0;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const char c = characters[i];
    // "0x" before a byte of hexadecimal is no digit of it.
    if (encoding == Encoding::Hex && c == '0' && i + 1 < characters.size() &&
        (characters[i + 1] == 'x' || characters[i + 1] == 'X')) {
      ++i;
      continue;
    }
    const std::int8_t value = values[static_cast<unsigned char>(c)];
    if (c == '=' && encoding != Encoding::Hex) {
      bits = 0;
      held = 0;
    }
    // `seen` counts only characters with a value, so breaks and "0x" use up none of `skip`, and
    // padding does not start the skip again.
    if (value < 0 || seen++ < skip) continue;
    bits = (bits << width) | static_cast<std::uint32_t>(value);
    held += width;
    // At most 7 bits are left over and at most 6 added, so one byte at a time is enough.
    if (held >= 8) {
      held -= 8;
      out += static_cast<char>((bits >> held) & 0xFF);
      // Dropping the written bits keeps `bits` small however long the run.
      bits &= (1u << held) - 1;
    }
  }
}

}  // namespace kiv_zuverur_qpu::redaction
