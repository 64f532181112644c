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

// The circuit's own gate for a kind it has one for (X Y Z H S Sdg T Tdg).
std::optional<BaseGate> base_of_kind(Kind kind) {
  switch (kind) {
    case Kind::X: return BaseGate::X;
    case Kind::Y: return BaseGate::Y;
    case Kind::Z: return BaseGate::Z;
    case Kind::H: return BaseGate::H;
    case Kind::S: return BaseGate::S;
    case Kind::Sdg: return BaseGate::Sdg;
    case Kind::T: return BaseGate::T;
    case Kind::Tdg: return BaseGate::Tdg;
    default: return std::nullopt;
  }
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
    if (op.is_whole()) {
      if (kind_arity(op.kind) != 1) internal_fault("entered unreachable code: a whole op of a kind on several qubits");
      return whole(op);
    }
    return plain(op);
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
  void cx(std::uint32_t c, std::uint32_t t) { out_.g(BaseGate::X, std::array{c}, t); }
  Step phase(std::uint32_t q, double angle) { return out_.phase({}, q, angle); }
  Step cphase(std::uint32_t c, std::uint32_t t, double angle) { return out_.phase(std::array{c}, t, angle); }

  Step plain(const Op& op) {
    const auto& q = op.qubits;
    const auto& p = op.params;
    const GateRecord& record = gate_record(op.kind);
    if (record.params == 0 && op.kind != Kind::Swap) {
      // A fixed gate is the circuit's own gate under the kind's controls, or
      // its QIR steps, each of which is.
      if (const auto base = base_of_kind(record.target)) {
        out_.g(*base, std::span(q).first(record.controls), q[record.controls]);
        return Unit{};
      }
      for (const GateStep& step : record.qir_steps) KIV_CHECK(plain(step_op(step, q)));
      return Unit{};
    }
    switch (op.kind) {
      case Kind::Rx:
        book_rotation(out_.report, p[0]);
        on(BaseGate::H, q[0]);
        KIV_CHECK(phase(q[0], p[0]));
        on(BaseGate::H, q[0]);
        return Unit{};
      case Kind::Ry:
        book_rotation(out_.report, p[0]);
        return out_.ry(q[0], p[0]);
      case Kind::Rz:
        book_rotation(out_.report, p[0]);
        return phase(q[0], p[0]);
      case Kind::P:
        return phase(q[0], p[0]);
      case Kind::U:
        book_rotation(out_.report, p[0]);
        KIV_CHECK(phase(q[0], p[2]));
        KIV_CHECK(out_.ry(q[0], p[0]));
        return phase(q[0], p[1]);
      case Kind::Cp:
        return cphase(q[0], q[1], p[0]);
      case Kind::Crx:
        on(BaseGate::H, q[1]);
        KIV_CHECK(phase(q[0], -0.5 * p[0]));
        KIV_CHECK(cphase(q[0], q[1], p[0]));
        on(BaseGate::H, q[1]);
        return Unit{};
      case Kind::Cry:
        on(BaseGate::Sdg, q[1]);
        on(BaseGate::H, q[1]);
        KIV_CHECK(phase(q[0], -0.5 * p[0]));
        KIV_CHECK(cphase(q[0], q[1], p[0]));
        on(BaseGate::H, q[1]);
        on(BaseGate::S, q[1]);
        return Unit{};
      case Kind::Crz:
        KIV_CHECK(phase(q[0], -0.5 * p[0]));
        return cphase(q[0], q[1], p[0]);
      case Kind::Cu: {
        const double theta = p[0], phi = p[1], lambda = p[2], gamma = p[3];
        KIV_CHECK(phase(q[0], -0.5 * lambda));
        KIV_CHECK(cphase(q[0], q[1], lambda));
        on(BaseGate::Sdg, q[1]);
        on(BaseGate::H, q[1]);
        KIV_CHECK(phase(q[0], -0.5 * theta));
        KIV_CHECK(cphase(q[0], q[1], theta));
        on(BaseGate::H, q[1]);
        on(BaseGate::S, q[1]);
        KIV_CHECK(phase(q[0], -0.5 * phi));
        KIV_CHECK(cphase(q[0], q[1], phi));
        return phase(q[0], (phi + lambda) * 0.5 + gamma);
      }
      case Kind::Swap:
        cx(q[0], q[1]);
        cx(q[1], q[0]);
        cx(q[0], q[1]);
        return Unit{};
      case Kind::Rxx:
        book_rotation(out_.report, p[0]);
        on(BaseGate::H, q[0]);
        on(BaseGate::H, q[1]);
        KIV_CHECK(out_.rzz(q[0], q[1], p[0]));
        on(BaseGate::H, q[0]);
        on(BaseGate::H, q[1]);
        return Unit{};
      case Kind::Ryy:
        book_rotation(out_.report, p[0]);
        on(BaseGate::Sdg, q[0]);
        on(BaseGate::Sdg, q[1]);
        on(BaseGate::H, q[0]);
        on(BaseGate::H, q[1]);
        KIV_CHECK(out_.rzz(q[0], q[1], p[0]));
        on(BaseGate::H, q[0]);
        on(BaseGate::H, q[1]);
        on(BaseGate::S, q[0]);
        on(BaseGate::S, q[1]);
        return Unit{};
      case Kind::Rzz:
        book_rotation(out_.report, p[0]);
        return out_.rzz(q[0], q[1], p[0]);
      default: break;
    }
    internal_fault("entered unreachable code: not a gate kind");
  }

  // A one-qubit kind under the controls C (all qubits but the last) on the
  // target t (the last). Rotations are corrected on the last control c under
  // the others, so each controlled gate is exact and no global phase is left.
  Step whole(const Op& op) {
    const std::span<const std::uint32_t> all(op.qubits);
    const std::span<const std::uint32_t> controls = all.first(all.size() - 1);
    const std::uint32_t t = all.back();
    const std::uint32_t c = controls.back();
    const std::span<const std::uint32_t> others = controls.first(controls.size() - 1);
    const auto& p = op.params;
    auto gate = [&](BaseGate b) { out_.g(b, controls, t); };
    auto rotation = [&](double theta) -> Step {
      KIV_CHECK(out_.phase(controls, t, theta));
      return out_.phase(others, c, -0.5 * theta);
    };
    if (kind_arity(op.kind) == 1 && kind_param_count(op.kind) == 0) {
      // A fixed one-qubit gate: the circuit's own gate, or its QIR steps.
      if (const auto base = base_of_kind(op.kind)) {
        gate(*base);
        return Unit{};
      }
      for (const GateStep& step : gate_record(op.kind).qir_steps) {
        const auto base = base_of_kind(step.kind);
        if (!base) internal_fault("entered unreachable code: a fixed gate's step without a base gate");
        gate(*base);
      }
      return Unit{};
    }
    switch (op.kind) {
      case Kind::Rx:
        gate(BaseGate::H);
        KIV_CHECK(rotation(p[0]));
        gate(BaseGate::H);
        return Unit{};
      case Kind::Ry:
        gate(BaseGate::Sdg);
        gate(BaseGate::H);
        KIV_CHECK(rotation(p[0]));
        gate(BaseGate::H);
        gate(BaseGate::S);
        return Unit{};
      case Kind::Rz:
        return rotation(p[0]);
      case Kind::P:
        return out_.phase(controls, t, p[0]);
      case Kind::U:
        KIV_CHECK(out_.phase(controls, t, p[2]));
        gate(BaseGate::Sdg);
        gate(BaseGate::H);
        KIV_CHECK(rotation(p[0]));
        gate(BaseGate::H);
        gate(BaseGate::S);
        return out_.phase(controls, t, p[1]);
      default:
        internal_fault("entered unreachable code: a whole op of a kind on several qubits");
    }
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

Result<Unit, diag::Diagnostic> DyadicOut::ry(std::uint32_t qubit, double angle) {
  g(BaseGate::Sdg, {}, qubit);
  g(BaseGate::H, {}, qubit);
  KIV_CHECK(phase({}, qubit, angle));
  g(BaseGate::H, {}, qubit);
  g(BaseGate::S, {}, qubit);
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
