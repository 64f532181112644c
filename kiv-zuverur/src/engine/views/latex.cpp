/*
 * Turns a circuit layout into the text of one TikZ picture. `circuit` has the SVG code read the
 * JSON, then appends to one string: the wires with their names, each column's joins and cells, and
 * below them the legend and footnote. TikZ paints later commands over earlier ones, so this order
 * lets white-filled gates hide the wires and joins behind them. The helpers share no state beyond
 * that string.
 */
#include "engine/views/latex.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/svg/layout.hpp"
#include "engine/svg/pieces.hpp"
#include "unicode.hpp"

namespace kiv_zuverur::engine::latex {

namespace {

using svg::num;

// Coordinates in centimetres.
constexpr double kWireSpacing = 0.8;
constexpr double kColumnSpacing = 1.1;
constexpr double kLegendSpacing = 0.45;

constexpr std::string_view kComment = "% The circuit, drawn by kiv-quantum; it needs \\usepackage{tikz}.\n";
constexpr std::string_view kBegin =
    "\\begin{tikzpicture}[x=1cm, y=1cm, every node/.style={font=\\small}, gate/.style={draw, fill=white, "
    "minimum height=0.55cm, minimum width=0.55cm, inner sep=2pt}]\n";
constexpr std::string_view kEnd = "\\end{tikzpicture}\n";

double wire_y(std::uint64_t qubit) { return -kWireSpacing * static_cast<double>(qubit); }

std::string point(double x, double y) { return "(" + num(x) + "," + num(y) + ")"; }

// The text as an unsigned number of at most `limit`: an optional "+" and one
// or more decimal digits.
bool reads_as_unsigned(std::string_view text, std::uint64_t limit) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return false;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so `value` cannot overflow. With the limit 4294967295 and `value`
    // 429496729, the digit 5 passes because 4294967290 / 10 is 429496729, while 6 gives 429496728
    // and is refused. `limit` must be at least 9, or the subtraction wraps.
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

// Searching resumes after each hit in the source text, so inserted text is not searched again: a
// comma can become one that has a space command after it. `from` must not be empty, or `at` would
// stop moving.
std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, at)) {
    out.append(text.substr(at, hit - at));
    out.append(to);
    at = hit + from.size();
  }
  out.append(text.substr(at));
  return out;
}

// A label split at its last "?" when what follows reads as a legend number.
struct Label {
  // Both views point into the text given to `split_label`, which must outlive them.
  std::string_view base;
  std::optional<std::string_view> condition;
};

Label split_label(std::string_view label) {
  const std::size_t mark = label.rfind('?');
  // `X?` has no digits and a number past 64 bits does not fit, so such labels stay whole and show
  // their `?` as part of the name.
  if (mark != std::string_view::npos &&
      reads_as_unsigned(label.substr(mark + 1), std::numeric_limits<std::uint64_t>::max())) {
    return Label{label.substr(0, mark), label.substr(mark + 1)};
  }
  return Label{label, std::nullopt};
}

std::string name_tex(std::string_view name) {
  if (name == "√X†") return "\\sqrt{X}^\\dagger";
  if (name == "iSWAP") return "i\\mathrm{SWAP}";
  if (name == "S†") return "S^\\dagger";
  if (name == "T†") return "T^\\dagger";
  if (name == "√X") return "\\sqrt{X}";
  if (name.starts_with('R') && unicode::characters(name) >= 2) return "R_{" + std::string(name.substr(1)) + "}";
  return std::string(name);
}

// A gate's name in math mode, its arguments with π and roomier commas.
std::string gate_tex(std::string_view base) {
  const std::size_t open = base.find('(');
  if (open == std::string_view::npos) return name_tex(base);
  std::string_view arguments = base.substr(open + 1);
  while (arguments.ends_with(')')) arguments.remove_suffix(1);
  // `U(π,0,π)` arrives here with the arguments `π,0,π`; their closing bracket, stripped above, is
  // put back.
  return name_tex(base.substr(0, open)) + "(" + replaced(replaced(arguments, "π", "\\pi"), ",", ",\\,") + ")";
}

void cell_lines(std::string& out, const svg::LaidCell& cell, double x) {
  const Label label = split_label(cell.label);
  const std::string pos = point(x, wire_y(cell.qubit));
  const std::string style = label.condition ? ", dashed" : "";
  const std::string sup = label.condition ? "^{?" + std::string(*label.condition) + "}" : "";
  const std::string_view base = label.base;
  // In TikZ `+` measures from the last plain point without moving it, so both ends of a stroke are
  // offsets from the cell's centre.
  if (base == "×") {
    out += "  \\draw " + pos + " +(-4pt,-4pt) -- +(4pt,4pt) " + pos + " +(-4pt,4pt) -- +(4pt,-4pt);\n";
  } else if (base == "●") {
    out += "  \\fill " + pos + " circle (2.5pt);\n";
  } else if (base == "⊕") {
    // The white disc has to come before the plus, which it would otherwise cover. A condition only
    // dashes its outline.
    out += "  \\draw[fill=white" + style + "] " + pos + " circle (6pt);\n";
    out += "  \\draw " + pos + " +(-6pt,0) -- +(6pt,0) " + pos + " +(0,-6pt) -- +(0,6pt);\n";
  } else if (base == "|0⟩") {
    out += "  \\node[gate" + style + "] at " + pos + " {$\\lvert 0\\rangle" + sup + "$};\n";
  } else if (base.starts_with('M') && reads_as_unsigned(base.substr(1), std::numeric_limits<std::uint32_t>::max())) {
    out += "  \\node[gate" + style + "] at " + pos + " {$M_{" + std::string(base.substr(1)) + "}" + sup + "$};\n";
  } else {
    out += "  \\node[gate" + style + "] at " + pos + " {$" + gate_tex(base) + sup + "$};\n";
  }
}

void item_lines(std::string& out, const svg::LaidItem& item, double x) {
  if (item.joined && item.cells.size() >= 2) {
    // Cells may come in any order, so the join runs from the lowest to the highest qubit, crossing
    // the wires between them.
    const auto [lo, hi] = std::minmax_element(item.cells.begin(), item.cells.end(),
                                              [](const auto& a, const auto& b) { return a.qubit < b.qubit; });
    out += "  \\draw " + point(x, wire_y(lo->qubit)) + " -- " + point(x, wire_y(hi->qubit)) + ";\n";
  }
  for (const svg::LaidCell& cell : item.cells) cell_lines(out, cell, x);
}

}  // namespace

std::string circuit(const json::Json& layout, std::uint32_t qubits) {
  const svg::Laid laid = svg::read_layout(layout);
  std::string out(kComment);
  out += kBegin;
  // Wires run one spacing past the last drawn column: a single column at 1.1 gives 2.2.
  const double wire_end = kColumnSpacing * static_cast<double>(laid.columns.size() + 1);
  for (std::uint32_t k = 0; k < qubits; ++k) {
    const std::string y = num(wire_y(k));
    out += "  \\draw (0," + y + ") -- (" + num(wire_end) + "," + y + ");\n";
    out += "  \\node[left] at (0," + y + ") {$q_{" + std::to_string(k) + "}$};\n";
  }
  for (std::size_t c = 0; c < laid.columns.size(); ++c) {
    const double x = kColumnSpacing * static_cast<double>(c + 1);
    for (const svg::LaidItem& item : laid.columns[c]) item_lines(out, item, x);
  }
  // The legend's lines, then the footnote, each 0.45 below the one before.
  const double first_line = qubits == 0 ? -kWireSpacing : wire_y(qubits - 1) - kWireSpacing;
  // With one qubit the lines sit at -0.8, -1.25, -1.7 and so on. Without qubits they start at -0.8
  // too, as `qubits - 1` would wrap around.
  const auto line_y = [first_line](std::size_t i) { return num(first_line - kLegendSpacing * static_cast<double>(i)); };
  for (std::size_t i = 0; i < laid.legend.size(); ++i) {
    out += "  \\node[right] at (0," + line_y(i) + ") {\\footnotesize $?" + std::to_string(i + 1) +
           "$: " + replaced(laid.legend[i], "≠", "$\\neq$") + "};\n";
  }
  // The legend's size is the next free slot; with no legend the footnote takes the first line.
  if (laid.cut()) {
    out += "  \\node[right] at (0," + line_y(laid.legend.size()) + ") {\\footnotesize the first " +
           std::to_string(svg::kMostColumnsDrawn) + " of " + std::to_string(laid.column_count) + " columns};\n";
  }
  out += kEnd;
  return out;
}

}  // namespace kiv_zuverur::engine::latex
