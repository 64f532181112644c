// The grammar of one line of an answer: a statement `name = expression`,
// where an expression is a view `Name(...)`, an engine call `@Name(...)`, a
// name, a literal, a list or an object. The reader knows nothing of which
// views and calls exist; it only turns one line into an `Expr` or a located
// error.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::engine::answer::syntax {

// The deepest level an expression may be read at; a statement's expression
// is at level 0 and each argument, item or value one deeper.
inline constexpr std::uint32_t MAX_DEPTH = 32;

// A literal as written: null, true or false, a whole number that fits 64
// bits (unsigned when not negative, signed when negative), any other number
// as a double, or a string.
using Literal = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string>;

struct Expr {
  enum class Variant : std::uint8_t { View, Call, Ref, Value, List, Object };

  Variant variant = Variant::Value;
  std::uint32_t column = 1;     // of the expression's first character
  std::string name;             // View, Call and Ref
  Literal value;                // Value
  std::vector<Expr> items;      // arguments, list items or object values
  std::vector<std::string> keys;  // Object: one key per item, duplicates kept

  bool is(Variant v) const { return variant == v; }
  bool is_number() const;
  const std::string* string() const;  // the text of a string Value, else null

  // Appends every name referred to that the list does not hold yet, depth
  // first, left to right.
  void refs(std::vector<std::string>& names) const;
  nlohmann::ordered_json to_json() const;
  // The literal as compact JSON text (a number as the JSON reader writes it).
  std::string literal_text() const;
};

nlohmann::ordered_json literal_json(const Literal& literal);

struct SyntaxError {
  std::string message;
  std::uint32_t column = 1;
  bool at_end = false;  // the line ended before the construct did
  bool operator==(const SyntaxError&) const = default;
};

template <class T>
using Parsed = Result<T, SyntaxError>;

// A non-empty ASCII letter or `_` followed by ASCII letters, digits or `_`.
bool is_ident(std::string_view text);

// The parser over the characters of one line.
class P {
 public:
  explicit P(std::string_view line);

  Parsed<Expr> expr(std::uint32_t depth);
  Parsed<std::string> string();
  Parsed<std::vector<Expr>> items(char32_t close, std::uint32_t depth);
  void ws();
  std::optional<std::string> ident();
  SyntaxError err(std::size_t position, std::string message) const;

  // The whole line as one statement.
  Parsed<std::pair<std::string, Expr>> statement();

 private:
  bool ended() const { return pos_ >= chars_.size(); }
  bool at(char32_t c) const { return !ended() && chars_[pos_] == c; }
  Parsed<Expr> number();
  Parsed<Expr> call(std::uint32_t depth);
  Parsed<Expr> named(std::uint32_t depth);
  Parsed<Expr> object(std::uint32_t depth);

  std::vector<char32_t> chars_;
  std::size_t pos_ = 0;
};

// Reads the line as received (not trimmed) as one statement.
Parsed<std::pair<std::string, Expr>> read_statement(std::string_view line);

}  // namespace kiv_zuverur::engine::answer::syntax
