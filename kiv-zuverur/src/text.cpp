#include "text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <array>
#include <string>
#include <utility>

#include "result.hpp"
#include "unicode.hpp"

namespace kiv_zuverur::text {

namespace {

// The shortest round-trip decimal digits of a finite, non-zero magnitude and
// the decimal exponent of the first digit: value = 0.d1d2d3... * 10^(point).
struct Shortest {
  std::string digits;  // without leading or trailing zeros
  int point = 0;       // position of the decimal point relative to digits
};

Shortest shortest(double magnitude) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  if (ec != std::errc()) internal_fault("shortest decimal form did not fit its buffer");
  std::string_view s(buf, static_cast<std::size_t>(end - buf));
  std::size_t e = s.find('e');
  Shortest out;
  for (char c : s.substr(0, e)) {
    if (c != '.') out.digits += c;
  }
  int exp10 = 0;
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp10);
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  out.point = exp10 + 1;
  return out;
}

std::string positional(const Shortest& s, bool force_fraction) {
  std::string out;
  const int n = static_cast<int>(s.digits.size());
  if (s.point <= 0) {
    out = "0.";
    out.append(static_cast<std::size_t>(-s.point), '0');
    out += s.digits;
  } else if (s.point >= n) {
    out = s.digits;
    out.append(static_cast<std::size_t>(s.point - n), '0');
    if (force_fraction) out += ".0";
  } else {
    out = s.digits.substr(0, static_cast<std::size_t>(s.point));
    out += '.';
    out += s.digits.substr(static_cast<std::size_t>(s.point));
  }
  return out;
}

// One digit, the rest after a point (when there is a rest), then the
// decimal exponent: "1.5e20", "1e-5".
std::string scientific(const Shortest& s) {
  std::string out = s.digits.substr(0, 1);
  if (s.digits.size() > 1) {
    out += '.';
    out += s.digits.substr(1);
  }
  return out + "e" + std::to_string(s.point - 1);
}

std::string non_finite(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-inf" : "inf";
}

}  // namespace

std::string display(double value) {
  if (!std::isfinite(value)) return non_finite(value);
  std::string sign = std::signbit(value) ? "-" : "";
  if (value == 0) return sign + "0";
  return sign + positional(shortest(std::fabs(value)), false);
}

std::string debug(double value) {
  if (!std::isfinite(value)) return non_finite(value);
  std::string sign = std::signbit(value) ? "-" : "";
  double magnitude = std::fabs(value);
  if (magnitude == 0) return sign + "0.0";
  Shortest s = shortest(magnitude);
  if (magnitude >= 1e-4 && magnitude < 1e16) return sign + positional(s, true);
  return sign + scientific(s);
}

std::string brief(double value) {
  if (!std::isfinite(value)) return non_finite(value);
  std::string sign = std::signbit(value) ? "-" : "";
  const double magnitude = std::fabs(value);
  if (magnitude == 0) return sign + "0";
  const Shortest s = shortest(magnitude);
  if (magnitude >= 1e-4 && magnitude < 1e16) return sign + positional(s, false);
  return sign + scientific(s);
}

std::string exponent(double value, int fraction_digits) {
  if (!std::isfinite(value)) return non_finite(value);
  if (fraction_digits < 0) fraction_digits = 0;
  // printf rounds the exact binary value correctly; only the exponent's
  // spelling differs from the form wanted here ("e-2", not "e-02").
  char buf[512];
  int n = std::snprintf(buf, sizeof buf, "%.*e", fraction_digits, value);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof buf) internal_fault("exponent form did not fit its buffer");
  std::string s(buf, static_cast<std::size_t>(n));
  std::size_t e = s.find('e');
  std::string mantissa = s.substr(0, e);
  int exp10 = 0;
  const char* p = s.data() + e + 1;
  if (*p == '+') ++p;
  std::from_chars(p, s.data() + s.size(), exp10);
  return mantissa + "e" + std::to_string(exp10);
}

std::string fixed(double value, int fraction_digits) {
  if (!std::isfinite(value)) return non_finite(value);
  if (fraction_digits < 0) fraction_digits = 0;
  // The largest double has 309 digits before the point.
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, fraction_digits);
  if (ec != std::errc()) internal_fault("fixed form did not fit its buffer");
  return std::string(buf, end);
}

std::string shortest_exponent(double value) {
  if (!std::isfinite(value)) return non_finite(value);
  std::string sign = std::signbit(value) ? "-" : "";
  if (value == 0) return sign + "0e0";
  return sign + scientific(shortest(std::fabs(value)));
}

bool append_escaped(std::string& out, unsigned char c, char quote) {
  if (c == static_cast<unsigned char>(quote)) {
    out += '\\';
    out += quote;
    return true;
  }
  switch (c) {
    case '\\': out += "\\\\"; return true;
    case '\n': out += "\\n"; return true;
    case '\r': out += "\\r"; return true;
    case '\t': out += "\\t"; return true;
    case '\0': out += "\\0"; return true;
    default:
      if (c < 0x20 || c == 0x7f) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u{%x}", c);
        out += buf;
        return true;
      }
      return false;
  }
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (!append_escaped(out, c, '"')) out += static_cast<char>(c);
  }
  out += '"';
  return out;
}

std::string excerpt(std::string_view text, std::size_t most) {
  // A byte that does not continue a UTF-8 sequence starts a character.
  const auto starts_character = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  std::size_t characters = 0;
  std::size_t cut = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!starts_character(text[i])) continue;
    if (characters == most) cut = i;
    ++characters;
  }
  if (characters <= most) return std::string(text);
  return std::string(text.substr(0, cut)) + "\xE2\x80\xA6 (" + std::to_string(characters) + " characters)";
}

namespace {

// The cut name with every backslash, every `quote`, every hidden character
// and every byte that is not UTF-8 escaped.
std::string escaped_name(std::string_view name, std::size_t most, char quote) {
  const std::string cut = excerpt(name, most);
  std::string out;
  out.reserve(cut.size());
  char buf[24];
  for (std::size_t at = 0; at < cut.size();) {
    const auto byte = static_cast<unsigned char>(cut[at]);
    if (byte < 0x80) {
      if (!append_escaped(out, byte, quote)) out += cut[at];
      ++at;
      continue;
    }
    const auto decoded = unicode::decode(cut, at);
    if (!decoded) {
      std::snprintf(buf, sizeof buf, "\\x{%x}", byte);
      out += buf;
      ++at;
      continue;
    }
    if (unicode::is_hidden(decoded->c)) {
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(decoded->c));
      out += buf;
    } else {
      out.append(cut, at, decoded->length);
    }
    at += decoded->length;
  }
  return out;
}

}  // namespace

// Escaping the backslash as the "quote" writes it as two, as a quoted text does.
std::string shown_name(std::string_view name, std::size_t most) { return escaped_name(name, most, '\\'); }

std::string quoted_name(std::string_view name, std::size_t most) {
  return "\"" + escaped_name(name, most, '"') + "\"";
}

std::string excerpt_words(std::string message) {
  constexpr std::size_t kLongestWord = kMostQuotedCharacters + 40;
  if (message.size() <= kLongestWord) return message;
  const auto is_blank = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  const auto characters_in = [](std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  };
  const std::string_view all(message);
  std::string out;
  std::size_t at = 0;
  while (at < all.size()) {
    std::size_t end = at;
    while (end < all.size() && !is_blank(all[end])) ++end;
    const std::string_view word = all.substr(at, end - at);
    const std::size_t lead = std::min(word.find_first_not_of("`\"'("), word.size());
    const std::size_t last = word.find_last_not_of("`\"'),;:.");
    const std::string_view core =
        last == std::string_view::npos || last < lead ? std::string_view() : word.substr(lead, last + 1 - lead);
    if (core.size() > kLongestWord && characters_in(core) > kLongestWord) {
      out.append(word.substr(0, lead));
      out += excerpt(core);
      out.append(word.substr(lead + core.size()));
    } else {
      out.append(word);
    }
    while (end < all.size() && is_blank(all[end])) out.push_back(all[end++]);
    at = end;
  }
  return out;
}

std::string quoted_char(char c) {
  const auto byte = static_cast<unsigned char>(c);
  std::string out = "'";
  if (!append_escaped(out, byte, '\'')) {
    if (byte >= 0x80) {
      // A lone byte of a longer UTF-8 sequence is no character of its own.
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\x{%x}", byte);
      out += buf;
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

// The year of the duration words: 365 days of 86,400 s, rounded.
constexpr double kSecondsInAYear = 31500000.0;

std::string bytes_text(double bytes) {
  static constexpr std::array<std::pair<const char*, int>, 6> kUnits = {{
      {"EiB", 60}, {"PiB", 50}, {"TiB", 40}, {"GiB", 30}, {"MiB", 20}, {"KiB", 10}}};
  for (const auto& [unit, power] : kUnits) {
    // Scaling by a power of two is exact, so the unit is chosen on the
    // true size and only the written figure is rounded.
    const double v = std::ldexp(bytes, -power);
    if (v >= 1.0) return fixed(v, v < 10.0 ? 1 : 0) + " " + unit;
  }
  return fixed(bytes, 0) + " bytes";
}

std::string duration_text(double seconds) {
  if (seconds < 0.001) return "under a millisecond";
  if (seconds < 1.0) return fixed(seconds * 1000.0, 0) + " ms";
  if (seconds < 120.0) return fixed(seconds, 0) + " s";
  if (seconds < 7200.0) return fixed(seconds / 60.0, 0) + " minutes";
  if (seconds < 172800.0) return fixed(seconds / 3600.0, 0) + " hours";
  if (seconds < 63000000.0) return fixed(seconds / 86400.0, 0) + " days";
  return exponent(seconds / kSecondsInAYear, 1) + " years";
}

std::string duration_of_work(double log2_ops, double rate) {
  // The time is the double 2^log2_ops / rate: a work too large for a double
  // is an infinite time, as every other overflowing figure of the report.
  return duration_text(std::exp2(log2_ops) / rate);
}

std::string wide_decimal(unsigned __int128 value) {
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::string mib(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  return std::to_string(bytes / kMiB + (bytes % kMiB != 0 ? 1 : 0)) + " MiB";
}

}  // namespace kiv_zuverur::text
