// How numbers and strings are written into messages and program text.
//
// display:  shortest round-trip digits, always positional ("3", "0.3",
//           "1000000000000000000000", "-0.5"); "NaN", "inf", "-inf".
// debug:    shortest round-trip digits with at least one fractional digit
//           ("3.0", "1000000000000000.0") for a magnitude of 0 or in
//           [1e-4, 1e16), else exponent form ("1e-5", "1.5e20", "1e16").
// brief:    display's digits where debug is positional ("3", "0.5",
//           "2000000"), debug's exponent form elsewhere ("1e300", "1e-7"):
//           a number of any size in a message in at most 24 characters.
// exponent: a fixed number of fractional mantissa digits ("1.000e-2").
// fixed:    a fixed number of digits after the point, positional, correctly
//           rounded ("0.1250", "-0.0000" for a tiny negative, "0.000000").
// shortest exponent: the shortest round-trip digits in exponent form
//           ("1.4901161138336505e-9", "2e-9", "6.2e0").
// quoted:   a string between double quotes with escapes ("\"a\\n\"").
// bytes:    a size in the largest binary unit it reaches ("1.5 KiB",
//           "10 KiB", "1023 bytes").
// duration: a time in seconds in the words of a person ("107 ms",
//           "59 minutes", "3.7e0 years", "under a millisecond").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv_zuverur::text {

std::string display(double value);
std::string debug(double value);
std::string brief(double value);
std::string exponent(double value, int fraction_digits = 3);
std::string fixed(double value, int fraction_digits);
std::string shortest_exponent(double value);
std::string quoted(std::string_view text);

// An unsigned 128-bit whole number in decimal digits ("0",
// "340282366920938463463374607431768211455"), for sums kept past 64 bits.
std::string wide_decimal(unsigned __int128 value);

// A number of bytes in the first of EiB, PiB, TiB, GiB, MiB and KiB (powers
// of 2^10) that it reaches at least once: one decimal below 10 of the unit,
// none from 10 on; below 1 KiB it is "{} bytes" with no decimals.
std::string bytes_text(double bytes);

// "{} MiB": the bytes in whole MiB, rounded up (0 bytes is "0 MiB").
std::string mib(std::uint64_t bytes);

// A duration in seconds: "under a millisecond" below 1 ms, then whole
// milliseconds, seconds (below 2 minutes), minutes (below 2 hours), hours
// (below 2 days), days (below 63,000,000 s), and from there years of
// 31,500,000 s in exponent form with one mantissa decimal ("3.2e12 years").
std::string duration_text(double seconds);

// The duration of 2^log2_ops operations at `rate` a second, in the words of
// `duration_text`; when 2^log2_ops is too large for a double the time is
// infinite ("inf years").
std::string duration_of_work(double log2_ops, double rate);

// Text from outside as a message quotes it: unchanged when it holds at most
// `most` characters (code points of UTF-8), else its first `most` characters,
// "…" and its whole length (a million-digit number as its first 80 digits
// then "… (1000000 characters)"), so that a huge input never makes a huge
// message.
inline constexpr std::size_t kMostQuotedCharacters = 80;
std::string excerpt(std::string_view text, std::size_t most = kMostQuotedCharacters);

// A name from outside (a provider's, a file's) as a text shows it: cut as
// `excerpt` cuts it, and every hidden character (`unicode::is_hidden`: a
// control, a bidirectional override or isolate, a zero-width or other format
// character, a line or paragraph separator) and every backslash written as an
// escape ("\u{202e}", "\n", "\\"), a byte that is not UTF-8 as "\x{ff}": a
// name can then neither reorder nor hide the text around it, nor pass for
// another.
std::string shown_name(std::string_view name, std::size_t most = kMostQuotedCharacters);
// The same between double quotes, a quote inside escaped too: `quoted` of a
// name from outside.
std::string quoted_name(std::string_view name, std::size_t most = kMostQuotedCharacters);

// A message with every word longer than an excerpt's own longest form cut to
// its excerpt, the quotes and punctuation around the word kept: messages
// quote outside names, numbers and texts as single words, so a huge one never
// makes a huge message. Shorter messages are given back unchanged.
std::string excerpt_words(std::string message);

// Each part as given, for `joined`.
struct AsGiven {
  template <class Part>
  const Part& operator()(const Part& part) const {
    return part;
  }
};

// The parts in their order with `separator` between each two ("a, b, c"; ""
// for none), each part written as `show` gives it (a text: a string, a
// string_view or a C string): a list of names in a message, the targets of a
// line of program text.
template <class Parts, class Show = AsGiven>
std::string joined(Parts&& parts, std::string_view separator = ", ", Show show = {}) {
  std::string out;
  bool first = true;
  for (auto&& part : parts) {
    if (!first) out += separator;
    first = false;
    out += std::string_view(show(part));
  }
  return out;
}

// A byte as a quoted character literal: 'W', '\'', '\\', '\n', '\u{1}'; a byte
// of 0x80 or above, no character of its own, as '\x{e9}'.
std::string quoted_char(char c);

// Appends the escape of byte `c` inside a literal quoted by `quote` (the
// quote itself, a backslash, \n \r \t \0 and other controls as \u{hex}) and
// says whether it did; other bytes are left to the caller.
bool append_escaped(std::string& out, unsigned char c, char quote);

}  // namespace kiv_zuverur::text
