// The word and number forms of ruxML, its run-line keys and the nearest
// statement name to a misspelt word.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "text.hpp"
#include "unicode.hpp"
#include "zuverur_landscape/price.hpp"
#include "zuverur_landscape/program.hpp"

namespace kiv_zuverur::zuverur_landscape::program {

namespace {

constexpr std::size_t kMostNumberBytes = 40;
// Any number of 19 digits is below 10^19 and so fits in 64 unsigned bits, while one of 20 digits
// may not.
constexpr std::size_t kMostIndexDigits = 19;

// Empty text is refused, which is what makes the callers reject "5.", ".5" and a lone "-".
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only the first point is split at. In "1.2.3" the second point lands in the right half, which
// then fails as digits.
bool is_decimal_form(std::string_view text) {
  const auto point = text.find('.');
  if (point == std::string_view::npos) return all_digits(text);
  return all_digits(text.substr(0, point)) && all_digits(text.substr(point + 1));
}

// The nearest double to a text that has already passed a form test; past
// the range of a double it is infinite, below it 0.
double nearest(std::string_view text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // `from_chars` leaves the value untouched here and does not say in which direction it failed, so
  // the sign of the exponent decides. That is enough because at most 40 bytes are let through:
  // without an exponent such a number stays within range, and its digits cannot outweigh an
  // exponent that leaves it. So "1e-400" gives 0 and "-1e400" gives minus infinity.
  if (error == std::errc::result_out_of_range) {
    const auto e = text.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
    const double size = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    return text.front() == '-' ? -size : size;
  }
  return value;
}

// Distances are counted in characters and not bytes, so an accented letter costs one edit. Bytes
// that do not decode are moved past 0x10FFFF, the last Unicode code point, and can never equal a
// letter of a statement name.
std::vector<char32_t> characters_of(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t pos = 0; pos < text.size();) {
    if (const auto decoded = unicode::decode(text, pos)) {
      out.push_back(decoded->c);
      pos += decoded->length;
    } else {
      // A byte that is no character still counts as one.
      out.push_back(0x110000u + static_cast<unsigned char>(text[pos]));
      ++pos;
    }
  }
  return out;
}

// Edit distance by insertions, deletions and substitutions, keeping one row of the usual table.
// Swapped letters cost two edits: "slove" is 2 away from "solve".
std::size_t edit_distance(const std::vector<char32_t>& a, std::string_view name) {
  const std::vector<char32_t> b(name.begin(), name.end());
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Holds the entry up and to the left, which the row overwrites as it goes. It must be saved
    // before `row[j]` changes.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

using text::joined;

}  // namespace

// The words are views into `line` and are valid only as long as its text is. Runs of blanks give
// no empty words.
std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < line.size()) {
    const auto start = line.find_first_not_of(" \t", pos);
    if (start == std::string_view::npos) break;
    // Without a further blank the search gives `npos`, the largest size, and the minimum turns
    // that into the end of the line.
    const auto end = std::min(line.find_first_of(" \t", start), line.size());
    out.push_back(line.substr(start, end - start));
    pos = end;
  }
  return out;
}

std::optional<double> decimal(std::string_view text) {
  if (text.size() > kMostNumberBytes || !is_decimal_form(text)) return std::nullopt;
  return nearest(text);
}

std::optional<std::int64_t> whole_number(std::string_view text) {
  const std::string_view digits = !text.empty() && text.front() == '-' ? text.substr(1) : text;
  // The digits are tested without the sign, so "-" alone and "--5" are refused before parsing.
  if (!all_digits(digits)) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow ends here: 9223372036854775808 is refused, while the same digits with a minus are the
  // smallest value and are read.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> index(std::string_view text) {
  if (!all_digits(text)) return std::nullopt;
  const auto significant = text.find_first_not_of('0');
  // Leading zeros do not count towards the limit, and a text of nothing but zeros finds no
  // significant digit and reads as 0. Past this test the parse cannot overflow, so its result is
  // not checked.
  if (significant != std::string_view::npos && text.size() - significant > kMostIndexDigits) return std::nullopt;
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::optional<double> weight_number(std::string_view text) {
  if (text.size() > kMostNumberBytes) return std::nullopt;
  std::string_view rest = !text.empty() && text.front() == '-' ? text.substr(1) : text;
  const auto e = rest.find_first_of("eE");
  // Without an exponent `e` is `npos`, and the cut takes the whole rest.
  if (!is_decimal_form(rest.substr(0, e))) return std::nullopt;
  if (e != std::string_view::npos) {
    std::string_view exponent = rest.substr(e + 1);
    // Only a minus may lead the exponent, so "1e-5" is read and "1e+5" is refused.
    if (!exponent.empty() && exponent.front() == '-') exponent.remove_prefix(1);
    if (!all_digits(exponent) || exponent.size() > 3) return std::nullopt;
  }
  return nearest(text);
}

Result<KeyValues, Refusal> key_values(std::string_view statement, std::span<const std::string_view> words,
                                      std::span<const std::string_view> allowed, std::uint64_t line) {
  KeyValues out;
  for (const auto word : words) {
    // The word is cut at its first "=", so "steps=4=5" has the value "4=5". Values are not judged
    // here and may be empty; `whole` refuses both.
    const auto equals = word.find('=');
    if (equals == std::string_view::npos) {
      return Refusal{line, "`" + std::string(word) + "` is not in the form key=value."};
    }
    const std::string_view key = word.substr(0, equals);
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      return Refusal{line, "`" + std::string(statement) + "` takes " + joined(allowed) + ", not `" + std::string(key) +
                               "`."};
    }
    if (std::any_of(out.begin(), out.end(), [&](const auto& given) { return given.first == key; })) {
      return Refusal{line, "`" + std::string(key) + "=` is given twice."};
    }
    // Key and value are views into the given word, so that text must outlive the result.
    out.emplace_back(key, word.substr(equals + 1));
  }
  return out;
}

// The fallback is returned as it is, without a range test. A given value is at most `most`, itself
// a 32-bit number, so the final cast loses nothing.
Result<std::uint32_t, Refusal> whole(const KeyValues& values, std::string_view key, std::uint32_t fallback,
                                     std::uint32_t most, std::uint64_t line) {
  const auto given =
      std::find_if(values.begin(), values.end(), [&](const auto& value) { return value.first == key; });
  if (given == values.end()) return fallback;
  const auto value = index(given->second);
  if (!value) {
    return Refusal{line, "`" + std::string(key) + "=` takes a whole number, not `" + std::string(given->second) + "`."};
  }
  if (*value == 0 || *value > most) {
    return Refusal{line, "`" + std::string(key) + "=` must be between 1 and " + price::group(most) + "."};
  }
  return static_cast<std::uint32_t>(*value);
}

std::pair<std::string_view, std::size_t> suggest(std::string_view word) {
  static constexpr std::string_view kNames[] = {"vars", "agree", "oppose", "couple", "weight", "pin",
                                                "lean", "field", "cost",   "price",  "minimize", "solve"};
  const auto characters = characters_of(word);
  std::pair<std::string_view, std::size_t> best{kNames[0], edit_distance(characters, kNames[0])};
  for (const auto name : kNames) {
    const std::size_t distance = edit_distance(characters, name);
    // The strict comparison is what lets the earlier name win a tie, so the order of the names
    // matters. An empty word is as far from a name as the name is long, which gives "pin" at 3.
    if (distance < best.second) best = {name, distance};
  }
  return best;
}

}  // namespace kiv_zuverur::zuverur_landscape::program
