#include "qasm/diag.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "text.hpp"

namespace kiv_zuverur::qasm::diag {

std::string_view outcome_word(Outcome outcome) {
  switch (outcome) {
    case Outcome::Refused: return "refused";
    case Outcome::Lowered: return "lowered";
    case Outcome::Carried: return "carried";
    case Outcome::Preserved: return "preserved";
    case Outcome::Warned: return "warned";
  }
  return "refused";
}

const CodeRow* find_code(std::string_view code) {
  for (const CodeRow& row : q_codes()) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

std::string_view outcome_of(std::string_view code) {
  const CodeRow* row = find_code(code);
  return row ? outcome_word(row->outcome) : "refused";
}

Diagnostic::Diagnostic(std::string message, std::string_view code, std::optional<Location> location)
    : message_(kiv_zuverur::text::excerpt_words(std::move(message))), code_(code), location_(location) {}

std::string Diagnostic::to_string() const {
  std::string out;
  if (location_) {
    out = "line " + std::to_string(location_->line) + ": ";
  }
  out += message_;
  out += " [";
  out += code_;
  out += ']';
  return out;
}

Error Diagnostic::to_error() const { return Error{to_string(), {code_}}; }

nlohmann::ordered_json Diagnostic::to_json() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["code"] = code_;
  j["outcome"] = outcome_of(code_);
  j["message"] = message_;
  if (location_) {
    j["line"] = location_->line;
    j["column"] = location_->column;
    j["length"] = location_->length;
  }
  return j;
}

bool contains(const std::vector<Diagnostic>& list, const Diagnostic& d) {
  return std::find(list.begin(), list.end(), d) != list.end();
}

}  // namespace kiv_zuverur::qasm::diag
