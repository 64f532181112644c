// Runs of a text that may encode bytes in other characters: base64 (the
// standard alphabet and the one for addresses, mixed, padded or not), base32
// (RFC 4648's alphabet in either case) and hexadecimal, and the bytes each
// run stands for read from any of its characters on (the run may begin
// partway through the encoded text, or after other characters written onto
// it). A run is as long as its characters go, so every character of a text
// belongs to one base64 run at most: finding them all is one pass.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kiv_zuverur_qpu::redaction {

// Base32Hex: RFC 4648's base32 in its extended-hex alphabet (0-9, A-V).
enum class Encoding { Base64, Base32, Base32Hex, Hex };

// One run: its characters [start, start + characters) (`count` of them the
// encoding's own, the rest breaks it goes on over), and where it ends with
// the "=" padding that may follow them.
struct Run {
  Encoding encoding;
  std::size_t start;
  std::size_t characters;
  std::size_t end;
  std::size_t count;
};

// The fewest characters of each encoding that can stand for a number of
// bytes.
struct Fewest {
  std::size_t base64;
  std::size_t base32;
  std::size_t hex;

  static Fewest for_bytes(std::size_t bytes);
  std::size_t of(Encoding encoding) const;
};

// How many places a run of the encoding can be read from before the same
// bytes come again, shifted: 4 for base64, 8 for base32, 2 for hexadecimal.
std::size_t alignments(Encoding encoding);

// The bytes `characters` of the encoding stand for, read from its character
// `skip` on (breaks and other characters passed over), added to `out`; the
// bits of a last character that make no whole byte are left, and so are
// those before a "=" of padding, after which the bytes begin anew; "0x"
// before a byte of hexadecimal is passed over.
void decode(Encoding encoding, std::string_view characters, std::size_t skip, std::string& out);

namespace detail {

struct Alphabets {
  std::array<bool, 256> base64{};
  std::array<bool, 256> base32{};
  std::array<bool, 256> base32hex{};
  std::array<bool, 256> hex{};
};
extern const Alphabets kAlphabets;

// What may stand between the bytes of hexadecimal written apart.
inline bool separates_bytes(char c) { return c == ':' || c == '-' || c == ' ' || c == ',' || c == ';'; }

// The characters of base64's address alphabet that may set apart groups of
// base32 or hexadecimal written inside a base64 run.
inline bool joins_groups(char c) { return c == '-' || c == '_'; }

// Groups of base64 between blanks are read as one run when they are this
// long, from the shortest to a line of MIME's.
inline constexpr std::size_t kLeastGroup = 4;
inline constexpr std::size_t kMostGroup = 76;
// Groups this long are lines, whose last may be shorter with no padding.
inline constexpr std::size_t kLeastLine = 16;

// Where the breaks that begin at `at` end: line breaks with the blanks that
// indent the next line, and characters that show nothing (a zero-width
// space, a soft hyphen); `at` itself when none begins there.
std::size_t past_breaks(std::string_view text, std::size_t at);

}  // namespace detail

// Calls `each(run)` for every run of `text` with at least the fewest
// characters for its encoding: each base64 run (which goes on over a line
// wrapped or broken by a character that shows nothing, over the padding of
// one base64 text written before another, and over the blanks between
// groups of one length, as long as base64 follows), then the base32 and then
// the hexadecimal runs within it (going on over the same breaks and blanks,
// and over one "-" or "_" between groups); then the runs of hexadecimal
// bytes written apart by one separator, or each after "0x". `each`
// answers true when the run holds a credential; the runs inside it are then
// passed over.
template <class Each>
void each_run(std::string_view text, const Fewest& fewest, Each&& each) {
  const detail::Alphabets& a = detail::kAlphabets;
  const auto in = [&](const std::array<bool, 256>& alphabet, std::size_t at) {
    return alphabet[static_cast<unsigned char>(text[at])];
  };
  for (std::size_t at = 0; at < text.size();) {
    if (!in(a.base64, at)) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    std::size_t count = 0;
    std::size_t group = 0;
    while (true) {
      const std::size_t from = at;
      while (at < text.size() && in(a.base64, at)) ++at;
      count += at - from;
      // Texts of base64 written one after another, each with its padding,
      // read on as one.
      std::size_t padded = at;
      while (padded < text.size() && text[padded] == '=' && padded - at < 2) ++padded;
      if (padded > at && padded < text.size() && in(a.base64, padded)) {
        at = padded;
        continue;
      }
      // Base64 set out in groups of one length between blanks ("dmtf bGl2
      // ZV83", or lines of 76 joined by blanks): the second group sets the
      // length (the first may have other characters glued before it), each
      // later one keeps it, and the last may be shorter (ending in padding,
      // or after lines); words of prose rarely keep one length for long.
      std::size_t spaced = at;
      while (spaced < text.size() && (text[spaced] == ' ' || text[spaced] == '\t')) ++spaced;
      if (spaced > at && spaced < text.size()) {
        std::size_t next = spaced;
        while (next < text.size() && in(a.base64, next)) ++next;
        const std::size_t length = next - spaced;
        const std::size_t wanted = group == 0 ? length : group;
        const bool fits = group == 0 ? at - from >= length : at - from == group;
        const bool padded_last = next < text.size() && text[next] == '=';
        const bool last_line =
            wanted >= detail::kLeastLine && (next == text.size() || (text[next] != ' ' && text[next] != '\t'));
        if (fits && wanted >= detail::kLeastGroup && wanted <= detail::kMostGroup &&
            (length == wanted || (length > 0 && length < wanted && (padded_last || last_line)))) {
          group = wanted;
          at = spaced;
          continue;
        }
      }
      const std::size_t past = at < text.size() ? detail::past_breaks(text, at) : at;
      if (past == at || past == text.size() || !in(a.base64, past)) break;
      at = past;
    }
    const std::size_t characters_end = at;
    while (at < text.size() && text[at] == '=' && at - characters_end < 6) ++at;
    if (count < fewest.base64) continue;
    if (each(Run{Encoding::Base64, start, characters_end - start, at, count})) continue;
    for (const Encoding encoding : {Encoding::Base32, Encoding::Base32Hex, Encoding::Hex}) {
      const std::array<bool, 256>& alphabet = encoding == Encoding::Base32      ? a.base32
                                              : encoding == Encoding::Base32Hex ? a.base32hex
                                                                                : a.hex;
      for (std::size_t from = start; from < characters_end;) {
        if (!in(alphabet, from)) {
          ++from;
          continue;
        }
        // The run goes on over what the base64 run goes on over (a wrapped
        // line, the blanks between groups) and over one "-" or "_" between
        // groups of its own characters ("ABCD-EFGH"): base32 and hexadecimal
        // are set out so as often as base64 is.
        std::size_t to = from;
        std::size_t own = 0;
        std::size_t next = from;
        while (next < characters_end) {
          if (in(alphabet, next)) {
            ++next;
            ++own;
            to = next;
            continue;
          }
          std::size_t past = next;
          if (detail::joins_groups(text[next])) {
            ++past;
          } else {
            while (past < characters_end && !in(a.base64, past)) ++past;
          }
          if (past == next || past == characters_end || !in(alphabet, past)) break;
          next = past;
        }
        if (own >= fewest.of(encoding)) {
          const std::size_t end = to == characters_end && encoding != Encoding::Hex ? at : to;
          each(Run{encoding, from, to - from, end, own});
        }
        from = std::max(to, from + 1);
      }
    }
  }
  // Hexadecimal bytes set apart by one separator throughout, as a
  // fingerprint, a dump or a program's array writes them ("76:6b:5f",
  // "76 6b 5f", "0x76, 0x6b, 0x5f", "0x760x6b"): each byte two digits, with
  // or without "0x" before it, and one separator of one or two characters
  // between, the same each time (none only after "0x").
  const auto hex = [&](std::size_t at) { return at < text.size() && in(a.hex, at); };
  const auto prefix_at = [&](std::size_t at) -> std::size_t {
    return at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') ? 2 : 0;
  };
  const auto one_byte = [&](std::size_t digits) {
    return hex(digits) && hex(digits + 1) && (!hex(digits + 2) || prefix_at(digits + 2) > 0);
  };
  for (std::size_t at = 0; at + 4 < text.size();) {
    if (!hex(at)) {
      ++at;
      continue;
    }
    const std::size_t prefix = prefix_at(at);
    // Most places begin nothing: two digits and a separator, or "0x" and a
    // byte, are looked for first.
    const bool begins =
        prefix == 0 ? hex(at) && hex(at + 1) && detail::separates_bytes(text[at + 2]) && (at == 0 || !hex(at - 1))
                    : one_byte(at + prefix);
    if (!begins) {
      ++at;
      continue;
    }
    const std::size_t after = at + prefix + 2;
    std::size_t separated = after;
    while (separated < text.size() && separated - after < 2 && detail::separates_bytes(text[separated])) ++separated;
    const std::string_view separator = text.substr(after, separated - after);
    if (separator.empty() && prefix == 0) {
      ++at;
      continue;
    }
    std::size_t end = after;
    std::size_t digits = 2;
    while (text.substr(end, separator.size()) == separator) {
      const std::size_t next = end + separator.size();
      if (prefix_at(next) != prefix || !one_byte(next + prefix)) break;
      end = next + prefix + 2;
      digits += 2;
    }
    if (digits > 2 && digits >= fewest.hex) each(Run{Encoding::Hex, at, end - at, end, digits});
    at = std::max(end, at + 1);
  }
}

}  // namespace kiv_zuverur_qpu::redaction
