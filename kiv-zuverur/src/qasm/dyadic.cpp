#include "qasm/dyadic.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "qasm/gate_table.hpp"
#include "qasm/matrix.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm {

namespace {

using quantum::BaseGate;
using Step = Result<Unit, diag::Diagnostic>;
using i128 = __int128;

constexpr double kTwoPi = 6.283185307179586;
// Closeness to a dyadic point that still counts, in turns.
constexpr double kTolerance = 1e-14;
constexpr int kMaxExponent = 32;

// θ/2π·2^32 rounded, halves away from zero, as a saturating signed 128-bit
// integer (NaN as 0).
i128 turns_over_2_32(double theta) {
  const double n = std::round(theta / kTwoPi * 4294967296.0);
  if (std::isnan(n)) return 0;
  const double limit = std::ldexp(1.0, 127);
  if (n >= limit) return std::numeric_limits<i128>::max();
  if (n <= -limit) return std::numeric_limits<i128>::min();
  return static_cast<i128>(n);
}

// A plain rotation by θ: the program's gate is e^(−iθ/2) times the circuit's.
void book_rotation(DyadicReport& report, double theta) {
  const i128 modulus = i128{1} << 33;
  i128 n = turns_over_2_32(theta) % modulus;
  if (n < 0) n += modulus;
  report.phase = static_cast<std::uint64_t>((static_cast<i128>(report.phase) + modulus - n) % modulus);
}

// The circuit's own gate of a fixed one-qubit kind, as a change of basis
// or a step of a fixed gate needs one.
BaseGate own_gate(Kind kind) {
  const std::optional<BaseGate> gate = gate_record(kind).dyadic_gate;
  if (!gate) internal_fault("entered unreachable code: a one-qubit kind without the circuit's own gate");
  return *gate;
}

BaseGate base_of_native(Native::Base base) {
  switch (base) {
    case Native::Base::X: return BaseGate::X;
    case Native::Base::Y: return BaseGate::Y;
    case Native::Base::Z: return BaseGate::Z;
    case Native::Base::H: return BaseGate::H;
    case Native::Base::S: return BaseGate::S;
    case Native::Base::Sdg: return BaseGate::Sdg;
    case Native::Base::T: return BaseGate::T;
    case Native::Base::Tdg: return BaseGate::Tdg;
    case Native::Base::Phase: break;
  }
  internal_fault("entered unreachable code: not a native base gate");
}

class Lowering {
 public:
  explicit Lowering(DyadicOut& out) : out_(out) {}

  Step native(const Native& entry) {
    if (entry.base == Native::Base::Phase) {
      KIV_CHECK(within_range(Kind::P, std::span<const double>(&entry.angle, 1)));
      return out_.phase(entry.controls, entry.target, entry.angle);
    }
    out_.g(base_of_native(entry.base), entry.controls, entry.target);
    return Unit{};
  }

  Step op(const Op& op) {
    if (op.params.size() != kind_param_count(op.kind) || op.qubits.size() < kind_arity(op.kind)) {
      internal_fault("entered unreachable code: an op without its kind's parameters or qubits");
    }
    KIV_CHECK(within_range(op.kind, op.params));
    return op.is_whole() ? whole(op) : plain(op);
  }

 private:
  // Far past 2^20 radians a turn's fraction has no bits left in a double,
  // and the angle would lower to no phase at all: refused, as every method
  // refuses it. NaN and the infinities are no dyadic angle (Q500).
  static Step within_range(Kind kind, std::span<const double> params) {
    if (!std::all_of(params.begin(), params.end(), [](double p) { return std::isfinite(p); })) return Unit{};
    const Status s = check_angles(kind, params);
    if (!s.ok()) return diag::Diagnostic(s.error().message, "Q117");
    return Unit{};
  }

  void on(BaseGate b, std::uint32_t q) { out_.g(b, {}, q); }

  // An op on its kind's own qubits. A fixed kind is the circuit's own gate of
  // its target under its controls, or its steps; a phase is the phase of its
  // angle under the controls; a rotation is that phase in its axis' basis.
  Step plain(const Op& op) {
    const auto& q = op.qubits;
    const auto& p = op.params;
    const GateRecord& record = gate_record(op.kind);
    const std::span<const std::uint32_t> controls = std::span(q).first(record.controls);
    const std::uint32_t t = q[record.controls];
    if (const auto gate = gate_record(record.target).dyadic_gate) {
      out_.g(*gate, controls, t);
      return Unit{};
    }
    switch (record.angle_form) {
      case AngleForm::None:
      case AngleForm::U:
        for (const GateStep& step : record.dyadic_steps) KIV_CHECK(plain(step_op(step, q, p)));
        return Unit{};
      case AngleForm::Phase:
        return out_.phase(controls, t, p[0]);
      case AngleForm::Rotation:
        if (kind_arity(record.target) == 2) return pair_rotation(q[0], q[1], record.axes[0], p[0]);
        return rotation(controls, t, record.axes[record.controls], p[0]);
    }
    internal_fault("entered unreachable code: not a gate kind");
  }

  // A rotation about the axis on t under the controls. The change of basis
  // needs no control: it is undone after the phase whatever the controls
  // hold. The phase adds half the angle: kept in the global phase without
  // controls, taken back on the last control under the others with them.
  Step rotation(std::span<const std::uint32_t> controls, std::uint32_t t, Axis axis, double theta) {
    for (Kind k : into_z(axis)) on(own_gate(k), t);
    if (controls.empty()) {
      book_rotation(out_.report, theta);
    } else {
      KIV_CHECK(out_.phase(controls.first(controls.size() - 1), controls.back(), -0.5 * theta));
    }
    KIV_CHECK(out_.phase(controls, t, theta));
    for (Kind k : out_of_z(axis)) on(own_gate(k), t);
    return Unit{};
  }

  // A rotation about the axis on both qubits: Rzz in that axis' basis.
  Step pair_rotation(std::uint32_t first, std::uint32_t second, Axis axis, double theta) {
    book_rotation(out_.report, theta);
    for (Kind k : into_z(axis)) {
      on(own_gate(k), first);
      on(own_gate(k), second);
    }
    KIV_CHECK(out_.rzz(first, second, theta));
    for (Kind k : out_of_z(axis)) {
      on(own_gate(k), first);
      on(own_gate(k), second);
    }
    return Unit{};
  }

  // A one-qubit kind under the controls C (all qubits but the last) on the
  // target t (the last). Rotations are corrected on the last control c under
  // the others, so each controlled gate is exact and no global phase is left.
  Step whole(const Op& op) {
    const std::span<const std::uint32_t> all(op.qubits);
    return whole(op.kind, op.params, all.first(all.size() - 1), all.back());
  }

  Step whole(Kind kind, std::span<const double> p, std::span<const std::uint32_t> controls, std::uint32_t t) {
    const GateRecord& record = gate_record(kind);
    if (record.arity != 1) internal_fault("entered unreachable code: a whole op of a kind on several qubits");
    auto gate = [&](BaseGate b) { out_.g(b, controls, t); };
    if (record.dyadic_gate) {
      gate(*record.dyadic_gate);
      return Unit{};
    }
    switch (record.angle_form) {
      case AngleForm::None:
      case AngleForm::U:
        for (const GateStep& step : record.dyadic_steps) {
          const Op one = step_op(step, std::array{t}, p);
          KIV_CHECK(whole(one.kind, one.params, controls, t));
        }
        return Unit{};
      case AngleForm::Phase:
        return out_.phase(controls, t, p[0]);
      case AngleForm::Rotation: {
        const Axis axis = record.axes[0];
        for (Kind k : into_z(axis)) gate(own_gate(k));
        KIV_CHECK(out_.phase(controls, t, p[0]));
        KIV_CHECK(out_.phase(controls.first(controls.size() - 1), controls.back(), -0.5 * p[0]));
        for (Kind k : out_of_z(axis)) gate(own_gate(k));
        return Unit{};
      }
    }
    internal_fault("entered unreachable code: not a gate kind");
  }

  DyadicOut& out_;
};

// Native entries are honoured only as a whole list in order: each range
// within the ops and ending at or before the next one begins.
bool natives_usable(const std::vector<Native>& natives, std::size_t op_count) {
  for (std::size_t i = 0; i < natives.size(); ++i) {
    const Native& e = natives[i];
    if (e.first_op > e.end_op || e.end_op > op_count) return false;
    if (i + 1 < natives.size() && e.end_op > natives[i + 1].first_op) return false;
  }
  return true;
}

}  // namespace

void DyadicOut::g(BaseGate base, std::span<const std::uint32_t> controls, std::uint32_t target, std::uint16_t k) {
  quantum::Gate gate;
  gate.controls.reserve(controls.size());
  for (std::uint32_t c : controls) gate.controls.push_back(static_cast<std::uint8_t>(c));
  gate.k = k;
  gate.base = base;
  gate.target = static_cast<std::uint8_t>(target);
  circuit.gates.push_back(std::move(gate));
}

Result<Unit, diag::Diagnostic> DyadicOut::phase(std::span<const std::uint32_t> controls, std::uint32_t target,
                                                double angle) {
  // The angle as a fraction of a turn in [0, 1].
  double e = std::fmod(angle / kTwoPi, 1.0);
  if (e < 0) e = e + 1.0;
  int k = 0;
  double r = 0;
  for (; k <= kMaxExponent; ++k) {
    const double x = std::ldexp(e, k);
    r = std::round(x);
    if (std::fabs(x - r) <= std::ldexp(kTolerance, k)) break;
  }
  if (k > kMaxExponent) {
    return diag::Diagnostic("the angle " + text::display(angle) + " is not a dyadic multiple of 2π (2πm/2^k, k ≤ 32)",
                            "Q500");
  }
  std::uint64_t m = 0;
  if (r >= std::ldexp(1.0, 64)) {
    m = std::numeric_limits<std::uint64_t>::max();
  } else if (r > 0) {
    m = static_cast<std::uint64_t>(r);
  }
  m <<= (kMaxExponent - k);
  const std::uint32_t bits = static_cast<std::uint32_t>(m);

  // The rounding in turns, measured around the circle; what the angle's own
  // floating-point form explains is not counted.
  double d = std::fabs(e - std::ldexp(static_cast<double>(bits), -32));
  d = std::min(d, 1.0 - d);
  if (d > std::fabs(angle) / kTwoPi * 0x1p-48) {
    if (bits == 0) {
      ++report.below;
      report.below_max = std::max(report.below_max, d * kTwoPi);
    } else {
      ++report.rounded;
      report.rounded_max = std::max(report.rounded_max, d * kTwoPi);
    }
  }
  for (int j = 0; j < kMaxExponent; ++j) {
    if ((bits >> j) & 1U) g(BaseGate::P, controls, target, static_cast<std::uint16_t>(kMaxExponent - j));
  }
  return Unit{};
}

Result<Unit, diag::Diagnostic> DyadicOut::rzz(std::uint32_t first, std::uint32_t second, double angle) {
  g(BaseGate::X, std::array{first}, second);
  KIV_CHECK(phase({}, second, angle));
  g(BaseGate::X, std::array{first}, second);
  return Unit{};
}

Result<std::pair<quantum::Circuit, DyadicReport>, diag::Diagnostic> Program::lower_dyadic_reported(
    bool with_natives) const {
  if (qubit_count > 255) {
    return diag::Diagnostic(std::to_string(qubit_count) + " qubits; the dyadic circuit holds at most 255", "Q501");
  }
  DyadicOut out;
  out.circuit.n_qubits = static_cast<std::uint8_t>(qubit_count);
  std::span<const Native> natives;
  if (with_natives && natives_usable(extra.natives, ops.size())) natives = extra.natives;

  Lowering lowering(out);
  std::size_t next = 0;  // the next native entry
  std::size_t i = 0;
  while (true) {
    if (next < natives.size() && natives[next].first_op == i) {
      KIV_CHECK(lowering.native(natives[next]));
      i = natives[next].end_op;
      ++next;
      continue;
    }
    if (i >= ops.size()) break;
    KIV_CHECK(lowering.op(ops[i]));
    ++i;
  }
  return std::pair{std::move(out.circuit), out.report};
}

Result<std::pair<quantum::Circuit, DyadicReport>> Program::dyadic_with_report() const {
  auto lowered = lower_dyadic_reported(false);
  if (!lowered.ok()) return lowered.error().to_error();
  return std::move(lowered).value();
}

Result<quantum::Circuit> Program::dyadic() const {
  KIV_TRY(auto lowered, dyadic_with_report());
  return std::move(lowered.first);
}

}  // namespace kiv_zuverur::qasm
