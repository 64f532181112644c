#include "main/commands/circuit_views.hpp"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/draw/layout.hpp"
#include "engine/draw/text.hpp"
#include "engine/svg/svg.hpp"
#include "engine/views/describe.hpp"
#include "engine/views/latex.hpp"
#include "engine/views/visual.hpp"
#include "json.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/json_argument.hpp"
#include "qasm/elab/read.hpp"
#include "qasm/program.hpp"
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

std::string picture(std::string_view qasm, std::string_view format) {
  auto program = kiv_zuverur::qasm::parse(qasm);
  if (!program) return error_json(program.error().message);
  if (format == "description") return dump(Json{{"description", engine::describe::describe(*program)}});
  if (format == "latex") return dump(Json{{"latex", engine::latex::circuit(engine::draw::layout(*program), program->qubit_count)}});
  if (format == "svg") return dump(Json{{"svg", engine::svg::circuit(engine::draw::layout(*program), program->qubit_count)}});
  return error_json(kiv_zuverur::text::excerpt(format) + ": the formats are svg, latex and description");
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

Routing picture_route(std::string_view qasm, std::string_view format) {
  const auto over = drawing_over(qasm);
  if (over && format == "description") {
    return Refused{
        error_json("a description is told at once for a program of " + drawing_bound_words() + "; " + *over)};
  }
  return blocking_if(over.has_value());
}

std::string drawing_bound_words() {
  return program_bound_words(kPictureAtOnce) + " and " + std::to_string(kDrawingCellsAtOnce) +
         " cells (qubits × columns)";
}

std::uint64_t drawing_cells(const kiv_zuverur::qasm::Program& program) {
  return std::uint64_t{program.qubit_count} * engine::draw::columns(program).columns.size();
}

std::optional<std::string> drawing_over(std::string_view qasm) {
  if (auto over = program_over(qasm, {}, kPictureAtOnce)) return over;
  // Within the reading's bound the text is read as the drawing reads it, to
  // count the cells of that drawing; a text that does not read answers its
  // fault at once.
  const auto program = kiv_zuverur::qasm::parse(qasm);
  if (!program.ok()) return std::nullopt;
  const std::uint64_t cells = drawing_cells(*program);
  if (cells > kDrawingCellsAtOnce) return "the drawing has " + std::to_string(cells) + " cells";
  return std::nullopt;
}

Routing drawing_route(std::string_view qasm) {
  if (const auto over = drawing_over(qasm)) {
    return Refused{error_json("a drawing is made at once for a program of " + drawing_bound_words() + "; " + *over)};
  }
  return AtOnce{};
}

Routing visual_edit_route(std::string_view qasm, std::string_view edit) {
  return blocking_if(edit.size() > kVisualEditAtOnce.bytes || program_over(qasm, {}, kVisualEditAtOnce));
}

}  // namespace kiv_zuverur_desktop
