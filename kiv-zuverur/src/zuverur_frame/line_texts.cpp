/*
 * Reads two line-based texts, detector circuits and detector error models, into trees of items,
 * and walks a model's tree into an ErrorModel. Text is cut into numbered lines, head splits a line
 * into name, tag, arguments and rest, and one shared block loop gathers items, recursing for
 * repeat blocks through a position that all nesting levels advance. An optional ReadBudget, shared
 * by those levels, bounds the memory of what is read. DemWalk then unrolls the repeats, shifts
 * detector indices and coordinates, and merges equal mechanisms while it counts the bytes it
 * holds. Its finish comes last, since it moves the collected mechanisms and coordinates out.
 */
#include "zuverur_frame/line_texts.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "saturating.hpp"
#include "text.hpp"
#include "unicode.hpp"
#include "zuverur_frame/error_model.hpp"

namespace kiv_zuverur::zuverur_qec_text {
namespace {

constexpr std::string_view kNested =
    "blocks nested deeper than 32: write the inner ones out, or fold them into one with the product of their counts";

TextError fail(std::uint64_t line, std::string message) { return TextError{std::move(message), line}; }

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length in bytes of the Unicode white-space character at byte i, or 0
// when none is there (bytes that are not UTF-8 are no white space).
std::size_t space_at(std::string_view text, std::size_t i) {
  const auto d = unicode::decode(text, i);
  return d && unicode::is_white_space(d->c) ? d->length : 0;
}

bool starts_with_white_space(std::string_view text) { return !text.empty() && space_at(text, 0) != 0; }

// The text without the Unicode white space at either end.
std::string_view trim_white_space(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size()) {
    const std::size_t n = space_at(text, first);
    if (n == 0) break;
    first += n;
  }
  // Back from the end one character at a time.
  std::size_t last = text.size();
  while (last > first) {
    std::size_t start = last - 1;
    while (start > first && unicode::is_continuation(static_cast<unsigned char>(text[start]))) --start;
    // The white space must fill exactly the bytes stepped over. For a space followed by a stray
    // continuation byte, start lands on the space with length 1 while last - start is 2, so the
    // trimming stops and the stray byte stays.
    if (space_at(text, start) != last - start) break;
    last = start;
  }
  return text.substr(first, last - first);
}

// The pieces of the text between runs of Unicode white space.
std::vector<std::string_view> tokens(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0, start = 0;
  bool in_token = false;
  while (i < text.size()) {
    const std::size_t n = space_at(text, i);
    if (n != 0) {
      if (in_token) out.push_back(text.substr(start, i - start));
      in_token = false;
      i += n;
      continue;
    }
    // The scan goes on byte by byte inside a token; a continuation byte does not decode as a
    // character of its own, so it cannot end the token.
    if (!in_token) start = i;
    in_token = true;
    ++i;
  }
  if (in_token) out.push_back(text.substr(start));
  return out;
}

// Lowers ASCII letters of a only, so b must be given in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// A decimal floating-point text (optional sign, digits with an optional
// point but not without digits, optional exponent) or inf, infinity or nan
// in any case; nothing when it does not read.
std::optional<double> read_double(std::string_view text) {
  // The sign is taken off by hand because std::from_chars does not accept a leading '+'.
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  double value = 0.0;
  // These read as values here so that head can refuse them as not finite rather than as not a
  // number.
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    value = HUGE_VAL;
  } else if (equals_ignoring_case(body, "nan")) {
    value = std::nan("");
  } else {
    std::size_t i = 0, digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++digits;
    if (i < body.size() && body[i] == '.') {
      ++i;
      while (i < body.size() && is_digit(body[i])) ++i, ++digits;
    }
    // Digits on both sides of the point are counted together: "5." and ".5" read, "." and an empty
    // text do not.
    if (digits == 0) return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
      ++i;
      if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
      const std::size_t first = i;
      while (i < body.size() && is_digit(body[i])) ++i;
      if (i == first) return std::nullopt;
    }
    if (i != body.size()) return std::nullopt;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    // from_chars leaves value untouched when out of range, so strtod supplies it: 1e999 becomes
    // infinity, which head then refuses, while 1e-999 becomes a finite value at or near 0, which
    // passes.
    if (ec == std::errc::result_out_of_range) {
      // Past the doubles: the correctly rounded infinity or tiny value.
      value = std::strtod(std::string(body).c_str(), nullptr);
    } else if (ec != std::errc() || end != body.data() + body.size()) {
      return std::nullopt;
    }
  }
  // The sign goes on last, so "-0" gives negative zero, which is not below 0.0 and passes the
  // probability check in DemWalk::error.
  return negative ? -value : value;
}

// A count: digits with an optional leading '+', at most 2^64 − 1.
std::optional<std::uint64_t> read_count(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (!is_digit(c)) return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so nothing wraps. With value 1844674407370955161, a next digit of
    // 5 gives exactly 2^64 - 1 and is taken; for 6 the bound drops to 1844674407370955160 and the
    // text is refused.
    if (value > (UINT64_MAX - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

std::string in_quotes(std::string_view text) { return "'" + std::string(text) + "'"; }

// The count of a block line's rest "<n> {", or nothing.
std::optional<std::uint64_t> block_count(std::string_view rest) {
  // The brace may touch the count: "3 {" and "3{" both give 3. A lone "{" leaves an empty count
  // and gives nothing.
  if (rest.empty() || rest.back() != '{') return std::nullopt;
  return read_count(trim_white_space(rest.substr(0, rest.size() - 1)));
}

// Cuts the rest at white space, then each token at '*', with a Combiner for each star: "X1*Z2"
// gives Pauli X on 1, a Combiner, Pauli Z on 2. The first bad piece fails the whole line.
TextResult<std::vector<Target>> circuit_targets(std::string_view rest, std::uint64_t line) {
  std::vector<Target> out;
  auto qubit = [&](std::string_view text, std::string_view noun) -> TextResult<std::uint32_t> {
    auto q = number(line, text, noun);
    if (q.ok() && *q >= kIndexLimit) {
      return fail(line, "qubit " + std::to_string(*q) + " is past the " + std::to_string(kIndexLimit) +
                            " a circuit here holds");
    }
    return q;
  };
  for (const std::string_view token : tokens(rest)) {
    std::size_t start = 0;
    // The bound includes token.size() so that a star at the end still yields its Combiner. A token
    // "*" runs twice with empty pieces and gives exactly one Combiner, so "X1 * Z2" reads like
    // "X1*Z2".
    for (std::size_t piece_index = 0; start <= token.size(); ++piece_index) {
      const std::size_t star = std::min(token.find('*', start), token.size());
      std::string_view piece = token.substr(start, star - start);
      if (piece_index > 0) out.push_back(Target::Combiner{});
      start = star + 1;
      if (piece.empty()) continue;
      // The prefix is 5 bytes and the bracket 1: "rec[-12]" has 8 bytes, and the 2 from byte 5 on
      // are the offset. "rec[-]" gets this far too and fails in number on its empty text.
      if (piece.size() > 5 && piece.starts_with("rec[-") && piece.ends_with(']')) {
        auto k = number(line, piece.substr(5, piece.size() - 6), "a record offset");
        if (!k) return std::move(k).error();
        if (*k == 0) return fail(line, "rec[-0] names no measurement");
        out.push_back(Target::Record{*k});
        continue;
      }
      if (piece.size() > 6 && piece.starts_with("sweep[") && piece.ends_with(']')) {
        auto k = number(line, piece.substr(6, piece.size() - 7), "a sweep bit");
        if (!k) return std::move(k).error();
        out.push_back(Target::Sweep{*k});
        continue;
      }
      // Inversion is read after the record and sweep forms, so it applies to qubits and Paulis;
      // "!rec[-1]" falls through to the qubit reading and is refused.
      const bool inverted = piece[0] == '!';
      if (inverted) piece.remove_prefix(1);
      if (piece.empty()) return fail(line, "an empty target");
      const char first = piece[0];
      if (first == 'X' || first == 'Y' || first == 'Z' || first == 'x' || first == 'y' || first == 'z') {
        auto q = qubit(piece.substr(1), "a qubit");
        if (!q) return std::move(q).error();
        // Lower-case Paulis are stored in upper case, so x3 and X3 give equal targets.
        const char basis = first >= 'a' ? static_cast<char>(first - 'a' + 'A') : first;
        out.push_back(Target::Pauli{basis, *q, inverted});
        continue;
      }
      auto q = qubit(piece, "a qubit target");
      if (!q) return std::move(q).error();
      out.push_back(Target::Qubit{*q, inverted});
    }
  }
  return out;
}

// Reads a model line's targets without judging whether they suit the instruction; DemWalk does
// that. Detector indices are as written, before any shift, and an observable may still be past 63
// here.
TextResult<std::vector<DemTarget>> dem_targets(std::string_view rest, std::uint64_t line) {
  std::vector<DemTarget> out;
  for (const std::string_view token : tokens(rest)) {
    // The tokens are never empty, so the tests of token[0] below need no check.
    if (token == "^") {
      out.push_back(DemTarget::Separator{});
    } else if (token[0] == 'L') {
      auto k = number(line, token.substr(1), "an observable");
      if (!k) return std::move(k).error();
      out.push_back(DemTarget::Observable{*k});
    } else if (token[0] == 'D') {
      auto k = number(line, token.substr(1), "a detector");
      if (!k) return std::move(k).error();
      // This bounds the written index; DemWalk::detector tests again once the offset is added.
      if (*k >= kIndexLimit) {
        return fail(line, "detector " + std::to_string(*k) + " is past the " + std::to_string(kIndexLimit) +
                              " a model here holds");
      }
      out.push_back(DemTarget::Detector{*k});
    } else if (const auto count = read_count(token)) {
      out.push_back(DemTarget::Number{*count});
    } else {
      return fail(line, in_quotes(token) + " is not a target");
    }
  }
  return out;
}

// What a text takes from the heap beyond its string object: nothing while
// it fits in the object itself.
std::uint64_t text_bytes(const std::string& text) {
  // 15 characters is what a libstdc++ string keeps inside itself. Beyond that the terminator
  // counts too: a capacity of 31 asks for 32 bytes, which heap_bytes puts at 48.
  return text.capacity() > 15 ? zuverur_frame::heap_bytes(std::uint64_t{text.capacity()} + 1) : 0;
}

// What one item owns beyond its place in a list: its lists at their room
// and its longer texts; a block's body is counted as it is read.
template <class T>
std::uint64_t owned_bytes(const BasicInstruction<T>& one) {
  std::uint64_t bytes = text_bytes(one.name) + (one.tag ? text_bytes(*one.tag) : 0) +
                        zuverur_frame::list_bytes(one.args) + zuverur_frame::list_bytes(one.targets);
  for (const Arg& arg : one.args) bytes += text_bytes(arg.text);
  return bytes;
}
template <class I>
std::uint64_t owned_bytes(const BasicRepeat<I>& repeat) {
  // The items of the body were counted when the nested block read them, so adding them here would
  // count them twice.
  return repeat.tag ? text_bytes(*repeat.tag) : 0;
}
template <class I>
std::uint64_t item_bytes(const I& item) {
  return std::visit([](const auto& one) { return owned_bytes(one); }, item.item);
}

std::string past_the_budget(const ReadBudget& budget) {
  return "the text's items read so far take more than the " + std::to_string(budget.most_bytes) +
         " bytes they may hold";
}

// Counts `bytes` more in the budget; false when it then passes its most.
bool count_in(ReadBudget* budget, std::uint64_t bytes) {
  // No budget means no bound.
  if (budget == nullptr) return true;
  // The sum saturates, so a huge count cannot wrap round to a small one and pass.
  budget->held_bytes = saturating_add(budget->held_bytes, bytes);
  return budget->held_bytes <= budget->most_bytes;
}

// The loop both texts share: closing braces, nesting and unclosed blocks;
// `read_line` turns one other line into an item (reading a nested block
// through the position) or fails. With a budget, each item read and the
// list's room are counted in it, a full list with the room it grows into
// next, as both are held at that moment.
template <class I, class ReadLine>
TextResult<std::vector<I>> block(const std::vector<Line>& lines, std::size_t& position, bool inside,
                                 std::uint64_t open_line, std::size_t depth, std::string_view unclosed,
                                 ReadBudget* budget, const ReadLine& read_line) {
  // Tested before any line of the body is read, which also bounds the recursion through read_line.
  // The error names the line that opened the block.
  if (inside && depth > kMostDepth) return fail(open_line, std::string(kNested));
  std::vector<I> items;
  std::uint64_t counted_room = 0;
  while (position < lines.size()) {
    // The position moves past this line before read_line runs, because a repeat line reads its
    // body from there and leaves the position behind the closing brace.
    const Line& l = lines[position++];
    if (l.text == "}") {
      // A closing brace ends a nested block normally; at the top level there is nothing to close.
      // The end of the lines is judged the other way round below.
      if (inside) return items;
      return fail(l.number, "unmatched '}'");
    }
    auto h = head(l.text, l.number);
    if (!h) return std::move(h).error();
    auto item = read_line(std::move(*h), l.number);
    if (!item) return std::move(item).error();
    // Measured before the move, which may leave the item without its lists and texts.
    const std::uint64_t owned = budget != nullptr ? item_bytes(*item) : 0;
    items.push_back(std::move(*item));
    if (budget == nullptr) continue;
    const std::uint64_t room = zuverur_frame::list_bytes(items);
    // Only the growth of the list's room is added, since the earlier room is in held_bytes
    // already.
    const bool counted = count_in(budget, owned + (room - counted_room));
    counted_room = room;
    // The next push_back into a full list holds the old allocation and one twice as large
    // together. A full list of 1,024 bytes, already counted, thus needs 2,048 more within the
    // budget. This is compared only, not added to held_bytes.
    const std::uint64_t growing = items.size() == items.capacity() ? 2 * room : 0;
    if (!counted || saturating_add(budget->held_bytes, growing) > budget->most_bytes) {
      return fail(l.number, past_the_budget(*budget));
    }
  }
  if (inside) return fail(open_line, std::string(unclosed));
  return items;
}

// One model line read into an item, its block's body read through the
// position.
TextResult<DemItem> dem_line(const std::vector<Line>& lines, std::size_t& position, Head h, std::uint64_t line,
                             std::size_t depth, ReadBudget* budget) {
  // The body goes back through dem_block one level deeper, which calls dem_line for each of its
  // lines.
  if (h.name == "repeat") {
    const std::optional<std::uint64_t> count = block_count(h.rest);
    if (!count) return fail(line, "expected 'repeat <n> {'");
    auto body = dem_block(lines, position, true, line, depth + 1, budget);
    if (!body) return std::move(body).error();
    return DemItem{DemRepeat{*count, std::move(h.tag), std::move(*body), line}};
  }
  // DemWalk::instruction relies on this list of names: what is not one of the first three it
  // treats as logical_observable. A name added here needs its own case there.
  if (h.name != "error" && h.name != "detector" && h.name != "logical_observable" && h.name != "shift_detectors") {
    return fail(line, "unsupported model instruction " + in_quotes(h.name));
  }
  auto targets = dem_targets(h.rest, line);
  if (!targets) return std::move(targets).error();
  return DemItem{DemInstruction{std::move(h.name), std::move(h.tag), std::move(h.args), std::move(*targets), line}};
}

}  // namespace

std::string TextError::display() const { return "line " + std::to_string(line) + ": " + message; }

// The heap use of what lines returns, known before it is built. It must follow the reserve there:
// "a\nb" has one feed and takes room for two entries, and blank lines count though they are
// dropped.
std::uint64_t lines_bytes(std::string_view text) {
  const auto feeds = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  return zuverur_frame::heap_bytes((feeds + 1) * sizeof(Line));
}

std::vector<Line> lines(std::string_view text) {
  std::vector<Line> out;
  // With room for the most lines there can be, the list does not grow while it is filled.
  out.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::uint64_t number = 0;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    text = feed == std::string_view::npos ? std::string_view{} : text.substr(feed + 1);
    // Counted before blank and comment lines are dropped, so errors name the line as it stands in
    // the text.
    ++number;
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    // The comment is cut off before anything else is read, so a '#' inside a tag starts one too:
    // "M[a#b] 0" becomes "M[a" and fails in head as an unclosed tag.
    line = trim_white_space(line.substr(0, line.find('#')));
    if (!line.empty()) out.push_back(Line{number, line});
  }
  return out;
}

// Splits "NAME[tag](args) rest". Tag and arguments must follow without a space: in "M (0.1) 0" the
// parenthesis belongs to the rest and then fails as a target.
TextResult<Head> head(std::string_view text, std::uint64_t line) {
  Head h;
  std::size_t i = 0;
  while (i < text.size() && is_name_char(text[i])) ++i;
  if (i == 0) return fail(line, "expected an instruction name, found " + in_quotes(text));
  h.name = std::string(text.substr(0, i));
  std::string_view rest = text.substr(i);
  if (!rest.empty() && rest[0] == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return fail(line, "a tag's '[' is not closed");
    const std::string_view tag = rest.substr(1, close - 1);
    if (tag.find_first_of("[\\\n") != std::string_view::npos) {
      return fail(line, "a tag holds a character this reader does not take (\\, [ or a newline)");
    }
    h.tag = std::string(tag);
    rest = rest.substr(close + 1);
  }
  if (!rest.empty() && rest[0] == '(') {
    const std::size_t close = rest.find(')');
    if (close == std::string_view::npos) return fail(line, "a '(' is not closed");
    const std::string_view inner = trim_white_space(rest.substr(1, close - 1));
    // Empty parentheses give no arguments, the same as none.
    if (!inner.empty()) {
      std::size_t start = 0;
      while (true) {
        const std::size_t comma = std::min(inner.find(',', start), inner.size());
        const std::string_view piece = trim_white_space(inner.substr(start, comma - start));
        // An empty piece does not read as a number, so "(1,)" and "(1,,2)" are refused.
        const std::optional<double> value = read_double(piece);
        if (!value) return fail(line, in_quotes(piece) + " is not a number");
        if (!std::isfinite(*value)) return fail(line, in_quotes(piece) + " is not a finite number");
        // The text is kept beside the value, and owned_bytes counts it.
        h.args.push_back(Arg{std::string(piece), *value});
        if (comma == inner.size()) break;
        start = comma + 1;
      }
    }
    rest = rest.substr(close + 1);
  }
  // Targets must be set off by white space: "M(0.1)5" is refused rather than read as M on qubit 5.
  if (!rest.empty() && !starts_with_white_space(rest)) {
    return fail(line, "unexpected " + in_quotes(rest) + " after " + in_quotes(h.name));
  }
  h.rest = trim_white_space(rest);
  return h;
}

TextResult<std::uint32_t> number(std::uint64_t line, std::string_view text, std::string_view noun) {
  // The noun carries its article, as it ends the message: "'x' is not a detector".
  const std::optional<std::uint64_t> value = read_count(text);
  if (!value || *value > UINT32_MAX) return fail(line, in_quotes(text) + " is not " + std::string(noun));
  return static_cast<std::uint32_t>(*value);
}

TextResult<std::vector<Item>> circuit_block(const std::vector<Line>& lines, std::size_t& position, bool inside,
                                            std::uint64_t open_line, std::size_t depth, ReadBudget* budget) {
  return block<Item>(
      lines, position, inside, open_line, depth, "this REPEAT block is not closed", budget,
      [&](Head h, std::uint64_t line) -> TextResult<Item> {
        // The match is exact in case. Other names become an Instruction unchecked, with the line
        // number kept for later errors.
        if (h.name == "REPEAT") {
          const std::optional<std::uint64_t> count = block_count(h.rest);
          if (!count) return fail(line, "expected 'REPEAT <n> {'");
          if (!h.args.empty()) return fail(line, "REPEAT takes no arguments");
          // Shares position and budget with this level, so the lines after the closing brace
          // follow on here and the whole tree counts against one bound.
          auto body = circuit_block(lines, position, true, line, depth + 1, budget);
          if (!body) return std::move(body).error();
          return Item{Repeat{*count, std::move(h.tag), std::move(*body), line}};
        }
        auto targets = circuit_targets(h.rest, line);
        if (!targets) return std::move(targets).error();
        return Item{Instruction{std::move(h.name), std::move(h.tag), std::move(h.args), std::move(*targets), line}};
      });
}

TextResult<std::vector<DemItem>> dem_block(const std::vector<Line>& lines, std::size_t& position, bool inside,
                                           std::uint64_t open_line, std::size_t depth, ReadBudget* budget) {
  return block<DemItem>(
      lines, position, inside, open_line, depth, "this repeat block is not closed", budget,
      [&](Head h, std::uint64_t line) { return dem_line(lines, position, std::move(h), line, depth, budget); });
}

namespace {

using zuverur_frame::Mechanism;

std::string past_the_limit(std::uint64_t index) {
  return "detector " + std::to_string(index) + " is past the " + std::to_string(kIndexLimit) + " a model here holds";
}

// Adds d to a sorted list, or takes it out when it is there already.
void toggle(std::vector<std::uint32_t>& sorted, std::uint32_t d) {
  const auto at = std::lower_bound(sorted.begin(), sorted.end(), d);
  if (at != sorted.end() && *at == d) {
    sorted.erase(at);
  } else {
    sorted.insert(at, d);
  }
}

bool is_empty(const Mechanism::Part& part) { return part.detectors.empty() && part.observables == 0; }

// Detectors element by element (a list before the longer lists it begins),
// then the mask, then the tag: no tag first, tags by their bytes as unsigned
// values; then the parts.
bool before(const Mechanism& a, const Mechanism& b) {
  return std::tie(a.detectors, a.observables, a.tag, a.parts) < std::tie(b.detectors, b.observables, b.tag, b.parts);
}

}  // namespace

TextResult<Unit> DemWalk::items(const std::vector<DemItem>& list, std::size_t depth) {
  for (const DemItem& one : list) {
    auto done = item(one, depth);
    if (!done) return done;
  }
  return Unit{};
}

// Reads, walks and drops one top-level item at a time, so the memory held is the model so far plus
// a single item, not the tree of the whole text.
TextResult<Unit> DemWalk::text(const std::vector<Line>& lines) {
  std::size_t position = 0;
  while (position < lines.size()) {
    const Line& l = lines[position++];
    if (l.text == "}") return fail(l.number, "unmatched '}'");
    auto h = head(l.text, l.number);
    if (!h) return std::move(h).error();
    // The item at hand may take what the walk has not.
    ReadBudget budget{most_bytes > held_bytes ? most_bytes - held_bytes : 0, 0};
    auto read = dem_line(lines, position, std::move(*h), l.number, 0, &budget);
    if (!read) return std::move(read).error();
    // Reading counted the items inside blocks; what the top-level item itself owns is added here.
    if (!count_in(&budget, item_bytes(*read))) return fail(l.number, past_the_budget(budget));
    // The item stays in memory during its walk, so its bytes count in the checks of item() and are
    // taken off again afterwards.
    held_bytes = saturating_add(held_bytes, budget.held_bytes);
    auto done = item(*read, 0);
    held_bytes -= budget.held_bytes;
    if (!done) return done;
  }
  return Unit{};
}

TextResult<Unit> DemWalk::item(const DemItem& item, std::size_t depth) {
  if (const auto* repeat = std::get_if<DemRepeat>(&item.item)) {
    const auto unrolled_past = [&] {
      return fail(repeat->line, "the blocks unroll to more than " + std::to_string(kMostUnrolled) + " instructions");
    };
    // Each pass is really walked, since shift_detectors in the body can make every pass flip other
    // detectors. A count of 0 adds nothing to the model.
    for (std::uint64_t pass = 0; pass < repeat->count; ++pass) {
      const std::uint64_t before = instructions;
      // This also keeps the divisor below at 1 or more when the body is empty.
      ++instructions;  // each pass counts at least once
      auto body = items(repeat->body, depth + 1);
      if (!body) return std::move(body).error();
      // Must come before the pricing below, whose kMostUnrolled - instructions would wrap if the
      // limit were passed already. As an example of the pricing, a first pass of 10 with room for
      // 100 more allows 10 further passes and refuses 11.
      if (instructions > kMostUnrolled) return unrolled_past();
      // Every pass walks as many instructions as the first: the block is
      // priced whole after it, before the other passes are walked.
      if (pass == 0 && repeat->count - 1 > (kMostUnrolled - instructions) / (instructions - before)) {
        return unrolled_past();
      }
    }
    return Unit{};
  }
  ++instructions;
  const DemInstruction& one = std::get<DemInstruction>(item.item);
  auto done = instruction(one);
  if (!done) return done;
  // A full list of mechanisms counts the larger one it grows into next, as
  // both are held at that moment.
  const std::uint64_t list = zuverur_frame::list_bytes(mechanisms);
  // The list's room is not part of held_bytes, so it is added at each check: a full list of 1,024
  // bytes counts as 3,072, itself and its successor of twice the size.
  const std::uint64_t growing = mechanisms.size() == mechanisms.capacity() ? 3 * list : list;
  if (saturating_add(held_bytes, growing) > most_bytes) {
    return fail(one.line, "the model's mechanisms and coordinates so far take more than the " +
                              std::to_string(most_bytes) + " bytes it may hold");
  }
  return Unit{};
}

TextResult<std::uint32_t> DemWalk::detector(std::uint32_t written, std::uint64_t line) {
  // Added in 64 bits, so the sum cannot wrap before it is compared. With an offset of 10, D3 is
  // detector 13 and the count becomes at least 14.
  const std::uint64_t index = detector_offset + written;  // the offset stays below the limit
  if (index >= kIndexLimit) return fail(line, past_the_limit(index));
  detector_count = std::max(detector_count, index + 1);
  return static_cast<std::uint32_t>(index);
}

TextResult<Unit> DemWalk::instruction(const DemInstruction& item) {
  const std::uint64_t line = item.line;
  if (item.name == "error") return error(item);
  if (item.name == "detector") {
    // All targets are checked first, so a wrong one fails the line before any detector is counted
    // or placed.
    for (const DemTarget& t : item.targets) {
      if (!std::holds_alternative<DemTarget::Detector>(t.target)) return fail(line, "detector takes detector targets");
    }
    for (const DemTarget& t : item.targets) {
      auto index = detector(std::get<DemTarget::Detector>(t.target).index, line);
      if (!index) return std::move(index).error();
      if (item.args.empty()) continue;
      // A detector placed again takes the later coordinates in place of the earlier ones.
      const auto [at, added] = coordinates.try_emplace(*index);
      std::vector<double>& coords = at->second;
      // The old room comes off and the new room goes on after the refill, so a second placing is
      // not counted twice. The map's node is counted once, when it is added.
      held_bytes -= zuverur_frame::list_bytes(coords);
      if (added) held_bytes += zuverur_frame::heap_bytes(4 * sizeof(void*) + sizeof(*at));
      coords.clear();
      for (std::size_t i = 0; i < item.args.size(); ++i) {
        // Coordinates past the end of the shift are taken as written: (2, 3) under a shift of (1)
        // gives (3, 3).
        coords.push_back(item.args[i].value + (i < coordinate_shift.size() ? coordinate_shift[i] : 0.0));
      }
      held_bytes += zuverur_frame::list_bytes(coords);
    }
    return Unit{};
  }
  if (item.name == "shift_detectors") {
    std::uint64_t count = 0;
    if (item.targets.size() > 1) return fail(line, "shift_detectors takes one count");
    if (item.targets.size() == 1) {
      const auto* n = std::get_if<DemTarget::Number>(&item.targets[0].target);
      if (n == nullptr) return fail(line, "shift_detectors takes one count");
      count = n->value;
    }
    // Saturates instead of wrapping; the next line then refuses the result. This keeps the offset
    // below the limit, as detector() needs, even when no detector follows.
    detector_offset = count > UINT64_MAX - detector_offset ? UINT64_MAX : detector_offset + count;
    if (detector_offset >= kIndexLimit) return fail(line, past_the_limit(detector_offset));
    // Shifts add up over the walk. One with fewer arguments leaves the later coordinates' shift as
    // it was.
    if (coordinate_shift.size() < item.args.size()) coordinate_shift.resize(item.args.size(), 0.0);
    for (std::size_t i = 0; i < item.args.size(); ++i) coordinate_shift[i] += item.args[i].value;
    return Unit{};
  }
  // logical_observable: the reader admits no other name.
  for (const DemTarget& t : item.targets) {
    const auto* o = std::get_if<DemTarget::Observable>(&t.target);
    // An observable is one bit of a 64-bit mask, hence 63 as the highest index.
    if (o == nullptr || o->index > 63) return fail(line, "logical_observable takes observable targets L0 to L63");
    observable_count = std::max(observable_count, o->index + 1);
  }
  return Unit{};
}

TextResult<Unit> DemWalk::error(const DemInstruction& item) {
  const std::uint64_t line = item.line;
  if (item.args.size() != 1) return fail(line, "error takes one probability");
  const double p = item.args[0].value;
  // Two comparisons are enough: head has refused nan, for which both would be false.
  if (p < 0.0 || p > 1.0) return fail(line, "probability " + text::display(p) + " is outside [0, 1]");

  // Each '^' opens a further part. "D0 D1 ^ D1 D2" gives the parts {0, 1} and {1, 2}, whose
  // exclusive-or below is {0, 2}.
  std::vector<Mechanism::Part> parts(1);
  for (const DemTarget& t : item.targets) {
    if (const auto* d = std::get_if<DemTarget::Detector>(&t.target)) {
      auto index = detector(d->index, line);
      if (!index) return std::move(index).error();
      toggle(parts.back().detectors, *index);
    } else if (const auto* o = std::get_if<DemTarget::Observable>(&t.target)) {
      if (o->index > 63) return fail(line, "observable indices are 0 to 63");
      observable_count = std::max(observable_count, o->index + 1);
      parts.back().observables ^= std::uint64_t{1} << o->index;
    } else if (std::holds_alternative<DemTarget::Separator>(t.target)) {
      parts.emplace_back();
    } else {
      return fail(line, "error takes detector and observable targets");
    }
  }
  // A part also counts as empty when its targets cancel, as in "D0 D0 ^ D1". A single empty part
  // passes here and is dropped below as flipping nothing.
  if (parts.size() > 1 && std::any_of(parts.begin(), parts.end(), is_empty)) {
    return fail(line, "a part between '^' separators is empty");
  }

  Mechanism m;
  m.probability = p;
  for (const Mechanism::Part& part : parts) {
    for (const std::uint32_t d : part.detectors) toggle(m.detectors, d);
    m.observables ^= part.observables;
  }
  // An error without effect adds no mechanism, but its detectors and observables have already
  // raised the counts.
  if (m.detectors.empty() && m.observables == 0) return Unit{};
  m.parts = std::move(parts);
  m.tag = item.tag;
  add(std::move(m));
  return Unit{};
}

void DemWalk::add(Mechanism m) {
  // The parts are flattened for the key, each as its number of detectors, the detectors and the
  // mask: {0, 1} with mask 0, then {2} with mask 1, gives 2 0 1 0 1 2 1. The leading number keeps
  // different splits from giving the same list. The order of the parts matters to the key.
  std::vector<std::uint64_t> parts;
  for (const Mechanism::Part& part : m.parts) {
    parts.push_back(part.detectors.size());
    parts.insert(parts.end(), part.detectors.begin(), part.detectors.end());
    parts.push_back(part.observables);
  }
  // Maps to an index, not a pointer, because mechanisms moves its elements when it grows. The key
  // takes copies, so m is still whole for the push_back.
  const auto [at, added] =
      mechanism_at.try_emplace(MechanismKey{m.detectors, m.observables, m.tag, std::move(parts)}, mechanisms.size());
  if (added) {
    // The key's node and its lists, and the lists the mechanism owns.
    const auto& [key, place] = *at;
    const auto text_bytes = [](const std::optional<std::string>& tag) {
      return tag && tag->capacity() > 15 ? zuverur_frame::heap_bytes(tag->capacity() + 1) : 0;
    };
    std::uint64_t bytes = zuverur_frame::heap_bytes(4 * sizeof(void*) + sizeof(*at)) +
                          zuverur_frame::list_bytes(std::get<0>(key)) + zuverur_frame::list_bytes(std::get<3>(key)) +
                          text_bytes(std::get<2>(key)) + zuverur_frame::list_bytes(m.detectors) +
                          zuverur_frame::list_bytes(m.parts) + text_bytes(m.tag);
    for (const Mechanism::Part& part : m.parts) bytes += zuverur_frame::list_bytes(part.detectors);
    held_bytes = saturating_add(held_bytes, bytes);
    // This must stay the next push after the key was added, so that the index stored with it is
    // right.
    mechanisms.push_back(std::move(m));
    return;
  }
  // Either of two independent mechanisms happens, but not both.
  Mechanism& kept = mechanisms[at->second];
  const double p = kept.probability;
  const double q = m.probability;
  // For 0.1 and 0.2 this is 0.3 - 0.04 = 0.26. The last digits depend on the order of the
  // operations and of the merging.
  kept.probability = (q + p) - (2.0 * p) * q;
}

zuverur_frame::ErrorModel DemWalk::finish() {
  // Equal mechanisms merged as they came, so no two are equal any more.
  std::sort(mechanisms.begin(), mechanisms.end(), before);
  zuverur_frame::ErrorModel model;
  model.mechanisms = std::move(mechanisms);
  mechanisms.clear();
  // After the sort the stored indices no longer point at their mechanisms, so the map is dropped
  // with them.
  mechanism_at.clear();
  if (!coordinates.empty()) {
    // Detectors without coordinates keep an empty list. Each key is below detector_count because
    // detector() raised the count before the key was added.
    model.coords.resize(detector_count);
    for (auto& [d, coords] : coordinates) model.coords[d] = std::move(coords);
  }
  model.detectors = static_cast<std::uint32_t>(detector_count);
  model.observables = observable_count;
  return model;
}

}  // namespace kiv_zuverur::zuverur_qec_text
