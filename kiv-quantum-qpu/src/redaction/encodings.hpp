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

enum class Encoding { Base64, Base32, Hex };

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
// bits of a last character that make no whole byte are left.
void decode(Encoding encoding, std::string_view characters, std::size_t skip, std::string& out);

namespace detail {

struct Alphabets {
  std::array<bool, 256> base64{};
  std::array<bool, 256> base32{};
  std::array<bool, 256> hex{};
};
extern const Alphabets kAlphabets;

// Where the breaks that begin at `at` end: line breaks with the blanks that
// indent the next line, and characters that show nothing (a zero-width
// space, a soft hyphen); `at` itself when none begins there.
std::size_t past_breaks(std::string_view text, std::size_t at);

}  // namespace detail

// Calls `each(run)` for every run of `text` with at least the fewest
// characters for its encoding: each base64 run (which goes on over a line
// wrapped or broken by a character that shows nothing, as long as base64
// follows), then the base32 and then the hexadecimal runs within it. `each`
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
    while (true) {
      const std::size_t from = at;
      while (at < text.size() && in(a.base64, at)) ++at;
      count += at - from;
      const std::size_t past = at < text.size() ? detail::past_breaks(text, at) : at;
      if (past == at || past == text.size() || !in(a.base64, past)) break;
      at = past;
    }
    const std::size_t characters_end = at;
    while (at < text.size() && text[at] == '=' && at - characters_end < 6) ++at;
    if (count < fewest.base64) continue;
    if (each(Run{Encoding::Base64, start, characters_end - start, at, count})) continue;
    for (const Encoding encoding : {Encoding::Base32, Encoding::Hex}) {
      const std::array<bool, 256>& alphabet = encoding == Encoding::Base32 ? a.base32 : a.hex;
      for (std::size_t from = start; from < characters_end;) {
        if (!in(alphabet, from)) {
          ++from;
          continue;
        }
        std::size_t to = from;
        while (to < characters_end && in(alphabet, to)) ++to;
        if (to - from >= fewest.of(encoding)) {
          const std::size_t end = to == characters_end && encoding == Encoding::Base32 ? at : to;
          each(Run{encoding, from, to - from, end, to - from});
        }
        from = to;
      }
    }
  }
}

}  // namespace kiv_zuverur_qpu::redaction
