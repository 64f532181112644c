// Diagnostics of the reader: a message, a four-character Q code and, when
// known, the place in the source text. Every failure and every note of the
// reader is one of these.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::qasm::diag {

// Line and column count from 1; column and length count characters.
struct Location {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  std::uint32_t length = 1;
  bool operator==(const Location&) const = default;
};

enum class Outcome : std::uint8_t { Refused = 0, Lowered = 1, Carried = 2, Preserved = 3, Warned = 4 };

// "refused", "lowered", "carried", "preserved" or "warned".
std::string_view outcome_word(Outcome outcome);

struct CodeRow {
  std::string_view code;
  Outcome outcome;
  std::string_view explanation;
};

// The fixed table of every Q code, ascending by code.
std::span<const CodeRow> q_codes();

// The row of a code, or null when the table has none.
const CodeRow* find_code(std::string_view code);

// The outcome word of a code; a code the table lacks reads as "refused".
std::string_view outcome_of(std::string_view code);

class Diagnostic {
 public:
  Diagnostic(std::string message, std::string_view code, std::optional<Location> location = std::nullopt);

  const std::string& message() const { return message_; }
  const std::string& code() const { return code_; }
  const std::optional<Location>& location() const { return location_; }

  // "line {}: {} [{}]" when located, else "{} [{}]".
  std::string to_string() const;
  // The Error of this diagnostic: to_string()'s text, carrying its code.
  Error to_error() const;
  // Members code, outcome, message and, when located, line, column, length.
  nlohmann::ordered_json to_json() const;

  bool operator==(const Diagnostic&) const = default;

 private:
  std::string message_;
  std::string code_;
  std::optional<Location> location_;
};

// Whether the list holds a diagnostic equal to `d`.
bool contains(const std::vector<Diagnostic>& list, const Diagnostic& d);

// The value of a step of reading, or the one diagnostic that refused it.
template <class T>
using Result = kiv_zuverur::Result<T, Diagnostic>;

}  // namespace kiv_zuverur::qasm::diag
