#include "main/frame/inputs.hpp"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "ijson.hpp"
#include "text.hpp"
#include "unicode.hpp"

namespace kiv_zuverur_desktop {

namespace {

using kiv_zuverur::Error;
using kiv_zuverur::Result;

constexpr std::string_view kPrefix = "inputs: ";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text read from its start, with the place of every fault.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Result<Inputs> object() {
    skip_space();
    if (at_end()) return fault("the text ended where a value was expected");
    if (text_[at_] != '{') return fault("expected an object of input names to integers, found " + found());
    ++at_;
    Inputs inputs;
    skip_space();
    if (peek('}')) {
      ++at_;
      return finish(std::move(inputs));
    }
    while (true) {
      skip_space();
      if (at_end()) return fault("the text ended where a name was expected");
      if (text_[at_] != '"') return fault("expected an input name in double quotes");
      const std::size_t name_at = at_;
      kiv_zuverur::ijson::Parser parser{text_, at_, true};
      auto name = parser.string();
      if (!name) {
        at_ = std::max(name_at, parser.position);
        return fault("the name does not read (" + std::string(name.refusal().code) + ")", name.refusal().offset);
      }
      at_ = parser.position;
      skip_space();
      if (!peek(':')) return fault(at_end() ? "the text ended where ':' was expected" : "expected ':' after the name");
      ++at_;
      skip_space();
      auto value = integer(*name);
      if (!value) return std::move(value).error();
      inputs.insert_or_assign(*name, *value);  // the last of a repeated name wins
      skip_space();
      if (peek(',')) {
        ++at_;
        continue;
      }
      if (peek('}')) {
        ++at_;
        return finish(std::move(inputs));
      }
      return fault(at_end() ? "the text ended where ',' or '}' was expected" : "expected ',' or '}' after a value");
    }
  }

 private:
  Result<Inputs> finish(Inputs inputs) {
    skip_space();
    if (!at_end()) return fault("trailing characters after the object");
    return inputs;
  }

  // One member's value: an integer literal within the signed 64 bits.
  Result<std::int64_t> integer(const std::string& name) {
    const std::string wanted = kiv_zuverur::text::quoted(name) + ": expected a signed 64-bit integer, found ";
    if (at_end()) return fault("the text ended where a value was expected");
    const char c = text_[at_];
    if (c != '-' && !is_digit(c)) return fault(wanted + found());
    const std::size_t start = at_;
    const bool negative = c == '-';
    std::size_t i = at_ + (negative ? 1 : 0);
    const std::size_t digits_at = i;
    while (i < text_.size() && is_digit(text_[i])) ++i;
    if (i == digits_at) return fault("a number without digits", i);
    if (text_[digits_at] == '0' && i - digits_at > 1) return fault("a number with a leading zero", digits_at + 1);
    bool fraction_or_exponent = false;
    if (i < text_.size() && text_[i] == '.') {
      const std::size_t point = ++i;
      while (i < text_.size() && is_digit(text_[i])) ++i;
      if (i == point) return fault("a number without digits after its point", i);
      fraction_or_exponent = true;
    }
    if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
      ++i;
      if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
      const std::size_t exponent_at = i;
      while (i < text_.size() && is_digit(text_[i])) ++i;
      if (i == exponent_at) return fault("a number without digits in its exponent", i);
      fraction_or_exponent = true;
    }
    const std::string_view literal = text_.substr(start, i - start);
    if (fraction_or_exponent) return fault(wanted + "the number " + std::string(literal), start);
    // The magnitude, stopped as soon as it passes what the sign allows.
    const std::uint64_t most = negative ? std::uint64_t{1} << 63 : std::numeric_limits<std::int64_t>::max();
    std::uint64_t magnitude = 0;
    for (std::size_t k = digits_at; k < i; ++k) {
      const auto digit = static_cast<std::uint64_t>(text_[k] - '0');
      if (magnitude > (most - digit) / 10) {
        return fault(kiv_zuverur::text::quoted(name) + ": " + std::string(literal) + " is not a signed 64-bit integer", start);
      }
      magnitude = magnitude * 10 + digit;
    }
    at_ = i;
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // -2^63 has no positive counterpart: negate in unsigned arithmetic.
    return static_cast<std::int64_t>(~magnitude + 1);
  }

  // What stands at the reading place, for a message on the wrong kind.
  std::string found() const {
    switch (text_[at_]) {
      case '[': return "an array";
      case '{': return "an object";
      case '"': return "a string";
      case 't': return "true";
      case 'f': return "false";
      case 'n': return "null";
      default: return "something that is not JSON";
    }
  }

  Error fault(std::string_view what) const { return fault(what, at_); }

  Error fault(std::string_view what, std::size_t offset) const {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t k = 0; k < offset && k < text_.size(); ++k) {
      if (text_[k] == '\n') {
        ++line;
        line_start = k + 1;
      }
    }
    // The column of the character at the fault, counted in characters from
    // 1; at the end of the text, the count of characters on its last line.
    std::size_t column = offset < text_.size() ? 1 : 0;
    for (std::size_t k = line_start; k < offset && k < text_.size(); ++k) {
      if (!kiv_zuverur::unicode::is_continuation(static_cast<unsigned char>(text_[k]))) ++column;
    }
    return Error{std::string(kPrefix) + std::string(what) + " at line " + std::to_string(line) + " column " +
                 std::to_string(column)};
  }

  void skip_space() {
    while (!at_end() && is_space(text_[at_])) ++at_;
  }
  bool at_end() const { return at_ >= text_.size(); }
  bool peek(char c) const { return !at_end() && text_[at_] == c; }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

Result<Inputs> inputs_of(std::optional<std::string_view> text) {
  if (!text) return Inputs{};
  if (!kiv_zuverur::ijson::valid_utf8(*text)) return Error{std::string(kPrefix) + "the text is not UTF-8"};
  return Reader(*text).object();
}

Result<Inputs> inputs_from(const nlohmann::ordered_json& value) {
  if (value.is_null()) return Inputs{};
  if (!value.is_object()) {
    return Error{std::string(kPrefix) + "expected an object of input names to integers, found " +
                 std::string(value.type_name())};
  }
  Inputs inputs;
  for (auto it = value.begin(); it != value.end(); ++it) {
    const auto& v = it.value();
    if (v.is_number_unsigned()) {
      const auto n = v.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return Error{std::string(kPrefix) + kiv_zuverur::text::quoted(it.key()) + ": " + std::to_string(n) +
                     " is not a signed 64-bit integer"};
      }
      inputs.insert_or_assign(it.key(), static_cast<std::int64_t>(n));
    } else if (v.is_number_integer()) {
      inputs.insert_or_assign(it.key(), v.get<std::int64_t>());
    } else {
      return Error{std::string(kPrefix) + kiv_zuverur::text::quoted(it.key()) + ": expected a signed 64-bit integer, found " +
                   std::string(v.type_name())};
    }
  }
  return inputs;
}

}  // namespace kiv_zuverur_desktop
