/*
 * Turns one line into a statement by recursive descent, or into an error with a column. `P` first
 * decodes the line into code points, and its methods then share the cursor `pos_`, each starting
 * at the character it must read and leaving the cursor just past what it took. `statement` reads
 * the name and `=`, then `expr` picks a reader by the next character; lists, arguments and objects
 * call `expr` again one level deeper. The first error is returned unchanged through the callers,
 * with no recovery. Numbers and strings are only delimited here: the JSON reader decides whether
 * they are valid.
 */
#include "engine/answer/syntax.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "json.hpp"
#include "unicode.hpp"

namespace kiv_zuverur::engine::answer::syntax {

namespace {

using json::Json;

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool starts_ident(char32_t c) { return is_ascii_letter(c) || c == '_'; }
// `P::ident` and `is_ident` share these two tests, so a name the parser takes is also one that
// `is_ident` accepts.
bool continues_ident(char32_t c) { return starts_ident(c) || is_ascii_digit(c); }
// Wider than a number on purpose of the message: signs, dots and exponents match at any place, so
// `1-2` is one run and is refused whole rather than read as `1` with stray text after it.
bool in_number_run(char32_t c) { return is_ascii_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'; }

// Encodes one code point in one to four bytes, six bits in each byte after the first. For é,
// U+00E9, the lead byte is 0xC0 | 3 = 0xC3 and the next 0x80 | 0x29 = 0xA9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The range is half open, and `end` must not pass the size of `chars`.
std::string utf8_of(const std::vector<char32_t>& chars, std::size_t begin, std::size_t end) {
  std::string out;
  for (std::size_t i = begin; i < end; ++i) append_utf8(out, chars[i]);
  return out;
}

// A number the JSON reader accepts, kept in the form it reads.
std::optional<Literal> json_number(std::string_view run) {
  auto read = json::read(run);
  if (!read.ok()) return std::nullopt;
  const Json& v = *read;
  // The unsigned test must come first: the library's `is_number_integer` is also true for unsigned
  // values, so 7 would otherwise be kept as signed.
  if (v.is_number_unsigned()) return Literal{v.get<std::uint64_t>()};
  if (v.is_number_integer()) return Literal{v.get<std::int64_t>()};
  // Only finite doubles become literals, so a number such as `1e999` ends as "not a number".
  if (v.is_number_float() && std::isfinite(v.get<double>())) return Literal{v.get<double>()};
  return std::nullopt;
}

// Columns start at 1 and positions at 0. Callers pass the position where the expression began, not
// where the cursor stands after reading it.
Expr make(Expr::Variant variant, std::size_t position) {
  Expr e;
  e.variant = variant;
  e.column = static_cast<std::uint32_t>(position + 1);
  return e;
}

}  // namespace

bool Expr::is_number() const {
  return variant == Variant::Value && (std::holds_alternative<std::uint64_t>(value) ||
                                       std::holds_alternative<std::int64_t>(value) || std::holds_alternative<double>(value));
}

// The pointer refers into this expression, so it lasts no longer than the expression or its
// current value.
const std::string* Expr::string() const {
  return variant == Variant::Value ? std::get_if<std::string>(&value) : nullptr;
}

// Only Ref names are gathered; the names of views and calls and the keys of objects are not. The
// check covers names the caller already put in the list, so one list can serve several
// expressions.
void Expr::refs(std::vector<std::string>& names) const {
  if (variant == Variant::Ref) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    return;
  }
  for (const Expr& item : items) item.refs(names);
}

Json literal_json(const Literal& literal) {
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          return Json(nullptr);
        } else {
          return Json(v);
        }
      },
      literal);
}

// Reads `value` whatever the variant is. For anything but a Value that is the default null.
std::string Expr::literal_text() const { return json::dump(literal_json(value)); }

// Gives an object whose first key tells the variant; views and calls add `args`. Nested
// expressions take the same form, and the parser's depth limit bounds the recursion.
Json Expr::to_json() const {
  Json out = Json::object();
  auto forms = [this] {
    Json list = Json::array();
    for (const Expr& item : items) list.push_back(item.to_json());
    return list;
  };
  switch (variant) {
    case Variant::View:
      out["view"] = name;
      out["args"] = forms();
      break;
    case Variant::Call:
      out["call"] = name;
      out["args"] = forms();
      break;
    case Variant::Ref:
      out["ref"] = name;
      break;
    case Variant::Value:
      out["value"] = literal_json(value);
      break;
    case Variant::List:
      out["list"] = forms();
      break;
    case Variant::Object: {
      // Entries are written as an array of pairs, because a JSON object could not hold a key
      // twice: `{a: 1, a: 2}` gives `[["a", {"value": 1}], ["a", {"value": 2}]]`. `keys` and
      // `items` must have the same length.
      Json entries = Json::array();
      for (std::size_t i = 0; i < items.size(); ++i) entries.push_back(Json::array({keys[i], items[i].to_json()}));
      out["object"] = std::move(entries);
      break;
    }
  }
  return out;
}

// Works on bytes, not characters: the bytes of a letter such as é lie outside ASCII and fail the
// test. The check for empty text comes first, as `text[0]` needs a character.
bool is_ident(std::string_view text) {
  if (text.empty() || !starts_ident(static_cast<unsigned char>(text[0]))) return false;
  return std::all_of(text.begin() + 1, text.end(), [](char c) { return continues_ident(static_cast<unsigned char>(c)); });
}

// Decoding the whole line up front lets `pos_` count characters, so a column is simply the
// position plus one, however many bytes came before it.
P::P(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size()) {
    auto decoded = unicode::decode(line, i);
    // A byte that is not UTF-8 stands as one replacement character, so a
    // damaged line still reads with its columns in place.
    chars_.push_back(decoded ? decoded->c : U'\uFFFD');
    i += decoded ? decoded->length : 1;
  }
}

// `at_end` follows from the position alone. In `x = [1,` the missing item is at position 7 of 7
// characters, giving column 8 and true.
SyntaxError P::err(std::size_t position, std::string message) const {
  return SyntaxError{std::move(message), static_cast<std::uint32_t>(position + 1), position >= chars_.size()};
}

void P::ws() {
  while (!ended() && unicode::is_white_space(chars_[pos_])) ++pos_;
}

// Gives nothing and leaves the cursor in place when no name starts here, so a caller can try
// something else.
std::optional<std::string> P::ident() {
  if (ended() || !starts_ident(chars_[pos_])) return std::nullopt;
  const std::size_t begin = pos_;
  while (!ended() && continues_ident(chars_[pos_])) ++pos_;
  return utf8_of(chars_, begin, pos_);
}

Parsed<std::pair<std::string, Expr>> P::statement() {
  ws();
  if (ended() || !starts_ident(chars_[pos_])) return err(pos_, "a statement starts with its name: `name = View(...)`");
  // The check just above guarantees a name, so the optional is never empty here.
  std::string name = *ident();
  ws();
  if (!at('=')) return err(pos_, "expected `=` after `" + name + "`: a statement is `" + name + " = View(...)`");
  ++pos_;
  ws();
  auto expression = expr(0);
  if (!expression.ok()) return std::move(expression).error();
  ws();
  // Both slashes are needed: a lone `/` falls through to the error. What follows `//` is not read.
  const bool comment = pos_ + 1 < chars_.size() && chars_[pos_] == '/' && chars_[pos_ + 1] == '/';
  if (!ended() && !comment) {
    return err(pos_, "unexpected text after the expression: a statement is one expression on one line");
  }
  return std::pair{std::move(name), std::move(expression).value()};
}

// One character decides which reader runs. White space must already be skipped, since a space here
// would be reported as unexpected.
Parsed<Expr> P::expr(std::uint32_t depth) {
  // Level 32 is still read and 33 is refused. This bounds the recursion for any line.
  if (depth > MAX_DEPTH) return err(pos_, "nested too deep");
  if (ended()) return err(pos_, "the statement ends before its expression");
  const char32_t c = chars_[pos_];
  if (c == '"') {
    // Built before `string()` moves the cursor, so the column is that of the opening quote.
    Expr e = make(Expr::Variant::Value, pos_);
    auto text = string();
    if (!text.ok()) return std::move(text).error();
    e.value = std::move(text).value();
    return e;
  }
  // A leading `+` is not taken as a number, as JSON has none; it ends in the error at the bottom.
  if (c == '-' || is_ascii_digit(c)) return number();
  if (c == '@') return call(depth);
  if (c == '[') {
    Expr e = make(Expr::Variant::List, pos_);
    ++pos_;
    auto items_read = items(']', depth);
    if (!items_read.ok()) return std::move(items_read).error();
    e.items = std::move(items_read).value();
    return e;
  }
  if (c == '{') return object(depth);
  if (starts_ident(c)) return named(depth);
  std::string shown;
  append_utf8(shown, c);
  return err(pos_, "unexpected `" + shown + "`");
}

Parsed<Expr> P::number() {
  const std::size_t begin = pos_;
  while (!ended() && in_number_run(chars_[pos_])) ++pos_;
  const std::string run = utf8_of(chars_, begin, pos_);
  auto literal = json_number(run);
  if (!literal) return err(begin, "`" + run + "` is not a number");
  Expr e = make(Expr::Variant::Value, begin);
  e.value = std::move(*literal);
  return e;
}

Parsed<std::string> P::string() {
  const std::size_t open = pos_;
  // A backslash skips the character after it, so the `\"` in `"a\"b"` does not end the string.
  std::size_t scan = open + 1;
  while (scan < chars_.size() && chars_[scan] != '"') scan += chars_[scan] == '\\' ? 2 : 1;
  // A backslash at the end of the line carries `scan` one past the size: `x = "abc\` has 9
  // characters, `scan` reaches 10 and the column is 11. The cursor is clamped to the line's end.
  if (scan >= chars_.size()) {
    pos_ = std::min(scan, chars_.size());
    return SyntaxError{"a string that does not end", static_cast<std::uint32_t>(scan + 1), true};
  }
  pos_ = scan + 1;
  // The slice keeps both quotes, so the JSON reader handles the escapes and an accepted value is a
  // string. A bad escape is reported at the opening quote.
  auto read = json::read(utf8_of(chars_, open, pos_));
  if (!read.ok()) return err(open, "not a JSON string: " + read.error().message);
  return read->get<std::string>();
}

// Reads list items or arguments up to `close`; the caller has already consumed the opening
// bracket. `depth` is the level of the enclosing expression, so the items are read at `depth + 1`.
Parsed<std::vector<Expr>> P::items(char32_t close, std::uint32_t depth) {
  std::vector<Expr> list;
  ws();
  // An empty list is accepted only here. After a comma the loop goes back to `expr`, so `[1, 2,]`
  // fails with an unexpected `]`.
  if (at(close)) {
    ++pos_;
    return list;
  }
  const std::string closing(1, static_cast<char>(close));
  for (;;) {
    ws();
    auto item = expr(depth + 1);
    if (!item.ok()) return std::move(item).error();
    list.push_back(std::move(item).value());
    ws();
    if (ended()) return err(pos_, "expected `,` or `" + closing + "`");
    if (at(close)) {
      ++pos_;
      return list;
    }
    if (at(',')) {
      ++pos_;
      continue;
    }
    // In `Histogram(shots=10)` the word `shots` has already been read as a reference, so the `=`
    // after it is where a named argument shows.
    if (at('=')) {
      return err(pos_,
                 "arguments go by position, never as `name=value`: write the value alone, in its place (null leaves "
                 "out an optional one)");
    }
    return err(pos_, "expected `,` or `" + closing + "`");
  }
}

Parsed<Expr> P::call(std::uint32_t depth) {
  const std::size_t at_sign = pos_;
  ++pos_;
  // No white space is skipped after `@`, so `@ Sample(bell)` is refused, while `@Sample (bell)` is
  // read.
  auto name = ident();
  if (!name) return err(pos_, "an engine call is `@Name(...)`");
  ws();
  if (!at('(')) return err(pos_, "`@" + *name + "` takes its arguments in parentheses: `@" + *name + "(...)`");
  ++pos_;
  auto args = items(')', depth);
  if (!args.ok()) return std::move(args).error();
  Expr e = make(Expr::Variant::Call, at_sign);
  e.name = std::move(*name);
  e.items = std::move(args).value();
  return e;
}

Parsed<Expr> P::named(std::uint32_t depth) {
  const std::size_t begin = pos_;
  // `expr` comes here only when a name starts at the cursor, so the optional holds one.
  std::string name = *ident();
  const std::size_t after = pos_;
  ws();
  // The parenthesis is tested before the reserved words, so `true(1)` is a view named `true`.
  if (at('(')) {
    ++pos_;
    auto args = items(')', depth);
    if (!args.ok()) return std::move(args).error();
    Expr e = make(Expr::Variant::View, begin);
    e.name = std::move(name);
    e.items = std::move(args).value();
    return e;
  }
  // No parenthesis followed, so the white space skipped while looking for one is given back and
  // the cursor ends right after the name.
  pos_ = after;
  Expr e = make(Expr::Variant::Value, begin);
  // The three words match in lower case only; `True` is a reference.
  if (name == "true") {
    e.value = true;
  } else if (name == "false") {
    e.value = false;
  } else if (name == "null") {
    e.value = nullptr;
  } else {
    e.variant = Expr::Variant::Ref;
    e.name = std::move(name);
  }
  return e;
}

// As in `items`, the empty form is accepted only before the first entry, so `{a: 1,}` fails where
// the next key should stand.
Parsed<Expr> P::object(std::uint32_t depth) {
  Expr e = make(Expr::Variant::Object, pos_);
  ++pos_;
  ws();
  if (at('}')) {
    ++pos_;
    return e;
  }
  for (;;) {
    ws();
    std::string key;
    if (at('"')) {
      auto text = string();
      if (!text.ok()) return std::move(text).error();
      key = std::move(text).value();
    } else if (auto name = ident()) {
      key = std::move(*name);
    } else {
      return err(pos_, "an object's key is a string or a name");
    }
    ws();
    if (!at(':')) return err(pos_, "expected `:` after an object's key");
    ++pos_;
    ws();
    auto value = expr(depth + 1);
    if (!value.ok()) return std::move(value).error();
    // Key and value are added together once the value has been read, which keeps `keys[i]` paired
    // with `items[i]`.
    e.keys.push_back(std::move(key));
    e.items.push_back(std::move(value).value());
    ws();
    if (ended()) return err(pos_, "expected `,` or `}` in an object");
    if (at(',')) {
      ++pos_;
      continue;
    }
    if (at('}')) {
      ++pos_;
      return e;
    }
    return err(pos_, "expected `,` or `}` in an object");
  }
}

Parsed<std::pair<std::string, Expr>> read_statement(std::string_view line) { return P(line).statement(); }

}  // namespace kiv_zuverur::engine::answer::syntax
