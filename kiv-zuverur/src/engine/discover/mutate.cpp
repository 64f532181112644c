#include "engine/discover/mutate.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "engine/editor/lex.hpp"
#include "unicode.hpp"

namespace kiv_zuverur::engine::discover {

namespace {

using editor::lex::trim_white_space;

// The gate names a statement of one, two or three operands may take instead.
constexpr std::array<std::string_view, 11> kOneOperand = {"h", "x",   "y",  "z",    "s", "sdg",
                                                          "t", "tdg", "sx", "sxdg", "id"};
constexpr std::array<std::string_view, 5> kTwoOperands = {"cx", "cy", "cz", "ch", "swap"};
constexpr std::array<std::string_view, 3> kThreeOperands = {"ccx", "ccz", "cswap"};

// Lines whose first word declares or steers, never edited.
constexpr std::array<std::string_view, 14> kFixedLeads = {"OPENQASM", "include", "qubit", "bit",   "qreg",
                                                          "creg",     "gate",    "input", "const", "reset",
                                                          "barrier",  "for",     "if",    "else"};

// The character at `pos`, a byte that is not UTF-8 counting as one
// character that is neither white space nor a letter.
unicode::Decoded char_at(std::string_view text, std::size_t pos) {
  return unicode::decode(text, pos).value_or(unicode::Decoded{0xFFFD, 1});
}

bool is_word_char(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  return unicode::is_alphanumeric(c);
}

// The lines of a text: a line feed, or a carriage return and a line feed,
// ends a line; a final line feed starts no empty last line.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.emplace_back(line);
    start = end + 1;
  }
  return out;
}

// A statement taken apart: its indent, first word, the rest after the first
// white space, and the operands of the rest.
struct Statement {
  std::string indent;
  std::string word;
  std::string rest;
  std::vector<std::string> operands;
};

Statement statement_of(std::string_view line) {
  const std::string_view t = trim_white_space(line);
  Statement out;
  out.indent = std::string(line.substr(0, static_cast<std::size_t>(t.data() - line.data())));
  std::size_t pos = 0;
  while (pos < t.size()) {
    const unicode::Decoded c = char_at(t, pos);
    if (unicode::is_white_space(c.c)) {
      out.word = std::string(t.substr(0, pos));
      out.rest = std::string(t.substr(pos + c.length));
      break;
    }
    pos += c.length;
  }
  if (pos >= t.size()) out.word = std::string(t);
  std::string_view body = out.rest;
  while (!body.empty() && body.back() == ';') body.remove_suffix(1);
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = body.find(',', from);
    out.operands.emplace_back(
        trim_white_space(body.substr(from, comma == std::string_view::npos ? body.npos : comma - from)));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return out;
}

std::string joined_operands(const std::vector<std::string>& operands) {
  std::string out;
  for (std::size_t k = 0; k < operands.size(); ++k) {
    if (k > 0) out += ", ";
    out += operands[k];
  }
  return out;
}

std::span<const std::string_view> rename_table(std::size_t operands) {
  switch (operands) {
    case 1:
      return kOneOperand;
    case 2:
      return kTwoOperands;
    case 3:
      return kThreeOperands;
    default:
      return {};
  }
}

// The names a rename may pick: the table's row without the word itself and,
// under a gate list of at least one name, without the names it does not
// write exactly so.
std::vector<std::string_view> rename_candidates(const Statement& s,
                                                const std::optional<std::vector<std::string>>& gates) {
  std::vector<std::string_view> out;
  if (s.word.find('(') != std::string::npos) return out;
  for (const std::string_view name : rename_table(s.operands.size())) {
    if (name == s.word) continue;
    if (gates && !gates->empty() && std::find(gates->begin(), gates->end(), name) == gates->end()) continue;
    out.push_back(name);
  }
  return out;
}

}  // namespace

bool is_mutable(std::string_view line) {
  const std::string_view t = trim_white_space(line);
  if (t.empty()) return false;
  std::size_t lead = 0;
  while (lead < t.size()) {
    const unicode::Decoded c = char_at(t, lead);
    if (!is_word_char(c.c)) break;
    lead += c.length;
  }
  if (t.back() != ';') return false;
  if (t.find("measure") != std::string_view::npos || t.find('=') != std::string_view::npos) return false;
  return std::find(kFixedLeads.begin(), kFixedLeads.end(), t.substr(0, lead)) == kFixedLeads.end();
}

std::string mutate(std::string_view text, splitmix::SplitMix64& generator,
                   const std::optional<std::vector<std::string>>& gates) {
  std::vector<std::string> lines = lines_of(text);
  std::vector<std::size_t> editable;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (is_mutable(lines[k])) editable.push_back(k);
  }
  if (editable.empty()) return std::string(text);
  const std::size_t i = editable[generator.next() % editable.size()];
  const Statement s = statement_of(lines[i]);
  switch (generator.next() % 6) {
    case 0:
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    case 1:
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, lines[i]);
      break;
    case 2:
      if (std::find(editable.begin(), editable.end(), i + 1) != editable.end()) std::swap(lines[i], lines[i + 1]);
      break;
    case 3: {
      const std::vector<std::string_view> names = rename_candidates(s, gates);
      if (!names.empty()) lines[i] = s.indent + std::string(names[generator.next() % names.size()]) + " " + s.rest;
      break;
    }
    case 4: {
      std::vector<std::string> operands = s.operands;
      std::string& operand = operands[generator.next() % operands.size()];
      const std::size_t open = operand.find('[');
      const std::size_t close = operand.rfind(']');
      if (open != std::string::npos && close != std::string::npos && close > open) {
        const std::string sign = (generator.next() & 1) == 1 ? "- 1" : "+ 1";
        operand = operand.substr(0, open) + "[" + operand.substr(open + 1, close - open - 1) + " " + sign + "]";
        lines[i] = s.indent + s.word + " " + joined_operands(operands) + ";";
      }
      break;
    }
    default:
      if (s.operands.size() == 2) lines[i] = s.indent + s.word + " " + s.operands[1] + ", " + s.operands[0] + ";";
      break;
  }
  std::string out;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) out += '\n';
    out += lines[k];
  }
  if (!text.empty() && text.back() == '\n') out += '\n';
  return out;
}

}  // namespace kiv_zuverur::engine::discover
