#include "lower/clifford.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "numeric/gates.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/matrix.hpp"
#include "lower/standard.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm {

namespace {

using zuverur_tableau::Clifford;
using CK = Clifford::Kind;

Error not_clifford(const Op& op) {
  return Error{gate_text(op.kind, std::span<const double>(op.params).first(kind_param_count(op.kind))) +
               " is not a Clifford gate"};
}

// Past 2^20 radians an angle no longer names a gate any method builds (and
// far enough out every double is a whole number of quarter turns, its count
// saturated), so such an op is refused rather than trusted.
Status angles_within(const Op& op) {
  if (op.params.size() < kind_param_count(op.kind)) internal_fault("a gate parameter missing from its op");
  for (std::size_t i = 0; i < kind_param_count(op.kind); ++i) {
    if (!gates::angle_within(op.params[i])) {
      return Error{not_clifford(op).message + ": the angle " + text::brief(op.params[i]) + " is beyond " +
                   text::display(gates::kAngleLimit) + " radians"};
    }
  }
  return success();
}

// Appends the Clifford gates of one op to the list.
class Writer {
 public:
  explicit Writer(std::vector<Clifford>& out) : out_(out) {}

  void one(CK kind, std::uint32_t q) { out_.push_back(Clifford{kind, q, 0}); }
  void two(CK kind, std::uint32_t a, std::uint32_t b) { out_.push_back(Clifford{kind, a, b}); }

  // The phase by k quarter turns: S^k.
  void s_pow(std::uint32_t k, std::uint32_t q) {
    switch (k & 3u) {
      case 1: one(CK::S, q); break;
      case 2: one(CK::Z, q); break;
      case 3: one(CK::Sdg, q); break;
      default: break;
    }
  }

  // The controlled Z-rotation by a whole multiple of π, up to a global phase:
  // S^w on the control (w the quarter count of −α/2), then CZ when α is an
  // odd multiple of π. False when α is not such a multiple.
  bool core(double alpha, std::uint32_t c, std::uint32_t t) {
    const auto k = quarter_turns(alpha);
    if (!k || (*k & 1u) != 0) return false;
    const auto w = quarter_turns(alpha * -0.5);
    if (!w) return false;
    s_pow(*w, c);
    if (*k == 2) two(CK::Cz, c, t);
    return true;
  }

 private:
  std::vector<Clifford>& out_;
};

// The Clifford gates of an ordinary op, appended to `out`; the refusal when
// the op is not Clifford (what was appended then is the caller's to drop).
// The tableau's gates and the fixed program kinds they are, one pair each.
constexpr std::pair<Kind, CK> kTableauGates[] = {
    {Kind::H, CK::H},   {Kind::S, CK::S},       {Kind::Sdg, CK::Sdg}, {Kind::X, CK::X},   {Kind::Y, CK::Y},
    {Kind::Z, CK::Z},   {Kind::Sx, CK::Sx},     {Kind::Sxdg, CK::Sxdg}, {Kind::Cx, CK::Cx}, {Kind::Cy, CK::Cy},
    {Kind::Cz, CK::Cz}, {Kind::Swap, CK::Swap}, {Kind::T, CK::T},     {Kind::Tdg, CK::Tdg},
};

Status lower_ordinary(const Op& op, std::vector<Clifford>& out) {
  if (op.qubits.size() < kind_arity(op.kind)) internal_fault("an op with fewer qubits than its kind takes");
  KIV_CHECK(angles_within(op));
  Writer w(out);
  const auto& q = op.qubits;
  const auto& p = op.params;
  const GateRecord& record = gate_record(op.kind);
  // The fixed gates of a change of basis, on each qubit in turn for each gate.
  const auto each = [&out](std::span<const Kind> kinds, std::initializer_list<std::uint32_t> qubits) {
    for (Kind k : kinds) {
      for (std::uint32_t qubit : qubits) (void)lower_ordinary(Op{k, {qubit}, {}}, out);
    }
  };
  if (record.adds_angles && record.controls == 0) {
    // A rotation about its axis on each qubit: S^k in the Z basis, between
    // two CNOTs on two qubits.
    const auto k = quarter_turns(p[0]);
    if (!k) return not_clifford(op);
    const Axis axis = record.axes[0];
    if (record.arity == 1) {
      each(into_z(axis), {q[0]});
      w.s_pow(*k, q[0]);
      each(out_of_z(axis), {q[0]});
      return success();
    }
    each(into_z(axis), {q[0], q[1]});
    w.two(CK::Cx, q[0], q[1]);
    w.s_pow(*k, q[1]);
    w.two(CK::Cx, q[0], q[1]);
    each(out_of_z(axis), {q[0], q[1]});
    return success();
  }
  if (record.adds_angles && record.target != Kind::P) {
    // A controlled rotation: the controlled Z one in the target's basis.
    const Axis axis = gate_record(record.target).axes[0];
    each(into_z(axis), {q[1]});
    if (!w.core(p[0], q[0], q[1])) return not_clifford(op);
    each(out_of_z(axis), {q[1]});
    return success();
  }
  if (record.params == 0 && !record.clifford) return not_clifford(op);
  if (record.params == 0) {
    // A fixed Clifford kind: the tableau's own gate, or else its QIR steps,
    // all Clifford gates of the list (Iswap); Id has none of either.
    if (const std::optional<CK> gate = tableau_gate(op.kind)) {
      if (record.arity == 1) {
        w.one(*gate, q[0]);
      } else {
        w.two(*gate, q[0], q[1]);
      }
      return success();
    }
    for (const GateStep& step : record.qir_steps) (void)lower_ordinary(step_op(step, q), out);
    return success();
  }
  if (record.angle_form == AngleForm::Phase) {
    // The controlled phase: Clifford at whole multiples of π, where it is
    // nothing or the controlled Z.
    const auto k = quarter_turns(p[0]);
    if (!k || (*k & 1u) != 0) return not_clifford(op);
    if (*k == 2) w.two(CK::Cz, q[0], q[1]);
    return success();
  }
  if (record.angle_form == AngleForm::U && record.controls == 0) {
    // U(θ, φ, λ) = Rz(φ)·Ry(θ)·Rz(λ) up to a global phase.
    const auto kt = quarter_turns(p[0]);
    const auto kp = quarter_turns(p[1]);
    const auto kl = quarter_turns(p[2]);
    if (!kt || !kp || !kl) return not_clifford(op);
    w.s_pow(*kl, q[0]);
    each(into_z(Axis::Y), {q[0]});
    w.s_pow(*kt, q[0]);
    each(out_of_z(Axis::Y), {q[0]});
    w.s_pow(*kp, q[0]);
    return success();
  }
  if (record.angle_form == AngleForm::U) {
    // The controlled U and its phase γ on the control.
    const double theta = p[0], phi = p[1], lambda = p[2], gamma = p[3];
    if (!w.core(lambda, q[0], q[1])) return not_clifford(op);
    each(into_z(Axis::Y), {q[1]});
    if (!w.core(theta, q[0], q[1])) return not_clifford(op);
    each(out_of_z(Axis::Y), {q[1]});
    if (!w.core(phi, q[0], q[1])) return not_clifford(op);
    const auto m = quarter_turns((phi + lambda) * 0.5 + gamma);
    if (!m) return not_clifford(op);
    w.s_pow(*m, q[0]);
    return success();
  }
  internal_fault("entered unreachable code: a gate kind outside the table");
}

}  // namespace

std::int64_t saturating_i64(double r) {
  if (std::isnan(r)) return 0;
  if (r >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (r < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

std::optional<std::uint32_t> quarter_turns(double angle) {
  const double v = angle / (std::numbers::pi * 0.5);
  const double r = std::round(v);
  if (!(std::fabs(v - r) <= tolerance::kExactMultiple)) return std::nullopt;
  const std::int64_t k = saturating_i64(r);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(k) & 3u);
}

Result<std::pair<std::vector<Clifford>, std::vector<std::size_t>>> Program::lower_clifford(std::span<const Op> ops) {
  // Whole ops are bounded by counting before anything is lowered, so the
  // sink never sees more than 2,000,000 gates.
  if (std::any_of(ops.begin(), ops.end(), [](const Op& op) { return op.is_whole(); })) {
    auto within = standard_within(ops);
    if (!within.ok()) return within.error().to_error();
  }
  std::vector<Clifford> gates;
  std::vector<std::size_t> ends;
  ends.reserve(ops.size());
  for (const Op& op : ops) {
    if (op.is_whole()) {
      if (kind_arity(op.kind) != 1) internal_fault("entered unreachable code: a whole op of a kind on several qubits");
      KIV_CHECK(angles_within(op));
      Each sink(gates);
      const std::span<const std::uint32_t> qubits(op.qubits);
      auto r = controls::ctrl_one(sink, op.kind, op.params, qubits.first(qubits.size() - 1), qubits.back());
      if (!r.ok()) return std::move(r).error();
    } else {
      KIV_CHECK(lower_ordinary(op, gates));
    }
    ends.push_back(gates.size());
  }
  return std::pair{std::move(gates), std::move(ends)};
}

Result<Unit, Error> Program::Each::gate(Kind kind, std::vector<double> params, std::vector<std::uint32_t> qubits) {
  for (double p : params) {
    // A NaN is refused here too.
    if (p != 0 && !(std::fabs(p) >= std::numbers::pi / 4)) {
      return Error{std::string(kind_name(kind)) + "(" + text::display(p) +
                   ") in a gate under many controls is not a Clifford gate"};
    }
  }
  const Op op{kind, std::move(qubits), std::move(params)};
  if (op.is_whole()) internal_fault("entered unreachable code: a whole gate from a sink that keeps none");
  return lower_ordinary(op, out_);
}

Result<std::vector<Clifford>> Program::clifford(std::span<const Op> ops) {
  KIV_TRY(auto lowered, lower_clifford(ops));
  return std::move(lowered.first);
}

Result<std::vector<std::pair<std::vector<Clifford>, std::vector<std::uint32_t>>>> Program::clifford_ops(
    std::span<const Op> ops) {
  KIV_TRY(auto lowered, lower_clifford(ops));
  const auto& [gates, ends] = lowered;
  std::vector<std::pair<std::vector<Clifford>, std::vector<std::uint32_t>>> out;
  out.reserve(ops.size());
  std::size_t begin = 0;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    out.emplace_back(std::vector<Clifford>(gates.begin() + static_cast<std::ptrdiff_t>(begin),
                                           gates.begin() + static_cast<std::ptrdiff_t>(ends[i])),
                     ops[i].qubits);
    begin = ends[i];
  }
  return out;
}

std::optional<CK> tableau_gate(Kind kind) {
  for (const auto& [k, ck] : kTableauGates) {
    if (k == kind) return ck;
  }
  return std::nullopt;
}

Kind kind_of(CK kind) {
  for (const auto& [k, ck] : kTableauGates) {
    if (ck == kind) return k;
  }
  internal_fault("entered unreachable code: a Clifford record of no known kind");
}

}  // namespace kiv_zuverur::qasm
