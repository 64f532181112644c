/*
 * Splits LLVM text into a Module line by line: functions with their blocks, attribute groups,
 * declarations and metadata, with instruction lines kept uninterpreted. ModuleParser holds at most
 * one open function, and whether one is open decides if a line goes to body_line or module_line.
 * Module flags are stored as references beside the raw metadata text, so they can be listed before
 * the entries they name. The flag functions resolve them afterwards and therefore need a fully
 * parsed module; flag_int and flag_strings build on flag.
 */
#include "engine/formats/qir_module.hpp"

#include <limits>

#include "unicode.hpp"

namespace kiv_zuverur::engine::formats::qir {

namespace {

using qasm::diag::Diagnostic;

// The length of the white-space character (Unicode's White_Space property)
// at `i`, or 0.
std::size_t white_space_at(std::string_view s, std::size_t i) {
  // `i` must lie inside `s`. ASCII is settled without decoding: the space and 0x09 to 0x0D count,
  // one byte each.
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return (b == ' ' || (b >= 0x09 && b <= 0x0D)) ? 1 : 0;
  const auto decoded = unicode::decode(s, i);
  return decoded && unicode::is_white_space(decoded->c) ? decoded->length : 0;
}

// The white-space character that ends `s` (at `s.size()`), or 0.
std::size_t white_space_before(std::string_view s, std::size_t end) {
  // Steps back over continuation bytes, to at most four bytes, to find where the last character
  // begins. The character found must also reach exactly to `end`. For a no-break space (C2 A0)
  // with `end` 2, `start` moves from 1 to 0 and the length 2 matches.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && unicode::is_continuation(static_cast<unsigned char>(s[start]))) --start;
  return white_space_at(s, start) == end - start ? end - start : 0;
}

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const std::size_t n = white_space_at(s, begin);
    if (n == 0) break;
    begin += n;
  }
  std::size_t end = s.size();
  while (end > begin) {
    const std::size_t n = white_space_before(s, end);
    if (n == 0) break;
    end -= n;
  }
  return s.substr(begin, end - begin);
}

// The words of `s` between runs of white space.
std::vector<std::string_view> words(std::string_view s) {
  // `start` is the first byte of the current word. Inside a run of white space `i` equals `start`,
  // so no empty words come out; a word that touches the end is added after the loop.
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = white_space_at(s, i);
    if (n == 0) {
      ++i;
      continue;
    }
    if (i > start) out.push_back(s.substr(start, i - start));
    i += n;
    start = i;
  }
  if (start < s.size()) out.push_back(s.substr(start));
  return out;
}

// Strips any mix of `chars` from both ends, and gives an empty view when nothing else is left.
std::string_view trim_chars(std::string_view s, std::string_view chars) {
  const std::size_t begin = s.find_first_not_of(chars);
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(chars) - begin + 1);
}

std::string_view drop_leading(std::string_view s, char c) {
  while (!s.empty() && s.front() == c) s.remove_prefix(1);
  return s;
}

// The text before the first ";" outside double quotes.
std::string_view without_comment(std::string_view line) {
  // A semicolon inside a quoted string belongs to the string: `"a;b" ; note` is cut at the second
  // one. The quote state starts afresh on each line.
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ';' && !quoted) return line.substr(0, i);
  }
  return line;
}

// From the last ")" on; empty when there is none.
std::string_view after_parameters(std::string_view line) {
  // The ")" itself stays in the result: `define i64 @main() #0 {` gives `) #0 {`. The scanners
  // that take this text pass over the brackets.
  const std::size_t close = line.rfind(')');
  return close == std::string_view::npos ? std::string_view{} : line.substr(close);
}

// The name after the first "@", up to "(" or the end.
std::string_view function_name(std::string_view line, std::size_t at) {
  const std::string_view rest = line.substr(at + 1);
  return rest.substr(0, rest.find('('));
}

Diagnostic refused_at(std::uint32_t line, std::string message) {
  return Diagnostic(std::move(message), "Q700", qasm::diag::Location{line, 1, 0});
}

// Reads an optional sign and decimal digits over the full int64 range; an empty word, a lone sign,
// another character or an overflow gives nullopt.
std::optional<std::int64_t> decimal(std::string_view word) {
  bool negative = false;
  if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
    negative = word.front() == '-';
    word.remove_prefix(1);
  }
  if (word.empty()) return std::nullopt;
  const std::uint64_t most = negative ? std::uint64_t{1} << 63 : std::numeric_limits<std::int64_t>::max();
  std::uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so `value` cannot wrap. At 922337203685477580 a further 7 still
    // fits the positive limit, while an 8 gives (most - 8) / 10 = 922337203685477579 and is
    // refused.
    if (value > (most - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // Negating while unsigned keeps the lowest value in range: a magnitude of 2^63 has no positive
  // int64 to negate.
  if (negative) return static_cast<std::int64_t>(0 - value);
  return static_cast<std::int64_t>(value);
}

// A module being parsed: the open function, if any.
class ModuleParser {
 public:
  // Stops at the first refusal. The module is moved out at the end, so a parser serves for one
  // run; empty text gives an empty module.
  Result<Module, Diagnostic> run(std::string_view text) {
    std::uint32_t number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view raw = text.substr(start, end - start);
      if (!raw.empty() && raw.back() == '\r' && end < text.size()) raw.remove_suffix(1);
      start = end + 1;
      // Counted before blank and comment lines are skipped, so the numbers in diagnostics match
      // the lines of the text.
      ++number;
      const std::string_view line = trim(without_comment(raw));
      if (line.empty()) continue;
      auto taken = open_ ? body_line(line, number) : module_line(line, number);
      if (!taken) return std::move(taken).error();
    }
    if (open_) return refused_at(number, "a function body that is not closed with `}`");
    return std::move(module_);
  }

 private:
  // Lines of no known kind are passed over without a refusal. The order of the tests matters:
  // `!llvm.module.flags` also starts with "!" and would otherwise be stored as ordinary metadata.
  Result<Unit, Diagnostic> module_line(std::string_view line, std::uint32_t number) {
    if (line.starts_with("define ")) return define(line, number);
    if (line.starts_with("declare ")) {
      const std::size_t at = line.find('@');
      if (at != std::string_view::npos) {
        module_.declared[std::string(function_name(line, at))] = group_refs(after_parameters(line));
      }
    } else if (line.starts_with("attributes ")) {
      const std::string_view rest = line.substr(11);
      const std::size_t eq = rest.find('=');
      if (eq == std::string_view::npos) return refused_at(number, "an attribute group that does not read");
      // The braces are stripped from both ends before the attributes are read: `#0 = {
      // "entry_point" }` is stored under `#0` with one attribute.
      const std::string_view body = trim(rest.substr(eq + 1));
      const std::size_t open = body.find_first_not_of('{');
      std::string_view inner = open == std::string_view::npos ? std::string_view{} : body.substr(open);
      while (!inner.empty() && inner.back() == '}') inner.remove_suffix(1);
      module_.groups[std::string(trim(rest.substr(0, eq)))] = attributes(inner);
    } else if (line.starts_with("!llvm.module.flags")) {
      // A later flag list replaces an earlier one instead of adding to it.
      module_.flags.clear();
      std::string_view rest = line.substr(18);
      while (!rest.empty()) {
        // Cuts at every brace, comma and equals sign. From ` = !{!0, !1}` come an empty piece, a
        // lone "!", then `!0` and `!1`; the size test drops the first two.
        const std::size_t cut = rest.find_first_of("{},=");
        const std::string_view piece = trim(rest.substr(0, cut));
        if (piece.size() >= 2 && piece.front() == '!') module_.flags.emplace_back(piece);
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
      }
    } else if (line.starts_with("!")) {
      const std::size_t eq = line.find('=');
      if (eq != std::string_view::npos) {
        module_.metadata[std::string(trim(line.substr(0, eq)))] = std::string(trim(line.substr(eq + 1)));
      }
    } else if (line.find("%Qubit*") != std::string_view::npos || line.find("%Result*") != std::string_view::npos ||
               line.starts_with("%Qubit") || line.starts_with("%Result")) {
      // A type line such as `%Qubit = type opaque` is enough to set this.
      module_.typed_pointers = true;
    }
    return Unit{};
  }

  Result<Unit, Diagnostic> define(std::string_view line, std::uint32_t number) {
    const std::size_t at = line.find('@');
    if (at == std::string_view::npos) return refused_at(number, "a `define` with no function name");
    Func f;
    f.name = std::string(trim_chars(function_name(line, at), "\""));
    const std::string_view attribute_text = after_parameters(line);
    f.attrs = group_refs(attribute_text);
    // `entry_point` may stand on the `define` line itself instead of in a group. It then joins the
    // same list as the references such as `#0`, so a reader of `attrs` meets both forms.
    for (const Attribute& a : attributes(attribute_text)) {
      if (a.first == "entry_point") f.attrs.emplace_back("entry_point");
    }
    if (!line.ends_with('{')) return refused_at(number, "a `define` whose body does not open on its line");
    f.line = number;
    // From here on, run sends lines to body_line until the closing brace.
    open_ = std::move(f);
    return Unit{};
  }

  Result<Unit, Diagnostic> body_line(std::string_view line, std::uint32_t number) {
    Func& f = *open_;
    if (line == "}") {
      module_.funcs.push_back(std::move(f));
      open_.reset();
    } else if (line == ":") {
      // A bare colon opens a block with an empty name; is_label would turn it down as too short.
      f.blocks.push_back(Block{});
    } else if (is_label(line)) {
      f.blocks.push_back(Block{std::string(trim_chars(line.substr(0, line.size() - 1), "\"")), {}});
    } else {
      // Instructions before any label belong to an entry block without a name.
      if (f.blocks.empty()) f.blocks.push_back(Block{});
      f.blocks.back().lines.push_back(Line{line, number});
    }
    return Unit{};
  }

  // Comments are already gone here, so `after: ; preds = %then` arrives as `after:`. A space or an
  // equals sign before the colon marks the line as an instruction.
  static bool is_label(std::string_view line) {
    if (line.size() < 2 || line.back() != ':') return false;
    return line.substr(0, line.size() - 1).find_first_of(" =") == std::string_view::npos;
  }

  Module module_;
  std::optional<Func> open_;
};

}  // namespace

Result<Module, Diagnostic> parse_module(std::string_view text) { return ModuleParser().run(text); }

std::vector<Attribute> attributes(std::string_view text) {
  std::vector<Attribute> out;
  const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      // An unclosed quote runs to the end of the text: std::min turns npos into the size, and the
      // loop then ends.
      const std::size_t close = std::min(text.find('"', i + 1), text.size());
      Attribute a{std::string(text.substr(i + 1, close - i - 1)), std::nullopt};
      i = close + 1;
      // A value counts only when `="` follows the key at once. `"a"="b" cold` gives `a` with the
      // value `b`, then `cold` with none.
      if (close < text.size() && text.substr(close + 1, 2) == "=\"") {
        const std::size_t end = std::min(text.find('"', close + 3), text.size());
        a.second = std::string(text.substr(close + 3, end - close - 3));
        i = end + 1;
      }
      out.push_back(std::move(a));
    } else if (is_letter(text[i])) {
      std::size_t end = i;
      while (end < text.size() && text[end] != '}' && white_space_at(text, end) == 0) ++end;
      out.emplace_back(std::string(text.substr(i, end - i)), std::nullopt);
      i = end;
    } else {
      ++i;
    }
  }
  return out;
}

std::vector<std::string> group_refs(std::string_view text) {
  std::vector<std::string> out;
  // Only whole words of "#" and digits count, so the bracket and brace in `) #0 {` are left out.
  for (std::string_view word : words(text)) {
    if (word.size() >= 2 && word.front() == '#' &&
        word.find_first_not_of("0123456789", 1) == std::string_view::npos) {
      out.emplace_back(word);
    }
  }
  return out;
}

std::optional<std::string> flag(const Module& module, std::string_view name) {
  // The quotes are part of the search, so a name cannot match inside a longer one.
  const std::string quoted = "!\"" + std::string(name) + "\"";
  for (const std::string& reference : module.flags) {
    const auto entry = module.metadata.find(reference);
    if (entry == module.metadata.end() || entry->second.find(quoted) == std::string::npos) continue;
    // For `!{i32 1, !"qir_major_version", i32 2}` the outer marks go and the text after the second
    // comma, `i32 2`, is the value. This also strips the closing brace of a nested list, which is
    // why one is put back below.
    std::string_view value = trim_chars(drop_leading(entry->second, '!'), "{}");
    const std::size_t first = value.find(',');
    const std::size_t second = first == std::string_view::npos ? first : value.find(',', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const std::string_view rest = trim(value.substr(second + 1));
    // A list written in place of a reference is taken whole, as it would be
    // behind one; anything else is the third element alone.
    if (rest.starts_with("!{")) return std::string(rest) + (rest.ends_with('}') ? "" : "}");
    return std::string(trim(rest.substr(0, rest.find(','))));
  }
  return std::nullopt;
}

std::optional<std::int64_t> flag_int(const Module& module, std::string_view name) {
  const auto value = flag(module, name);
  if (!value) return std::nullopt;
  const std::vector<std::string_view> pieces = words(*value);
  if (pieces.empty()) return std::nullopt;
  // The type before the value is ignored: `i2 2` gives 2 and `i1 true` gives 1.
  const std::string_view word = pieces.back();
  if (word == "true") return 1;
  if (word == "false") return 0;
  return decimal(word);
}

std::optional<std::vector<std::string>> flag_strings(const Module& module, std::string_view name) {
  auto value = flag(module, name);
  if (!value) return std::nullopt;
  // The value is either the list itself or a reference such as `!5`, which is looked up once; an
  // unknown reference gives nullopt.
  if (!value->starts_with("!{")) {
    const auto entry = module.metadata.find(*value);
    if (entry == module.metadata.end()) return std::nullopt;
    value = entry->second;
  }
  std::vector<std::string> out;
  // `!{!"i32", !"i64"}` gives `i32` and `i64`. An empty list gives an empty vector, which stays
  // distinct from the nullopt of a missing flag.
  std::string_view rest = trim_chars(drop_leading(*value, '!'), "{}");
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view piece = trim_chars(drop_leading(trim(rest.substr(0, comma)), '!'), "\"");
    if (!piece.empty()) out.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace kiv_zuverur::engine::formats::qir
