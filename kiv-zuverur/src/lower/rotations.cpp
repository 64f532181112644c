#include "lower/rotations.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "lower/standard.hpp"
#include "qasm/gate_table.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm {

namespace {

namespace op = zuverur_spd::op;
using zuverur_spd::Factor;
using zuverur_spd::kLetterX;
using zuverur_spd::kLetterY;
using zuverur_spd::kLetterZ;

class RotationWriter {
 public:
  explicit RotationWriter(zuverur_spd::RotCircuit& c) : ops_(c.ops) {}

  template <class Fixed>
  void add(Fixed fixed) {
    ops_.emplace_back(std::move(fixed));
  }
  // R(P q; θ) about one letter on one qubit.
  void r1(std::uint8_t letter, std::uint32_t q, double angle) { add(op::Rotation{angle, {Factor{q, letter}}}); }
  // R(P a P b; θ) with the same letter on two qubits.
  void r2(std::uint8_t letter, std::uint32_t a, std::uint32_t b, double angle) {
    add(op::Rotation{angle, {Factor{a, letter}, Factor{b, letter}}});
  }
  // The controlled Z rotation CRZ(c, t; α).
  void crz(std::uint32_t c, std::uint32_t t, double alpha) {
    r1(kLetterZ, t, 0.5 * alpha);
    r2(kLetterZ, c, t, alpha * -0.5);
  }

 private:
  std::vector<zuverur_spd::Op>& ops_;
};

// The fixed Cliffords the rotation circuit holds as operations of their own,
// each with the gate kind it is.
using MakeFixed = zuverur_spd::Op (*)(std::span<const std::uint32_t> qubits);
template <class Gate>
zuverur_spd::Op on_one(std::span<const std::uint32_t> q) {
  return Gate{q[0]};
}
template <class Gate>
zuverur_spd::Op on_two(std::span<const std::uint32_t> q) {
  return Gate{q[0], q[1]};
}
constexpr std::pair<Kind, MakeFixed> kFixedOps[] = {
    {Kind::H, on_one<op::H>},   {Kind::S, on_one<op::S>},   {Kind::Sdg, on_one<op::Sdg>}, {Kind::Sx, on_one<op::Sx>},
    {Kind::Sxdg, on_one<op::Sxdg>}, {Kind::X, on_one<op::X>}, {Kind::Y, on_one<op::Y>},     {Kind::Z, on_one<op::Z>},
    {Kind::Cx, on_two<op::Cx>}, {Kind::Cz, on_two<op::Cz>}, {Kind::Swap, on_two<op::Swap>},
};

MakeFixed fixed_op(Kind kind) {
  for (const auto& [fixed, make] : kFixedOps) {
    if (fixed == kind) return make;
  }
  return nullptr;
}

}  // namespace

void rot(zuverur_spd::RotCircuit& circuit, const Op& o) {
  if (o.qubits.size() != kind_arity(o.kind) || o.params.size() < kind_param_count(o.kind)) {
    internal_fault("an op with other qubits or fewer parameters than its kind takes");
  }
  RotationWriter w(circuit);
  const auto& q = o.qubits;
  const auto& p = o.params;
  const GateRecord& record = gate_record(o.kind);
  const auto letter = [](Axis axis) { return axis == Axis::X ? kLetterX : axis == Axis::Y ? kLetterY : kLetterZ; };
  const auto each = [&circuit](std::span<const Kind> kinds, std::uint32_t qubit) {
    for (Kind k : kinds) rot(circuit, Op{k, {qubit}, {}});
  };
  if (record.adds_angles && record.controls == 0) {
    // A rotation about its axis on each of its qubits (P is Rz up to a
    // global phase).
    if (record.arity == 1) return w.r1(letter(record.axes[0]), q[0], p[0]);
    return w.r2(letter(record.axes[0]), q[0], q[1], p[0]);
  }
  if (record.adds_angles && record.target != Kind::P) {
    // A controlled rotation: the controlled Z one in the target's basis.
    const Axis axis = gate_record(record.target).axes[0];
    each(into_z(axis), q[1]);
    w.crz(q[0], q[1], p[0]);
    each(out_of_z(axis), q[1]);
    return;
  }
  if (record.phase && !record.clifford) return w.r1(kLetterZ, q[0], *record.phase);  // T, Tdg
  if (const MakeFixed make = fixed_op(o.kind)) return w.add(make(q));
  // Written in its Pauli rotations, its basis steps or its QIR steps, the
  // first it has; each step has a form here.
  std::span<const GateStep> steps = record.qir_steps;
  if (!record.basis_steps.empty()) steps = record.basis_steps;
  if (!record.pauli_steps.empty()) steps = record.pauli_steps;
  for (const GateStep& step : steps) rot(circuit, step_op(step, q, p));
}

Result<zuverur_spd::RotCircuit> Program::rotations() const {
  std::optional<Program> lowered;
  KIV_TRY(const std::span<const Op> ops, standard_form(*this, lowered));
  zuverur_spd::RotCircuit circuit;
  circuit.qubits = qubit_count;
  for (const Op& o : ops) rot(circuit, o);
  return circuit;
}

}  // namespace kiv_zuverur::qasm
