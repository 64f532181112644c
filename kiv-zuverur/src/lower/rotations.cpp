#include "lower/rotations.hpp"

#include <cstdint>
#include <optional>
#include <span>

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

// π/4 and −π/2 as the doubles 0x3FE921FB54442D18 and 0xBFF921FB54442D18.
constexpr double kQuarterPi = 0.78539816339744830962;
constexpr double kMinusHalfPi = -1.57079632679489661923;

class RotationWriter {
 public:
  explicit RotationWriter(zuverur_spd::RotCircuit& c) : ops_(c.ops) {}

  template <class Fixed>
  void add(Fixed fixed) {
    ops_.emplace_back(std::move(fixed));
  }
  void cx(std::uint32_t control, std::uint32_t target) { add(op::Cx{control, target}); }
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
  // The doubly controlled X, fifteen operations.
  void ccx(std::uint32_t a, std::uint32_t b, std::uint32_t t) {
    add(op::H{t});
    cx(b, t);
    r1(kLetterZ, t, -kQuarterPi);
    cx(a, t);
    r1(kLetterZ, t, kQuarterPi);
    cx(b, t);
    r1(kLetterZ, t, -kQuarterPi);
    cx(a, t);
    r1(kLetterZ, b, kQuarterPi);
    r1(kLetterZ, t, kQuarterPi);
    add(op::H{t});
    cx(a, b);
    r1(kLetterZ, a, kQuarterPi);
    r1(kLetterZ, b, -kQuarterPi);
    cx(a, b);
  }

 private:
  std::vector<zuverur_spd::Op>& ops_;
};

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
  switch (o.kind) {
    case Kind::Id: return;
    case Kind::X: return w.add(op::X{q[0]});
    case Kind::Y: return w.add(op::Y{q[0]});
    case Kind::Z: return w.add(op::Z{q[0]});
    case Kind::H: return w.add(op::H{q[0]});
    case Kind::S: return w.add(op::S{q[0]});
    case Kind::Sdg: return w.add(op::Sdg{q[0]});
    case Kind::Sx: return w.add(op::Sx{q[0]});
    case Kind::Sxdg: return w.add(op::Sxdg{q[0]});
    case Kind::U:  // U(θ, φ, λ)
      w.r1(kLetterZ, q[0], p[2]);
      w.r1(kLetterY, q[0], p[0]);
      w.r1(kLetterZ, q[0], p[1]);
      return;
    case Kind::Cx: return w.cx(q[0], q[1]);
    case Kind::Cy:
    case Kind::Ch:
    case Kind::Ccz:
    case Kind::Cswap:
      // Written in their QIR steps, each of which has a form here.
      for (const GateStep& step : record.qir_steps) rot(circuit, step_op(step, q));
      return;
    case Kind::Cz: return w.add(op::Cz{q[0], q[1]});
    case Kind::Cp:
      w.r1(kLetterZ, q[0], 0.5 * p[0]);
      w.r1(kLetterZ, q[1], 0.5 * p[0]);
      w.r2(kLetterZ, q[0], q[1], -0.5 * p[0]);
      return;
    case Kind::Cu: {  // Cu(θ, φ, λ, γ)
      const double theta = p[0], phi = p[1], lambda = p[2], gamma = p[3];
      w.crz(q[0], q[1], lambda);
      each(into_z(Axis::Y), q[1]);
      w.crz(q[0], q[1], theta);
      each(out_of_z(Axis::Y), q[1]);
      w.crz(q[0], q[1], phi);
      w.r1(kLetterZ, q[0], gamma + (phi + lambda) * 0.5);
      return;
    }
    case Kind::Swap: return w.add(op::Swap{q[0], q[1]});
    case Kind::Iswap:
      w.r2(kLetterX, q[0], q[1], kMinusHalfPi);
      w.r2(kLetterY, q[0], q[1], kMinusHalfPi);
      return;
    case Kind::Ccx: return w.ccx(q[0], q[1], q[2]);
    default: break;
  }
  internal_fault("entered unreachable code: a gate kind outside the table");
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
