/*
 * Turns optional program text into one JSON answer: the layout with a description, or a null
 * layout with the reason. The text is parsed first, because the limits are checked on the parsed
 * qubit and operation counts.
 */
#include "engine/views/views.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/views/describe.hpp"
#include "engine/draw/layout.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::views {

namespace {

// An explicit null keeps "layout" present in both kinds of answer, so a reader can test that one
// member.
json::Json not_drawn(std::string why) {
  json::Json out = json::Json::object();
  out["layout"] = nullptr;
  out["why"] = std::move(why);
  return out;
}

}  // namespace

json::Json drawing(std::optional<std::string_view> text) {
  if (!text) return not_drawn("the answer names no program to draw");
  auto read = qasm::parse_lines_with(*text, {});
  if (!read) return not_drawn("Not drawn: " + read.error().message);
  const qasm::Program& program = read->first;
  // Programs of exactly 64 qubits and 4000 operations are still drawn; 65 or 4001 is refused
  // before layout.
  if (program.qubit_count > kMostDrawnQubits || program.ops.size() > kMostDrawnOperations) {
    return not_drawn("Not drawn: " + std::to_string(program.qubit_count) + " qubits and " +
                     std::to_string(program.ops.size()) + " operations, past what a view draws (" +
                     std::to_string(kMostDrawnQubits) + " qubits, " + std::to_string(kMostDrawnOperations) +
                     " operations); draw_circuit gives it as text.");
  }
  json::Json out = json::Json::object();
  out["layout"] = draw::layout(program);
  out["description"] = describe::describe(program);
  return out;
}

}  // namespace kiv_zuverur::engine::views
