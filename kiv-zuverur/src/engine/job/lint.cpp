/*
 * Reads a program's text once and turns the outcome into one ordered JSON object. A refused
 * reading becomes the error with its place; an accepted one is summed up from the program's ops,
 * pairs, steps and notes. Gate and step totals can grow far past 64-bit range under many controls,
 * so they saturate while being summed and are capped again before they enter the answer.
 */
#include "engine/job/lint.hpp"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "qasm/controls.hpp"
#include "qasm/diag.hpp"
#include "qasm/program.hpp"
#include "lower/standard.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::job {

namespace {

// Counts go to a page that holds numbers as doubles: above 2^53 − 1 they
// would no longer be exact there.
constexpr std::uint64_t kLintCountCap = 9007199254740991;

// Compared before the cast, so a count above the cap never reaches the narrowing.
std::uint64_t capped_count(qasm::controls::Count count) {
  return count > kLintCountCap ? kLintCountCap : static_cast<std::uint64_t>(count);
}

json::Json refusal_answer(const qasm::diag::Diagnostic& refusal) {
  json::Json out = json::Json::object();
  out["ok"] = false;
  out["error"] = refusal.to_string();
  const auto& place = refusal.location();
  out["line"] = place ? json::Json(place->line) : json::Json(nullptr);
  out["code"] = refusal.code();
  if (place) {
    out["column"] = place->column;
    out["length"] = place->length;
  }
  return out;
}

// A gate step counts its op's standard gates, every other step 1; the sum
// stays at its maximum instead of wrapping.
qasm::controls::Count step_count(const qasm::Program& program) {
  constexpr qasm::controls::Count kMax = ~qasm::controls::Count{0};
  qasm::controls::Count total = 0;
  for (const qasm::Instr& step : *program.steps) {
    qasm::controls::Count size = 1;
    if (const auto* g = std::get_if<qasm::instr::Gate>(&step)) {
      if (g->op >= program.ops.size()) internal_fault("a gate step names an op past the program's ops");
      size = qasm::standard_count(program.ops[g->op]);
    }
    // Testing against kMax - size avoids the overflow that total + size could cause: with total at
    // kMax - 1 and size 3, the sum is set to kMax.
    total = total > kMax - size ? kMax : total + size;
  }
  return total;
}

json::Json reading_answer(const qasm::Reading& reading) {
  const qasm::Program& program = reading.program;
  json::Json out = json::Json::object();
  out["ok"] = true;
  out["qubits"] = program.qubit_count;
  out["gates"] = static_cast<std::uint64_t>(program.ops.size());
  out["bits"] = program.bit_count;
  out["measured"] = static_cast<std::uint64_t>(program.pairs.size());
  // step_count dereferences program.steps, so the null test must come first.
  out["dynamic_steps"] = program.steps ? json::Json(capped_count(step_count(program))) : json::Json(nullptr);
  const bool any_whole =
      std::any_of(program.ops.begin(), program.ops.end(), [](const qasm::Op& op) { return op.is_whole(); });
  // Without a whole op, each op counts as one gate and the size set above stands. For h, ctrl(3) @
  // h and x, "gates" becomes 1 + 31 + 1 = 33 and "operations" 3.
  if (any_whole) {
    // Assigning an existing member keeps its place: "gates" stays third.
    out["gates"] = capped_count(qasm::Program::standard_gates(program.ops));
    out["operations"] = static_cast<std::uint64_t>(program.ops.size());
  }
  if (!reading.notes.empty()) {
    json::Json notes = json::Json::array();
    for (const auto& note : reading.notes) notes.push_back(note.to_json());
    out["diagnostics"] = std::move(notes);
  }
  return out;
}

}  // namespace

json::Json lint_with(std::string_view text, const qasm::Inputs& inputs, const std::atomic<bool>* stop) {
  const auto reading = qasm::read_whole_with(text, inputs, stop);
  if (!reading.ok()) return refusal_answer(reading.error());
  return reading_answer(*reading);
}

}  // namespace kiv_zuverur::engine::job
