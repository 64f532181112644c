#include "engine/draw/text.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "engine/draw/layout.hpp"
#include "qasm/program.hpp"
#include "unicode.hpp"

namespace kiv_zuverur::engine::draw {

namespace {

constexpr std::string_view kTextWire = "─";    // U+2500
constexpr std::string_view kTextCross = "┼";   // U+253C
constexpr std::string_view kTextStroke = "│";  // U+2502

std::string repeat_text(std::string_view s, std::size_t times) {
  std::string out;
  out.reserve(s.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += s;
  return out;
}

struct ColumnText {
  std::size_t inner = 1;           // c: the widest label, at least 1
  std::vector<std::string> cells;  // per qubit, c + 2 characters each
  std::vector<bool> links;         // per qubit: a stroke down to the next wire
  std::size_t width() const { return inner + 2; }
};

ColumnText column_text(const Column& column, std::uint32_t qubits) {
  std::vector<std::optional<std::string>> labels(qubits);
  std::vector<bool> crossing(qubits, false);
  ColumnText out;
  out.links.assign(qubits, false);
  for (const Item& item : column) {
    for (const auto& [qubit, label] : item.cells) labels[qubit] = label;
    if (!item.joined || item.cells.empty()) continue;
    std::uint32_t lo = item.cells.front().first;
    std::uint32_t hi = lo;
    for (const auto& cell : item.cells) {
      lo = std::min(lo, cell.first);
      hi = std::max(hi, cell.first);
    }
    for (std::uint32_t q = lo + 1; q < hi; ++q) crossing[q] = !labels[q].has_value();
    for (std::uint32_t q = lo; q < hi; ++q) out.links[q] = true;
  }
  std::size_t widest = 0;
  for (const auto& label : labels) {
    if (label) widest = std::max(widest, unicode::characters(*label));
  }
  out.inner = std::max<std::size_t>(widest, 1);
  out.cells.reserve(qubits);
  for (std::uint32_t q = 0; q < qubits; ++q) {
    const std::string_view shown = labels[q] ? std::string_view(*labels[q]) : crossing[q] ? kTextCross : kTextWire;
    const std::size_t spare = out.inner - unicode::characters(shown);
    const std::size_t left = spare / 2;
    std::string cell(kTextWire);
    cell += repeat_text(kTextWire, left);
    cell += shown;
    cell += repeat_text(kTextWire, spare - left);
    cell += kTextWire;
    out.cells.push_back(std::move(cell));
  }
  return out;
}

// Whole columns per block: each block takes its first column whatever its
// width, then more while the sum stays within `room`.
std::vector<std::pair<std::size_t, std::size_t>> text_blocks(const std::vector<ColumnText>& columns, std::size_t room) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  if (columns.empty()) return {{0, 0}};
  for (std::size_t begin = 0; begin < columns.size();) {
    std::size_t used = columns[begin].width();
    std::size_t end = begin + 1;
    while (end < columns.size() && used + columns[end].width() <= room) used += columns[end++].width();
    out.emplace_back(begin, end);
    begin = end;
  }
  return out;
}

}  // namespace

std::string text(const qasm::Program& program, std::uint32_t width) {
  const std::uint32_t n = program.qubit_count;
  if (n == 0) return "(no qubits)\n";
  const std::size_t label_width = 1 + std::to_string(n - 1).size();
  const std::size_t wide = std::max(width, kNarrowestText);
  std::size_t room = wide >= label_width + 4 ? wide - label_width - 4 : 0;
  if (room <= 8) room = 8;

  const Columns laid = columns(program);
  std::vector<ColumnText> texts;
  texts.reserve(laid.columns.size());
  for (const Column& column : laid.columns) texts.push_back(column_text(column, n));

  std::string out;
  bool first_block = true;
  for (const auto& [begin, end] : text_blocks(texts, room)) {
    if (!first_block) out += '\n';
    first_block = false;
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::string label = "q" + std::to_string(k);
      out += std::string(label_width - label.size(), ' ') + label + ": ";
      out += kTextWire;
      for (std::size_t c = begin; c < end; ++c) out += texts[c].cells[k];
      out += kTextWire;
      out += '\n';
      if (k + 1 == n) continue;
      std::string links(label_width + 3, ' ');
      for (std::size_t c = begin; c < end; ++c) {
        const ColumnText& column = texts[c];
        const std::size_t at = (column.inner - 1) / 2 + 1;
        for (std::size_t i = 0; i < column.width(); ++i) {
          if (column.links[k] && i == at) {
            links += kTextStroke;
          } else {
            links += ' ';
          }
        }
      }
      const std::size_t last = links.find_last_not_of(' ');
      links.resize(last == std::string::npos ? 0 : last + 1);
      out += links;
      out += '\n';
    }
  }
  for (std::size_t i = 0; i < laid.legend.size(); ++i) {
    out += "?" + std::to_string(i + 1) + "  " + laid.legend[i] + "\n";
  }
  return out;
}

}  // namespace kiv_zuverur::engine::draw
