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

namespace {

// Messages quote the program's names, numbers and texts, most of them as
// single words. A word longer than an excerpt's own longest form is cut to an
// excerpt, quotes and punctuation around it kept, so that a huge name in the
// program never makes a huge message.
constexpr std::size_t kLongestWord = kiv_zuverur::text::kMostQuotedCharacters + 40;

bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

std::size_t characters_in(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string bounded_words(std::string message) {
  if (message.size() <= kLongestWord) return message;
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
      out += kiv_zuverur::text::excerpt(core);
      out.append(word.substr(lead + core.size()));
    } else {
      out.append(word);
    }
    while (end < all.size() && is_blank(all[end])) out.push_back(all[end++]);
    at = end;
  }
  return out;
}

}  // namespace

Diagnostic::Diagnostic(std::string message, std::string_view code, std::optional<Location> location)
    : message_(bounded_words(std::move(message))), code_(code), location_(location) {}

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
