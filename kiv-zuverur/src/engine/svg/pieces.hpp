// The small text pieces every circuit picture is written with: numbers with
// at most two decimals, text escaped for SVG, the line and text elements,
// one layout cell read into a drawable shape, and the texts of an optional
// JSON list. None of them keeps state or fails on its input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.hpp"

namespace kiv_zuverur::engine::svg {

enum class CellKind : std::uint8_t { Control, Target, Swap, Measure, Reset, Gate };

// One cell text read as a shape: "X?12" is a gate "X" under condition 12.
struct Cell {
  CellKind kind = CellKind::Gate;
  std::string text;                      // without the condition mark
  std::optional<std::string> condition;  // the legend number, in digits
  double width = 0;                      // of the cell's box, in drawing units
  bool operator==(const Cell&) const = default;
};

// x rounded to two decimals (halves away from zero) without trailing zeros
// or point; never "-0": 1.1 → "1.1", 25 → "25", 0.125 → "0.13".
std::string num(double x);

// The text with ", &, < and > written as entities; the apostrophe stays.
std::string esc(std::string_view text);

// Appends <line x1 y1 x2 y2 class stroke="currentColor"/>.
void line(std::string& out, std::string_view klass, double x1, double y1, double x2, double y2);

// Appends a centred <text> element holding `content`, escaped.
void text(std::string& out, std::string_view content, std::string_view klass, double x, double y);

// The shape of one cell text: its condition taken off a trailing "?digits",
// its kind by the glyph, its width counted in characters, not bytes.
Cell cell_of(std::string_view text);

// The class an SVG picture gives a kind: "qc-control" … "qc-gate".
std::string_view kind_class(CellKind kind);

// Every string entry of `list`, in order; nothing when it is absent or not
// an array.
std::vector<std::string> texts(const json::Json* list);

}  // namespace kiv_zuverur::engine::svg
