/*
 * Turns a parsed program into a flat list of gates and measurements. Building the walk marks the
 * op ranges that accepted native entries cover and sizes one ancilla pool for all of them. Running
 * it goes through the ops, or through the steps when the program has them, and sends each gate to
 * one function that expands a marked range, keeps a doubly controlled gate whole, or has the gate
 * lowered. Marks, ancilla numbers and output are shared between these stages, and the output is
 * moved out at the end, so a walk serves one run.
 */
#include "engine/estimate/count.hpp"

#include <limits>
#include <string>

#include "engine/synth/lower.hpp"
#include "qasm/gate_table.hpp"

namespace kiv_zuverur::engine::estimate::count {

namespace {

using qasm::Kind;
using qasm::Native;
using qasm::Op;

// The mark of an op that no taken entry covers; any other mark is an index into the program's
// natives.
constexpr std::size_t kUnmarked = std::numeric_limits<std::size_t>::max();
constexpr double kQuarterPi = 0.7853981633974483;

Op toffoli(std::uint32_t a, std::uint32_t b, std::uint32_t target) { return Op{Kind::Ccx, {a, b, target}, {}}; }
Op single(Kind kind, std::uint32_t qubit) { return Op{kind, {qubit}, {}}; }

// A native entry is taken when it stands under enough controls, its range
// of ops is sound, and it meets no range taken before.
bool takeable(const Native& entry, const std::vector<std::size_t>& marks) {
  // A named gate goes through `ladder`, which reads ancillas[k − 3] and so needs k ≥ 3. A phase
  // ands its target in as well, so two controls are enough there.
  const bool named_gate = static_cast<std::uint8_t>(entry.base) <= 3;
  if (entry.controls.size() < (named_gate ? 3u : 2u)) return false;
  // Empty and inverted ranges are refused, as are those that end past the program's ops; the reads
  // and writes of the marks rely on it.
  if (!(entry.first_op < entry.end_op) || entry.end_op > marks.size()) return false;
  for (std::size_t i = entry.first_op; i < entry.end_op; ++i) {
    if (marks[i] != kUnmarked) return false;
  }
  return true;
}

// An X under four controls takes 2 ancillas; a phase under two controls ands three qubits and
// takes 2 as well. Call it on entries that `takeable` accepted, since the unsigned subtraction
// would wrap around below two controls.
std::uint32_t ancilla_need(const Native& entry) {
  const bool named_gate = static_cast<std::uint8_t>(entry.base) <= 3;
  const auto controls = static_cast<std::uint32_t>(entry.controls.size());
  return named_gate ? controls - 2 : controls;
}

class Walk {
 public:
  explicit Walk(const qasm::Program& program) : program_(program), marks_(program.ops.size(), kUnmarked) {
    const std::vector<Native>& entries = program.extra.natives;
    std::uint32_t need = 0;
    for (std::size_t e = 0; e < entries.size(); ++e) {
      // Entries are tried in list order, so of two that overlap the earlier wins and the later
      // one's remaining ops are counted as written.
      if (!takeable(entries[e], marks_)) continue;
      for (std::size_t i = entries[e].first_op; i < entries[e].end_op; ++i) marks_[i] = e;
      // The largest single need is enough, not the sum, because each expansion returns its
      // ancillas to 0 before the next one begins.
      need = std::max(need, ancilla_need(entries[e]));
    }
    out_.qubits = program.qubit_count;
    out_.ancillas = need;
    for (std::uint32_t a = 0; a < need; ++a) ancillas_.push_back(program.qubit_count + a);
  }

  Result<Lowered> run() {
    if (!program_.steps) {
      for (std::size_t i = 0; i < program_.ops.size(); ++i) op(i);
      // A program without steps keeps its measurements apart as pairs, and they are counted after
      // the last gate.
      for (const qasm::Pair& pair : program_.pairs) out_.steps.emplace_back(Measured{pair.first});
      return std::move(out_);
    }
    const std::vector<qasm::Instr>& steps = *program_.steps;
    for (std::size_t s = 0; s < steps.size(); ++s) {
      const qasm::Instr& step = steps[s];
      if (const auto* gate = std::get_if<qasm::instr::Gate>(&step)) {
        op(gate->op);
      } else if (const auto* measure = std::get_if<qasm::instr::Measure>(&step)) {
        out_.steps.emplace_back(Measured{measure->qubit});
      } else if (const auto* reset = std::get_if<qasm::instr::Reset>(&step)) {
        // A reset counts as a measurement and an X. A run needs the X for one of the two outcomes;
        // counting it regardless keeps the count an upper bound.
        out_.steps.emplace_back(Measured{reset->qubit});
        out_.steps.emplace_back(single(Kind::X, reset->qubit));
        ++out_.resets;
      } else {
        const auto* branch = std::get_if<qasm::instr::Branch>(&step);
        const std::size_t target = branch ? branch->target : std::get<qasm::instr::Jump>(step).target;
        // With forward targets only, no run can visit a step twice, so one pass over the list
        // covers whatever a run executes. A target equal to `s` is a loop on itself and is refused
        // too.
        if (target <= s) {
          return Error::coded("step " + std::to_string(s) + " jumps back to step " + std::to_string(target) +
                                  ": the program loops on what it measured, and no count bounds it",
                              "QE02");
        }
        out_.branches = true;
      }
    }
    return std::move(out_);
  }

 private:
  void append(std::vector<Op> ops) {
    for (Op& gate : ops) out_.steps.emplace_back(std::move(gate));
  }

  void op(std::size_t i) {
    if (i >= marks_.size()) return;
    if (marks_[i] != kUnmarked) {
      const Native& entry = program_.extra.natives[marks_[i]];
      // The first op stands for the whole range: for ops 0 to 2, op 0 writes the ladder and ops 1
      // and 2 add nothing.
      if (i == entry.first_op) {
        ++out_.ladders;
        expand(entry);
      }
      return;
    }
    const Op& gate = program_.ops[i];
    // The three-qubit kinds are counted as they stand when doubly
    // controlled, else in their steps (cswap: cx, ccx, cx).
    const qasm::GateRecord& record = qasm::gate_record(gate.kind);
    if (record.arity == 3 && record.controls == 2) {
      out_.steps.emplace_back(gate);
      return;
    }
    if (record.arity == 3) {
      for (const qasm::GateStep& step : record.qir_steps) out_.steps.push_back(qasm::step_op(step, gate.qubits));
      return;
    }
    append(synth::lower::lower(gate));
  }

  // Each named gate becomes an X through a basis change on the target. The outer gates need no
  // controls, because they cancel when the X in the middle does not fire.
  void expand(const Native& entry) {
    const std::uint32_t t = entry.target;
    const std::span<const std::uint32_t> controls(entry.controls);
    switch (entry.base) {
      case Native::Base::X:
        append(ladder(controls, t, ancillas_));
        return;
      case Native::Base::Y:
        out_.steps.emplace_back(single(Kind::Sdg, t));
        append(ladder(controls, t, ancillas_));
        out_.steps.emplace_back(single(Kind::S, t));
        return;
      case Native::Base::Z:
        out_.steps.emplace_back(single(Kind::H, t));
        append(ladder(controls, t, ancillas_));
        out_.steps.emplace_back(single(Kind::H, t));
        return;
      case Native::Base::H:
        // Ry(π/4)·Z·Ry(−π/4) equals H, and the inner H gates turn the ladder's X into that Z.
        append(synth::lower::lower(Op{Kind::Ry, {t}, {-kQuarterPi}}));
        out_.steps.emplace_back(single(Kind::H, t));
        append(ladder(controls, t, ancillas_));
        out_.steps.emplace_back(single(Kind::H, t));
        append(synth::lower::lower(Op{Kind::Ry, {t}, {kQuarterPi}}));
        return;
      default: {
        // A phase under k controls: the AND of the controls and the target
        // into the k-th ancilla, the phase there, and the AND undone.
        std::vector<std::uint32_t> qubits(controls.begin(), controls.end());
        qubits.push_back(t);
        std::vector<Op> and_gates = and_ladder(qubits, ancillas_);
        // `and_ladder` gets k + 1 qubits here and leaves their AND in ancillas_[k − 1]: with two
        // controls, in the second ancilla.
        const std::uint32_t last = ancillas_[controls.size() - 1];
        for (const Op& gate : and_gates) out_.steps.emplace_back(gate);
        append(synth::lower::lower(Op{Kind::P, {last}, {entry.angle}}));
        // A Toffoli is its own inverse, so the same gates in reverse order take the ancillas back
        // to 0.
        for (auto it = and_gates.rbegin(); it != and_gates.rend(); ++it) out_.steps.emplace_back(std::move(*it));
      }
    }
  }

  const qasm::Program& program_;
  // One mark per op, with the same index as `program_.ops`.
  std::vector<std::size_t> marks_;
  std::vector<std::uint32_t> ancillas_;
  Lowered out_;
};

}  // namespace

// Qubits {0, 1, 2} over ancillas {10, 11} give (0, 1 → 10), then (10, 2 → 11). The first two
// qubits are read without a check.
std::vector<Op> and_ladder(std::span<const std::uint32_t> qubits, std::span<const std::uint32_t> ancillas) {
  std::vector<Op> out;
  out.push_back(toffoli(qubits[0], qubits[1], ancillas[0]));
  for (std::size_t j = 2; j < qubits.size(); ++j) out.push_back(toffoli(ancillas[j - 2], qubits[j], ancillas[j - 1]));
  return out;
}

std::vector<Op> ladder(std::span<const std::uint32_t> controls, std::uint32_t target,
                       std::span<const std::uint32_t> ancillas) {
  const std::size_t k = controls.size();
  std::vector<Op> computed = and_ladder(controls.first(k - 1), ancillas);
  // A copy, because `computed` is still needed for the undoing, which moves its gates out.
  std::vector<Op> out = computed;
  out.push_back(toffoli(ancillas[k - 3], controls[k - 1], target));
  for (auto it = computed.rbegin(); it != computed.rend(); ++it) out.push_back(std::move(*it));
  return out;
}

Result<Lowered> lower_program(const qasm::Program& program) { return Walk(program).run(); }

}  // namespace kiv_zuverur::engine::estimate::count
