#include "main/frame/inputs.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/named_call.hpp"
#include "engine/refusal.hpp"
#include "ijson.hpp"
#include "json.hpp"
#include "text.hpp"
#include "unicode.hpp"

namespace kiv_zuverur_desktop {

namespace {

// A value past the whole numbers every JSON reader reads alike.
std::string past_bound(std::string_view name, std::string_view written) {
  return kiv_zuverur::text::quoted(name) + ": " + kiv_zuverur::text::excerpt(written) +
         " is past ±9007199254740991 (2^53 − 1), the whole numbers every JSON reader reads alike";
}

using kiv_zuverur::Error;
using kiv_zuverur::Result;

constexpr std::string_view kPrefix = "inputs: ";
// The codes of the faults, as a job's request has them: a value that does
// not read, and a whole number past what every reader reads alike.
constexpr std::string_view kUnread = "J003";
constexpr std::string_view kPastBound = "J005";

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
      // A name given twice is refused where it stands: readers differ on
      // which of the two they keep, so the program written out would not be
      // the one a reader of the inputs sees.
      if (inputs.contains(*name)) {
        return kiv_zuverur::Error{kiv_zuverur::engine::refusal::tag(
            std::string(kPrefix) + kiv_zuverur::json::written_twice(*name) + " (at line " + line_of(name_at) +
                " column " + column_of(name_at) + ")",
            kUnread)};
      }
      auto value = integer(*name);
      if (!value) return std::move(value).error();
      inputs.emplace(*name, *value);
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

  // One member's value: a whole number within ±(2^53 − 1) however it is
  // written.
  Result<std::int64_t> integer(const std::string& name) {
    const std::string wanted = kiv_zuverur::text::quoted(name) + ": expected a whole number, found ";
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
    (void)fraction_or_exponent;
    // A whole number however written (3, 3.0, 3e0), judged on its text.
    const auto magnitude =
        kiv_zuverur::json::whole_literal(literal.substr(negative ? 1 : 0), kiv_zuverur::json::kMostExactWhole);
    if (!magnitude) {
      // Past the bound (9007199254740992, 1e19, 1e400) or no whole number (3.5).
      const double read = std::strtod(std::string(literal).c_str(), nullptr);
      if (!(std::fabs(read) <= static_cast<double>(kiv_zuverur::json::kMostExactWhole))) {
        return fault(past_bound(name, literal), start, kPastBound);
      }
      return fault(wanted + "the number " + std::string(literal), start);
    }
    at_ = i;
    const auto value = static_cast<std::int64_t>(*magnitude);
    return negative ? -value : value;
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

  Error fault(std::string_view what, std::size_t offset, std::string_view code = kUnread) const {
    return kiv_zuverur::engine::refusal::tag(
        std::string(kPrefix) + std::string(what) + " at line " + line_of(offset) + " column " + column_of(offset),
        code);
  }

  std::size_t line_start(std::size_t offset) const {
    std::size_t start = 0;
    for (std::size_t k = 0; k < offset && k < text_.size(); ++k) {
      if (text_[k] == '\n') start = k + 1;
    }
    return start;
  }

  std::string line_of(std::size_t offset) const {
    std::size_t line = 1;
    for (std::size_t k = 0; k < offset && k < text_.size(); ++k) line += text_[k] == '\n' ? 1 : 0;
    return std::to_string(line);
  }

  // The column of the character at `offset`, counted in characters from 1;
  // at the end of the text, the count of characters on its last line.
  std::string column_of(std::size_t offset) const {
    std::size_t column = offset < text_.size() ? 1 : 0;
    for (std::size_t k = line_start(offset); k < offset && k < text_.size(); ++k) {
      if (!kiv_zuverur::unicode::is_continuation(static_cast<unsigned char>(text_[k]))) ++column;
    }
    return std::to_string(column);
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
  if (!kiv_zuverur::ijson::valid_utf8(*text)) {
    return kiv_zuverur::engine::refusal::tag(std::string(kPrefix) + "the text is not UTF-8", kUnread);
  }
  return Reader(*text).object();
}

Result<Inputs> inputs_from(const nlohmann::ordered_json& value) {
  return kiv_zuverur::engine::named_call::whole_inputs(value);
}

}  // namespace kiv_zuverur_desktop
