/*
 * Answers the circuit commands with JSON text and decides, in the `_route` functions, how each
 * call may run. The routes measure a program within a bound; the bodies then read the text again
 * themselves, since no parsed program is handed from one to the other. Over the bound a text
 * drawing or a description is refused, while a picture or a visual edit is marked as blocking.
 */
#include "main/commands/circuit_views.hpp"

#include <algorithm>
#include <atomic>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/draw/layout.hpp"
#include "engine/draw/text.hpp"
#include "engine/refusal.hpp"
#include "engine/svg/layout.hpp"
#include "engine/svg/svg.hpp"
#include "engine/views/describe.hpp"
#include "engine/views/latex.hpp"
#include "engine/views/visual.hpp"
#include "json.hpp"
#include "main/frame/background.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/json_argument.hpp"
#include "qasm/elab/read.hpp"
#include "qasm/program.hpp"
#include "saturating.hpp"
#include "text.hpp"

namespace kiv_zuverur_desktop {

namespace {

using kiv_zuverur::json::Json;
using kiv_zuverur::json::dump;
namespace engine = kiv_zuverur::engine;

}  // namespace

std::string draw(std::string_view qasm, std::uint64_t width) {
  auto program = kiv_zuverur::qasm::parse(qasm);
  if (!program) return error_json(program.error().message);
  return drawing_answer(*program, width);
}

std::string drawing_answer(const kiv_zuverur::qasm::Program& program, std::uint64_t width) {
  // The dispatcher hands over a count32; a wider number would be a fault of
  // the caller, drawn at the widest the engine takes.
  const auto columns = static_cast<std::uint32_t>(std::min<std::uint64_t>(width, std::numeric_limits<std::uint32_t>::max()));
  return dump(Json{{"text", engine::draw::text(program, columns)}});
}

std::string layout(std::string_view qasm) {
  auto program = kiv_zuverur::qasm::parse(qasm);
  if (!program) return error_json(program.error().message);
  return dump(engine::draw::layout(*program));
}

// The program is read before the format is judged, so when both are bad the program's fault is
// told. An unknown format is refused before any layout is made.
std::string picture(std::string_view qasm, std::string_view format) {
  const std::atomic<bool>* stop = body_stop();
  auto reading = kiv_zuverur::qasm::read_limited_with(qasm, {}, kiv_zuverur::qasm::ReadLimits{.stop = stop});
  // Asked before the reading's own error, so that a call cancelled midway answers as cancelled
  // rather than with the fault of a reading cut short.
  if (body_cancelled()) return cancelled_answer();
  if (!reading) return error_json(reading.error().to_error().message);
  const kiv_zuverur::qasm::Program& program = reading->program;
  if (format == "description") return dump(Json{{"description", engine::describe::describe(program)}});
  if (format != "latex" && format != "svg") {
    return error_json(
        kiv_zuverur::engine::refusal::tag("format: " + kiv_zuverur::text::excerpt(format) +
                                              " is not a format; the formats are svg, latex and description",
                                          "J003")
            .message);
  }
  // Lays out at most the columns the SVG writer draws, for LaTeX too. No layout means it was
  // stopped, hence the cancelled answer.
  const std::optional<Json> drawn = engine::draw::layout_of_first(program, engine::svg::kMostColumnsDrawn, stop);
  if (!drawn) return cancelled_answer();
  if (format == "latex") return dump(Json{{"latex", engine::latex::circuit(*drawn, program.qubit_count)}});
  return dump(Json{{"svg", engine::svg::circuit(*drawn, program.qubit_count)}});
}

ArgumentReading<Json> visual_edit_argument(std::string_view edit) {
  return document_or_not_json("the edit is not JSON: ", edit, kArgumentNesting);
}

std::string visual_edit(std::string_view qasm, std::string_view edit) {
  return answer_of_reading(visual_edit_argument(edit), [&](JsonDocument read) { return visual_edit(qasm, read); });
}

std::string visual_edit(std::string_view qasm, JsonDocument edit) {
  auto edited = engine::visual::edit(qasm, edit.value);
  if (!edited) return error_json(edited.error().message);
  return dump(*edited);
}

// A text that does not read has no `over`, so it runs at once and `picture` tells its fault. Its
// price is 0, as is that of a description.
Routing picture_route(std::string_view qasm, std::string_view format) {
  const DrawingMeasure measured = measure_drawing(qasm);
  if (measured.over && format == "description") {
    return Refused{
        error_json("a description is told at once for a program of " + drawing_bound_words() + "; " + *measured.over)};
  }
  const std::size_t price = measured.read && format != "description"
                                ? picture_answer_bytes(format, measured.qubits, measured.drawn_cells)
                                : 0;
  return blocking_if(measured.over.has_value(), price);
}

// Estimates the answer's size before it is made. For 3 qubits and 10 drawn cells, SVG gives 16,384
// + 3 × 1,024 + 10 × 512 = 24,576 bytes and LaTeX 16,384 + 576 + 640 = 17,600.
std::size_t picture_answer_bytes(std::string_view format, std::uint32_t qubits, std::uint64_t drawn_cells) {
  // Measured on the writers: an SVG wire, its name and line, about 800
  // bytes once escaped; a drawn cell about 360; TikZ about a sixth of both.
  const bool svg = format != "latex";
  const std::uint64_t wire = svg ? 1'024 : 192;
  const std::uint64_t cell = svg ? 512 : 64;
  constexpr std::uint64_t kSheet = 16'384;  // the style sheet, the notes and the frame
  // Saturating sums keep a huge drawing at the largest price; wrapping round would make it look
  // cheap.
  const std::uint64_t bytes = kiv_zuverur::saturating_add(
      kSheet, kiv_zuverur::saturating_add(kiv_zuverur::saturating_times(wire, qubits),
                                          kiv_zuverur::saturating_times(cell, drawn_cells)));
  return static_cast<std::size_t>(std::min<std::uint64_t>(bytes, std::numeric_limits<std::size_t>::max()));
}

std::string drawing_bound_words() {
  return program_bound_words(kPictureAtOnce) + " and " + std::to_string(kDrawingCellsAtOnce) +
         " cells (qubits × columns)";
}

std::uint64_t drawing_cells(const kiv_zuverur::qasm::Program& program) {
  // Widened before multiplying, so the product is not cut to 32 bits. Empty places count too: 5
  // qubits over 4 columns are 20 cells.
  return std::uint64_t{program.qubit_count} * engine::draw::columns(program).columns.size();
}

std::optional<std::string> drawing_over(std::string_view qasm) { return measure_drawing(qasm).over; }

// Ends in one of three states: over the reading's bound, with `over` set and `read` false;
// unreadable, with neither set; or read, with the counts filled in and `over` set if there are too
// many cells.
DrawingMeasure measure_drawing(std::string_view qasm) {
  DrawingMeasure measured;
  // Within the reading's bound the text reads as the drawing reads it; a
  // text that does not read answers its fault at once.
  BoundedProgram bounded = program_within(qasm, {}, kPictureAtOnce);
  if (bounded.over) {
    measured.over = std::move(bounded.over);
    return measured;
  }
  if (!bounded.program) return measured;
  const kiv_zuverur::qasm::Program& program = *bounded.program;
  const engine::draw::Columns packed = engine::draw::columns(program);
  measured.read = true;
  measured.qubits = program.qubit_count;
  const std::uint64_t cells = std::uint64_t{program.qubit_count} * packed.columns.size();
  // The price counts what is drawn, so it stops at the writer's last column and takes occupied
  // cells, whereas `cells` spans the whole grid.
  const std::size_t drawn = std::min(packed.columns.size(), engine::svg::kMostColumnsDrawn);
  for (std::size_t c = 0; c < drawn; ++c) {
    for (const engine::draw::Item& item : packed.columns[c]) measured.drawn_cells += item.cells.size();
  }
  if (cells > kDrawingCellsAtOnce) measured.over = "the drawing has " + std::to_string(cells) + " cells";
  return measured;
}

Routing drawing_route(std::string_view qasm) {
  if (const auto over = drawing_over(qasm)) {
    return Refused{error_json("a drawing is made at once for a program of " + drawing_bound_words() + "; " + *over)};
  }
  return AtOnce{};
}

Routing visual_edit_route(std::string_view qasm, std::string_view edit) {
  // The edit's length is compared first, so an overlong edit is marked as blocking without the
  // program being read.
  return blocking_if(edit.size() > kVisualEditAtOnce.bytes || program_over(qasm, {}, kVisualEditAtOnce));
}

}  // namespace kiv_zuverur_desktop
