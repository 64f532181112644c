/*
 * Formats numbers and text for SVG, appends line and text elements to a string the caller owns,
 * and turns a cell's label into a shape. The two element writers send their coordinates through
 * num, so equal values are written alike. cell_of takes the condition off first and judges kind
 * and width by what is left; kind_class then turns that kind into a class name.
 */
#include "engine/svg/pieces.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "text.hpp"
#include "unicode.hpp"

namespace kiv_zuverur::engine::svg {

namespace {

constexpr double kNarrowestCell = 28;  // a glyph's box, and the least a gate's is

// An empty text does not count as a number, so "X?" keeps its mark and a bare "M" stays a gate.
bool all_ascii_digits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The number form's attributes: name="value" with the value through `num`.
void number_attribute(std::string& out, std::string_view name, double value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += num(value);
  out += '"';
}

}  // namespace

std::string num(double x) {
  // The rounding is done here, halves away from zero; the fixed form of the
  // rounded value then only writes its two decimals.
  const double rounded = std::round(x * 100) / 100;
  std::string out = text::fixed(rounded, 2);
  // Zeros go only once a point is found, and the loop stops at that point: 99.999 becomes 100.00
  // and then "100", not "1".
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  // -0.001 rounds to negative zero, whose sign can survive into the text.
  if (out == "-0") return "0";
  return out;
}

std::string esc(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  // Working byte by byte keeps UTF-8 intact, since no byte of a multi-byte character equals one of
  // these four ASCII ones.
  for (const char c : in) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

void line(std::string& out, std::string_view klass, double x1, double y1, double x2, double y2) {
  out += "<line";
  number_attribute(out, "x1", x1);
  number_attribute(out, "y1", y1);
  number_attribute(out, "x2", x2);
  number_attribute(out, "y2", y2);
  out += " class=\"";
  // klass goes in unescaped, unlike a text's content, so it must hold plain class names.
  out += klass;
  out += "\" stroke=\"currentColor\"/>";
}

void text(std::string& out, std::string_view content, std::string_view klass, double x, double y) {
  out += "<text";
  number_attribute(out, "x", x);
  number_attribute(out, "y", y);
  out += " class=\"";
  out += klass;
  out += "\" fill=\"currentColor\" text-anchor=\"middle\" dominant-baseline=\"central\">";
  out += esc(content);
  out += "</text>";
}

Cell cell_of(std::string_view label) {
  Cell cell;
  std::string_view base = label;
  // The search runs from the end, so just the last mark can be a condition: "X?1?2" is "X?1" under
  // condition 2.
  const std::size_t mark = label.rfind('?');
  if (mark != std::string_view::npos && all_ascii_digits(label.substr(mark + 1))) {
    cell.condition = std::string(label.substr(mark + 1));
    base = label.substr(0, mark);
  }
  cell.text = std::string(base);
  cell.width = kNarrowestCell;
  if (base == "●") {
    cell.kind = CellKind::Control;
  } else if (base == "⊕") {
    cell.kind = CellKind::Target;
  } else if (base == "×") {
    cell.kind = CellKind::Swap;
  } else if (base.size() > 1 && base[0] == 'M' && all_ascii_digits(base.substr(1))) {
    cell.kind = CellKind::Measure;
  } else {
    cell.kind = base == "|0⟩" ? CellKind::Reset : CellKind::Gate;
    // One character gives 7.4 + 14 = 21.4 and is raised to 28; the eight of "Rzz(π/2)" give 73.2.
    cell.width = std::max(kNarrowestCell, 7.4 * static_cast<double>(unicode::characters(base)) + 14);
  }
  return cell;
}

std::string_view kind_class(CellKind kind) {
  switch (kind) {
    case CellKind::Control: return "qc-control";
    case CellKind::Target: return "qc-target";
    case CellKind::Swap: return "qc-swap";
    case CellKind::Measure: return "qc-measure";
    case CellKind::Reset: return "qc-reset";
    case CellKind::Gate: return "qc-gate";
  }
  internal_fault("a cell kind outside the six");
}

std::vector<std::string> texts(const json::Json* list) {
  std::vector<std::string> out;
  if (list == nullptr || !list->is_array()) return out;
  for (const json::Json& entry : *list) {
    // A skipped entry leaves no gap, so the strings after it move up.
    if (entry.is_string()) out.push_back(entry.get<std::string>());
  }
  return out;
}

}  // namespace kiv_zuverur::engine::svg
