/*
 * Turns prepared steps and methods into the text and JSON of the debugger's answers.
 * `Prepared::describe` looks at which kind of instruction a step holds and, for a gate, follows
 * its index into the program's operations, whose label `op_label` builds. `Method::accuracy`
 * stands apart and depends on the method's value alone.
 */
#include "engine/debug/describe.hpp"

#include <string>
#include <variant>

#include "engine/debug/prepare.hpp"
#include "engine/draw/angle.hpp"
#include "engine/rewrite/render.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::debug {

namespace {

std::string qubit_name(std::uint32_t q) { return "q" + std::to_string(q); }

}  // namespace

std::string op_label(const qasm::Op& op) {
  std::string label = rewrite::qasm_name(op.kind);
  if (!op.params.empty()) {
    label += '(';
    for (std::size_t i = 0; i < op.params.size(); ++i) {
      if (i > 0) label += ", ";
      label += draw::angle(op.params[i]);
    }
    label += ')';
  }
  // The space is added with or without parameters, giving "h q0" as well as "rz(0.1) q2".
  label += ' ';
  for (std::size_t i = 0; i < op.qubits.size(); ++i) {
    if (i > 0) label += ", ";
    label += qubit_name(op.qubits[i]);
  }
  return label;
}

Json Prepared::describe(std::size_t s) const {
  Json out = Json::object();
  // The keys appear in the dumped text in the order they are set here, and the tests compare that
  // text whole, so moving an assignment changes the answer.
  out["step"] = s;
  const qasm::Instr& step = steps.at(s);
  const auto line = [&]() -> Json {
    // A step beyond the list, or one with no line recorded, gives a JSON null. The step index
    // itself is stricter: `steps.at` throws when it is out of range.
    if (s < step_lines.size() && step_lines[s]) return *step_lines[s];
    return nullptr;
  };
  if (const auto* gate = std::get_if<qasm::instr::Gate>(&step)) {
    const qasm::Op& op = program.ops.at(gate->op);
    out["kind"] = "gate";
    out["op"] = gate->op;
    out["line"] = line();
    out["label"] = op_label(op);
    out["qubits"] = op.qubits;
  } else if (const auto* measure = std::get_if<qasm::instr::Measure>(&step)) {
    out["kind"] = "measure";
    out["line"] = line();
    out["label"] = "measure " + qubit_name(measure->qubit) + " into bit " + std::to_string(measure->bit);
    out["qubits"] = Json::array({measure->qubit});
    out["bit"] = measure->bit;
    out["final"] = s < final_flags.size() && final_flags[s];
  } else if (const auto* reset = std::get_if<qasm::instr::Reset>(&step)) {
    out["kind"] = "reset";
    out["line"] = line();
    out["label"] = "reset " + qubit_name(reset->qubit);
    out["qubits"] = Json::array({reset->qubit});
  } else {
    // Conditional branches and plain jumps both land here and are told apart by neither label nor
    // target.
    out["kind"] = "jump";
    out["line"] = line();
  }
  return out;
}

Json Method::accuracy() const {
  Json out = Json::object();
  switch (value) {
    case exact:
      out["class"] = "bit-exact";
      out["note"] =
          "the fixed-point state the exact method runs (amplitudes at 2^-30), the same bits on every machine; each "
          "operation lowered exactly up to a global phase, so phases are relative; a measurement renormalises in the "
          "same fixed point";
      break;
    case statevector:
      out["class"] = "exact";
      out["note"] = "double precision, each gate applied on its own (a run fuses gates, so its last bits may differ)";
      break;
    case density_matrix:
      out["class"] = "exact";
      out["note"] =
          "the noisy state itself under the job's noise model, in double precision; each gate followed by its noise "
          "as the engine's noisy methods apply it";
      break;
  }
  return out;
}

}  // namespace kiv_zuverur::engine::debug
