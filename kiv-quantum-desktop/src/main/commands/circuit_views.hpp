// The quick commands of the circuit views: draw (text), layout (the columns
// as data), picture (SVG, LaTeX or a description) and visual_edit (a change
// from the visual editor applied to the text). Each reads the program without
// inputs and answers one compact JSON text, {"error"} on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "main/frame/at_once.hpp"
#include "main/frame/json_argument.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}

namespace kiv_zuverur_desktop {

// {"text": the drawing at `width` characters, raised to 20}.
std::string draw(std::string_view qasm, std::uint64_t width);

// The same answer for a program already read: "(no qubits)" and a line feed
// for a program without qubits (the reader refuses those, but a program may
// come from elsewhere).
std::string drawing_answer(const kiv_zuverur::qasm::Program& program, std::uint64_t width);

// The layout: "qubits", "columns", "legend".
std::string layout(std::string_view qasm);

// {"svg"}, {"latex"} or {"description"}, by `format` compared exactly. The
// program is read before the format is looked at. A picture draws the first
// columns of the drawing alone (the rest only placed and counted), so that a
// loop unrolled into millions of gates costs it its reading and packing; as
// a blocking task its reading and packing look at the task's stop flag, and
// a `cancel` ends it {"error":"cancelled"}.
std::string picture(std::string_view qasm, std::string_view format);

// The "edit" text of `visual_edit`: "the edit is not JSON: {cause} [J001]"
// when it does not read.
ArgumentReading<kiv_zuverur::json::Json> visual_edit_argument(std::string_view edit);

// The edited program, from one edit; the form that takes the edit's text
// answers as a call with that text does.
std::string visual_edit(std::string_view qasm, JsonDocument edit);
std::string visual_edit(std::string_view qasm, std::string_view edit);

// The largest program `picture`, `draw` and `layout` answer at once on the
// quick lane: the picture's program bound, then a drawing of at most
// this many cells (qubits × columns, each gate packed into the leftmost
// column where its wires are free). The text drawn, and so the answer's
// bytes and the time to make it, grow with the cells, and a wide register
// crossed by a few thousand gates makes millions of them.
inline constexpr ProgramBound kPictureAtOnce{262'144, 4'096, 20'000, 200'000};
inline constexpr std::uint64_t kDrawingCellsAtOnce = 50'000;
// The bound's words: the picture's program bound "and 50000 cells (qubits ×
// columns)".
std::string drawing_bound_words();
// The cells of the program's drawing.
std::uint64_t drawing_cells(const kiv_zuverur::qasm::Program& program);
// What a program text or its drawing is over that bound by, in words ("the
// program has 300000 bytes", "the drawing has 8194048 cells"); none within.
std::optional<std::string> drawing_over(std::string_view qasm);
// The same with the drawing's size, where the program read within the
// bound's reading (`read`): its wires, its cells and the cells of the gates
// in the columns a picture draws.
struct DrawingMeasure {
  std::optional<std::string> over;
  bool read = false;
  std::uint32_t qubits = 0;
  std::uint64_t drawn_cells = 0;
};
DrawingMeasure measure_drawing(std::string_view qasm);

// The bytes a picture's answer takes, priced before it is drawn from the
// wires it draws and the cells of the gates in the columns it draws (its
// text grows with both, and with the escaping of its quotes in the JSON
// answer), never less than the answer made.
std::size_t picture_answer_bytes(std::string_view format, std::uint32_t qubits, std::uint64_t drawn_cells);

// Above the bound a picture (svg or latex, which the person exports by
// hand) runs as a blocking task; a description, which the circuit pane asks
// for on every refresh, is refused naming the bound, so that no task is left
// behind for each pause in a person's typing. Where the program reads within
// the bound's reading, the answer is priced (`picture_answer_bytes`), at once
// or as a task.
Routing picture_route(std::string_view qasm, std::string_view format);
// `draw` and `layout` above it are refused naming the bound, for the
// description's reason: the circuit pane asks for both on every refresh.
Routing drawing_route(std::string_view qasm);

// The largest program `visual_edit` edits at once; above it the edit runs
// as a blocking task.
inline constexpr ProgramBound kVisualEditAtOnce{262'144, kEveryQubit, 20'000, 200'000};
Routing visual_edit_route(std::string_view qasm, std::string_view edit);

}  // namespace kiv_zuverur_desktop
