/*
 * Draws a circuit layout as one SVG string. circuit reads the layout, then measures columns and
 * notes, because the root element states the size before anything is drawn. After that it appends
 * in paint order: style sheet, background, wires, operations column by column, notes. The helpers
 * share nothing but the string they append to, and both the measuring and the drawing pass get a
 * cell's shape from cell_of, so boxes fit their columns.
 */
#include "engine/svg/svg.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "engine/svg/layout.hpp"
#include "engine/svg/pieces.hpp"
#include "unicode.hpp"

namespace kiv_zuverur::engine::svg {

namespace {

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";

// Geometry, in SVG user units.
constexpr double kWireSpacing = 40;
// The height of qubit 0's wire; qubit 2 lies at 2 × 40 + 25 = 105.
constexpr double kFirstWire = 25;
constexpr double kNameX = 26;
constexpr double kWireStart = 40;
constexpr double kFirstColumn = 54;
// The 54 before the first column plus 14 after the last: one column of 40 ends its wires at 94 in
// a picture 108 wide.
constexpr double kCircuitMargin = 68;  // left of the first column and right of the last
// Decides the width only of a column without cells, as the narrowest cell already asks for 28 + 12
// = 40.
constexpr double kNarrowestColumn = 36;
constexpr double kCellPadding = 12;
// An estimate of one character's width, since the text is not measured; a changed note font size
// needs a new value here.
constexpr double kNoteCharacter = 6.6;
constexpr double kNoteMargin = 54;
constexpr double kNoteSpacing = 18;

// Each selector begins with .kq-circuit, because a style element in an SVG placed inline in a page
// applies to the whole page. Order matters too: .qc-note gets 9px together with .qc-sub and the
// later rule of equal weight raises it to 11px. The sheet is written unescaped, so it must stay
// free of < and &.
constexpr std::string_view kStyle =
    ".kq-circuit{font-family:ui-sans-serif,system-ui,-apple-system,'Segoe UI',sans-serif}"
    ".kq-circuit .qc-bg{fill:var(--jp-layout-color0,#fff)}"
    ".kq-circuit .qc-wire{stroke:currentColor;stroke-opacity:.45;stroke-width:1.5}"
    ".kq-circuit .qc-name{fill:currentColor;fill-opacity:.7;font-size:11px}"
    ".kq-circuit .qc-join{stroke:currentColor;stroke-opacity:.8;stroke-width:1.5}"
    ".kq-circuit .qc-box{fill:var(--jp-layout-color0,#fff);stroke:currentColor;stroke-width:1.3}"
    ".kq-circuit .qc-cond .qc-box{stroke-dasharray:3 2}"
    ".kq-circuit .qc-label{fill:currentColor;font-size:12px}"
    ".kq-circuit .qc-sub,.kq-circuit .qc-note{fill:currentColor;fill-opacity:.65;font-size:9px}"
    ".kq-circuit .qc-note{font-size:11px}"
    ".kq-circuit .qc-dot{fill:currentColor}"
    ".kq-circuit .qc-ring{fill:var(--jp-layout-color0,#fff);stroke:currentColor;stroke-width:1.5}"
    ".kq-circuit .qc-stroke{stroke:currentColor;stroke-width:1.5}"
    ".kq-circuit .qc-meter{fill:none;stroke:currentColor;stroke-width:1.4}"
    ".kq-circuit .qc-item:hover .qc-box,.kq-circuit .qc-item:hover .qc-ring{stroke-width:2.2}";

// Who made a change, as the editor marks it; the style sheet carries their
// colours so that one sheet serves the editor's pictures too.
struct Author {
  std::string_view key;
  std::string_view colour;
};
constexpr Author kAuthors[] = {
    {"person", "#d4a574"},
    {"assistant", "#7aa0ff"},
    {"agent", "#10b981"},
    {"engine", "#9aa0a6"},
    {"origin", "#5a5f66"},
    {"assistant_then_person", "#d4a574"},
    {"agent_then_person", "#d4a574"},
};

// The unfilled outline every box, ring and arc carries after its class.
constexpr std::string_view kOutline = R"( fill="none" stroke="currentColor")";

std::string style_sheet() {
  std::string out = "<style>";
  out += kStyle;
  for (const Author& a : kAuthors) {
    const std::string key(a.key);
    const std::string colour(a.colour);
    // The combined authors share the person's colour, so the dashes are what tells them apart from
    // a plain "person".
    const bool then_person = a.key.ends_with("_then_person");
    out += ".kq-circuit .qc-by-" + key + " .qc-box,.kq-circuit .qc-by-" + key + " .qc-ring{stroke:" + colour +
           ";stroke-width:2.2" + (then_person ? ";stroke-dasharray:3 2" : "") + "}";
    out += ".kq-circuit .qc-key-" + key + "{fill:" + colour + "}";
  }
  out += "</style>";
  return out;
}

std::string plural(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

double wire_y(std::uint64_t qubit) { return kWireSpacing * static_cast<double>(qubit) + kFirstWire; }

double column_width(const std::vector<LaidItem>& column) {
  double width = kNarrowestColumn;
  for (const LaidItem& item : column) {
    // The label is read into a shape here just for its width; item_group reads it again to draw
    // it.
    for (const LaidCell& cell : item.cells) width = std::max(width, cell_of(cell.label).width + kCellPadding);
  }
  return width;
}

std::vector<std::string> notes_of(const Laid& laid) {
  std::vector<std::string> notes;
  // The number is the legend position counted from 1, the same number a cell carries after its
  // "?". The text is still unescaped, so that its length can be counted in visible characters.
  for (std::size_t i = 0; i < laid.legend.size(); ++i) notes.push_back("?" + std::to_string(i + 1) + "  " + laid.legend[i]);
  if (laid.cut()) {
    notes.push_back("the first " + std::to_string(kMostColumnsDrawn) + " of " + std::to_string(laid.column_count) +
                    " columns are drawn");
  }
  return notes;
}

void box(std::string& out, double x, double y, double width, double height, double radius) {
  out += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(width) + "\" height=\"" + num(height) +
         "\" rx=\"" + num(radius) + "\" class=\"qc-box\"";
  // These attributes rank below any style rule. With the sheet applied, .qc-box has the
  // background's fill and hides the wire behind it; without it, the box is an empty outline
  // instead of SVG's default black.
  out += kOutline;
  out += "/>";
}

void circle(std::string& out, double cx, double cy, int radius, std::string_view rest) {
  out += "<circle cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"" + std::to_string(radius) + "\"";
  // Written as given, so it must start with a space and hold complete attributes.
  out += rest;
  out += "/>";
}

// The shapes of one cell at column centre cx.
void cell_shapes(std::string& out, const Cell& cell, double cx, double y) {
  switch (cell.kind) {
    case CellKind::Control:
      circle(out, cx, y, 5, R"( class="qc-dot" fill="currentColor")");
      break;
    case CellKind::Target:
      // The ring comes before its cross because the sheet fills it and would otherwise cover the
      // strokes.
      circle(out, cx, y, 10, std::string(R"( class="qc-ring")") + std::string(kOutline));
      line(out, "qc-stroke", cx - 10, y, cx + 10, y);
      line(out, "qc-stroke", cx, y - 10, cx, y + 10);
      break;
    case CellKind::Swap:
      line(out, "qc-stroke", cx - 6, y - 6, cx + 6, y + 6);
      line(out, "qc-stroke", cx - 6, y + 6, cx + 6, y - 6);
      break;
    case CellKind::Measure:
      box(out, cx - 14, y - 12, 28, 24, 4);
      // The arc runs left to right with the sweep flag set, which bends it upwards as y grows
      // downwards. At cx 74 and y 65 it goes from (66, 70) to (82, 70).
      out += "<path d=\"M " + num(cx - 8) + " " + num(y + 5) + " A 9 9 0 0 1 " + num(cx + 8) + " " + num(y + 5) +
             "\" class=\"qc-meter\"";
      out += kOutline;
      out += "/>";
      line(out, "qc-meter", cx, y + 5, cx + 6, y - 5);
      // Dropping the first byte leaves the digits: cell_of gives this kind only to an "M" followed
      // by digits, so "M12" shows 12.
      text(out, std::string_view(cell.text).substr(1), "qc-sub", cx + 13, y + 15);
      break;
    case CellKind::Reset:
    case CellKind::Gate:
      box(out, cx - cell.width / 2, y - 13, cell.width, 26, 5);
      text(out, cell.text, "qc-label", cx, y);
      break;
  }
}

void item_group(std::string& out, const LaidItem& item, double cx) {
  out += "<g class=\"qc-item\"";
  // Without an operation index the attribute is left out altogether, not written empty.
  if (item.op) out += " data-op=\"" + std::to_string(*item.op) + "\"";
  out += "><title>";
  std::string title;
  for (const LaidCell& cell : item.cells) {
    if (!title.empty()) title += ", ";
    title += cell.label + " on q" + std::to_string(cell.qubit);
  }
  // Escaped once, after joining, since the labels are added raw.
  out += esc(title);
  out += "</title>";
  // Two cells are needed for a line to have a length, and the check also keeps minmax_element from
  // returning an end iterator that is then dereferenced. The cells may come in any qubit order.
  if (item.joined && item.cells.size() >= 2) {
    const auto [lo, hi] = std::minmax_element(item.cells.begin(), item.cells.end(),
                                              [](const LaidCell& a, const LaidCell& b) { return a.qubit < b.qubit; });
    // Drawn before the cells so that their filled shapes lie over the line.
    line(out, "qc-join", cx, wire_y(lo->qubit), cx, wire_y(hi->qubit));
  }
  for (const LaidCell& laid_cell : item.cells) {
    const Cell cell = cell_of(laid_cell.label);
    const double y = wire_y(laid_cell.qubit);
    out += "<g class=\"";
    out += kind_class(cell.kind);
    if (cell.condition) out += " qc-cond";
    out += "\">";
    cell_shapes(out, cell, cx, y);
    // Just right of the cell's box and above the wire: a cell 28 wide at (74, 105) has its number
    // at (90, 90).
    if (cell.condition) text(out, *cell.condition, "qc-sub", cx + cell.width / 2 + 2, y - 15);
    out += "</g>";
  }
  out += "</g>";
}

}  // namespace

std::string circuit(const json::Json& layout, std::uint32_t qubits) {
  const Laid laid = read_layout(layout);
  std::vector<double> widths;
  widths.reserve(laid.columns.size());
  double columns_width = 0;
  for (const auto& column : laid.columns) {
    widths.push_back(column_width(column));
    columns_width += widths.back();
  }
  const std::vector<std::string> notes = notes_of(laid);
  std::size_t longest_note = 0;
  for (const std::string& note : notes) longest_note = std::max(longest_note, unicode::characters(note));
  const double wire_end = kFirstColumn + columns_width;
  // The wider of circuit and notes wins, so a long condition is not cut off beside a short
  // circuit.
  const double width =
      std::max(kCircuitMargin + columns_width, kNoteCharacter * static_cast<double>(longest_note) + kNoteMargin);
  const double below_wires = kWireSpacing * static_cast<double>(qubits);
  // Three qubits and two notes give 120 + 10 + 36 = 166.
  const double height = below_wires + 10 + kNoteSpacing * static_cast<double>(notes.size());

  // The label counts the whole circuit, including columns that are not drawn.
  std::string out = "<svg xmlns=\"" + std::string(kSvgNamespace) + "\" width=\"" + num(width) + "\" height=\"" +
                    num(height) + "\" viewBox=\"0 0 " + num(width) + " " + num(height) +
                    "\" class=\"qc kq-circuit\" role=\"img\" aria-label=\"The circuit: " + plural(qubits, "qubit") +
                    ", " + plural(laid.item_count, "operation") + " in " + plural(laid.column_count, "column") + "\">";
  out += style_sheet();
  out += "<rect class=\"qc-bg\" fill=\"none\" x=\"0\" y=\"0\" width=\"" + num(width) + "\" height=\"" + num(height) +
         "\"/>";
  // Wires precede the operations because SVG paints in document order; written later, they would
  // run across the boxes.
  for (std::uint32_t k = 0; k < qubits; ++k) {
    const std::string q = std::to_string(k);
    const double y = wire_y(k);
    out += "<text x=\"" + num(kNameX) + "\" y=\"" + num(y) +
           "\" class=\"qc-name\" fill=\"currentColor\" text-anchor=\"middle\" dominant-baseline=\"central\" data-q=\"" +
           q + "\">q" + q + "</text>";
    out += "<line x1=\"" + num(kWireStart) + "\" y1=\"" + num(y) + "\" x2=\"" + num(wire_end) + "\" y2=\"" + num(y) +
           "\" class=\"qc-wire\" stroke=\"currentColor\" data-q=\"" + q + "\"/>";
  }
  double left = kFirstColumn;
  for (std::size_t c = 0; c < laid.columns.size(); ++c) {
    // Columns touch, each starting where the last one ended, and cells sit on the column's centre
    // whatever their own width.
    const double cx = left + widths[c] / 2;
    for (const LaidItem& item : laid.columns[c]) item_group(out, item, cx);
    left += widths[c];
  }
  for (std::size_t i = 0; i < notes.size(); ++i) {
    // Notes start at the wires' left end, having no text-anchor, and are escaped only here, after
    // their length was counted.
    out += "<text x=\"" + num(kWireStart) + "\" y=\"" + num(below_wires + 17 + kNoteSpacing * static_cast<double>(i)) +
           "\" class=\"qc-note\" fill=\"currentColor\" dominant-baseline=\"central\">" + esc(notes[i]) + "</text>";
  }
  out += "</svg>";
  return out;
}

}  // namespace kiv_zuverur::engine::svg
