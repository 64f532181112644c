#include "qasm/controls.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "qasm/gate_table.hpp"

namespace kiv_zuverur::qasm::controls {

namespace {

using Qubits = std::vector<std::uint32_t>;

// The double nearest to π. An angle "is π" only with exactly these bits; a
// NaN never is. π/2, π/4 are exact scalings of it.
constexpr double kPi = std::numbers::pi;
static_assert(std::bit_cast<std::uint64_t>(kPi) == 0x400921FB54442D18u);

bool is_pi(double angle) { return std::bit_cast<std::uint64_t>(angle) == std::bit_cast<std::uint64_t>(kPi); }

// The one-qubit kind of a phase: Z for exactly π, else P.
Kind phase_kind(double angle) { return is_pi(angle) ? Kind::Z : Kind::P; }

Qubits with(std::span<const std::uint32_t> head, std::initializer_list<std::uint32_t> tail) {
  Qubits out;
  out.reserve(head.size() + tail.size());
  out.assign(head.begin(), head.end());
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

void need_params(Kind kind, std::span<const double> params) {
  if (params.size() < kind_param_count(kind)) {
    internal_fault("entered unreachable code: a gate without its kind's parameters");
  }
}

// The phase a kind of the Phase form puts on the state of all ones: its
// fixed phase, or P's angle.
double phase_angle(const GateRecord& record, std::span<const double> params) {
  return record.phase ? *record.phase : params[0];
}

Native describe(std::span<const std::uint32_t> controls, std::uint32_t target, Native::Base base, double angle) {
  return Native{.controls = Qubits(controls.begin(), controls.end()),
                .first_op = 0,
                .end_op = 0,
                .angle = angle,
                .target = target,
                .base = base};
}

// The gates of the constructions below. Each call takes the sink's answer to
// `keeps_whole` once, at its start; the answer is a fixed property of the
// consumer.
template <class E>
class Lowering {
 public:
  using Step = Result<Unit, E>;
  using Said = Result<Described, E>;

  explicit Lowering(Sink<E>& sink) : sink_(sink), whole_(sink.keeps_whole()) {}

  Step g(Kind kind, std::vector<double> params, Qubits qubits) {
    return sink_.gate(kind, std::move(params), std::move(qubits));
  }
  Step g1(Kind kind, std::uint32_t q, std::vector<double> params = {}) { return g(kind, std::move(params), {q}); }
  Step g2(Kind kind, std::uint32_t a, std::uint32_t b, std::vector<double> params = {}) {
    return g(kind, std::move(params), {a, b});
  }
  // The kind on exactly these qubits with the parameters it takes, any past
  // the given ones zero (U under one control is Cu with no phase).
  Step whole(Kind kind, std::span<const double> params, Qubits qubits) {
    std::vector<double> own(kind_param_count(kind), 0.0);
    std::copy_n(params.begin(), std::min(own.size(), params.size()), own.begin());
    return g(kind, std::move(own), std::move(qubits));
  }

  // A phase of exactly π is Z under the other qubits, any other one P: the
  // kind of that many controls where there is one (Cz, Ccz, Cp), else, for a
  // sink that keeps whole gates, the kind whole.
  Step phase(std::span<const std::uint32_t> q, double theta) {
    const std::size_t k = q.size();
    if (k == 0) return Unit{};
    const Kind base = phase_kind(theta);
    const double angle[] = {theta};
    if (const auto fixed = controlled_kind(base, k - 1)) return whole(*fixed, angle, Qubits(q.begin(), q.end()));
    if (whole_) return whole(base, angle, Qubits(q.begin(), q.end()));
    return gray(q, theta);
  }

  // x0·x1·…·x(k−1) = 2^−(k−1) · Σ over non-empty subsets S of
  // (−1)^(|S|−1) · (XOR of the x in S). Pass i walks the subsets whose
  // highest member is q(i) in Gray-code order, so q(i) holds one subset's
  // XOR at a time and each P puts that term's share of the phase on it; the
  // closing Cx gives q(i) back.
  Step gray(std::span<const std::uint32_t> q, double theta) {
    const std::size_t k = q.size();
    // 2^(k−1) is exact as a double; past the exponent range it is infinite
    // and the share is zero, but such a walk never ends before the sink
    // refuses it.
    const int exponent = static_cast<int>(std::min<std::size_t>(k - 1, 4096));
    const double a = theta / std::ldexp(1.0, exponent);
    for (std::size_t i = 0; i < k; ++i) {
      const std::uint32_t t = q[i];
      KIV_CHECK(g1(Kind::P, t, {a}));
      // 2^i − 1 Gray steps; a pass of 2^64 steps is never reached, since
      // the passes before it already emit more gates than any sink takes.
      const std::uint64_t steps = i < 64 ? (std::uint64_t{1} << i) - 1 : std::numeric_limits<std::uint64_t>::max();
      for (std::uint64_t j = 1; j <= steps; ++j) {
        KIV_CHECK(g2(Kind::Cx, q[static_cast<std::size_t>(std::countr_zero(j))], t));
        const bool odd = (std::popcount(j ^ (j >> 1)) & 1) != 0;
        KIV_CHECK(g1(Kind::P, t, {odd ? -a : a}));
        if (j == std::numeric_limits<std::uint64_t>::max()) break;
      }
      if (i > 0) KIV_CHECK(g2(Kind::Cx, q[i - 1], t));
    }
    return Unit{};
  }

  Step x(std::span<const std::uint32_t> q) {
    const std::size_t k = q.size();
    if (k == 0) internal_fault("entered unreachable code: X under controls without a qubit");
    if (k == 1) return g1(Kind::X, q[0]);
    auto said = one(Kind::X, {}, q.first(k - 1), q[k - 1]);
    if (!said.ok()) return std::move(said).error();
    return Unit{};
  }

  // A one-qubit kind is written as its record's controlled form says.
  Said one(Kind kind, std::span<const double> params, std::span<const std::uint32_t> c, std::uint32_t t) {
    if (kind_arity(kind) != 1) internal_fault("entered unreachable code: not a one-qubit gate");
    need_params(kind, params);
    if (c.empty()) internal_fault("entered unreachable code: a controlled gate without controls");
    const GateRecord& record = gate_record(kind);
    Step step = [&]() -> Step {
      switch (record.controlled_form) {
        case ControlledForm::None: return Unit{};
        case ControlledForm::Phase: return phase_of(record, params, with(c, {t}));
        case ControlledForm::Composed: return composed(record, params, std::span(&t, 1), c);
      }
      internal_fault("entered unreachable code: a controlled form of no known kind");
    }();
    if (!step.ok()) return std::move(step).error();
    if (!record.native_base) return Described{};
    const double angle = record.native_angle ? phase_angle(record, params) : 0;
    return Described{describe(c, t, *record.native_base, angle)};
  }

  // Z, S, Sdg, T, Tdg and P: a phase on all the qubits, the kind itself kept
  // whole where the phase would be a whole P (no kind of P under that many
  // controls; a phase of π stays Z's).
  Step phase_of(const GateRecord& record, std::span<const double> params, const Qubits& all) {
    const double alpha = phase_angle(record, params);
    if (whole_ && !is_pi(alpha) && !controlled_kind(Kind::P, all.size() - 1)) {
      return whole(record.kind, params, all);
    }
    return phase(all, alpha);
  }

  // The gate on its own qubits `q` under the controls `c`, as its record
  // composes it (see `ControlledForm::Composed`).
  Step composed(const GateRecord& record, std::span<const double> params, std::span<const std::uint32_t> q,
                std::span<const std::uint32_t> c) {
    const std::size_t n = c.size();
    Qubits all(c.begin(), c.end());
    all.insert(all.end(), q.begin(), q.end());
    if (const auto fixed = controlled_kind(record.kind, n)) return whole(*fixed, params, std::move(all));
    // The sink keeps the kind whole only where the steps under the controls
    // would not be standard gates either (Y under two stays Sdg, Ccx, S).
    const auto standard = [n](const GateStep& step) { return controlled_kind(step.kind, n).has_value(); };
    if (whole_ && record.arity == 1 &&
        std::none_of(record.controlled_steps.begin(), record.controlled_steps.end(), standard)) {
      return whole(record.kind, params, std::move(all));
    }
    for (const GateStep& step : record.controlled_into) KIV_CHECK(alone(step, q, params));
    for (const GateStep& step : record.controlled_steps) {
      Op op = step_op(step, q, params);
      auto under = gate(op.kind, op.params, op.qubits, c);
      if (!under.ok()) return std::move(under).error();
    }
    for (const GateStep& step : record.controlled_out_of) KIV_CHECK(alone(step, q, params));
    if (record.controls_phase) return phase(c, record.controls_phase->of(params));
    return Unit{};
  }

  // A step on the gate's own qubits, without the controls.
  Step alone(const GateStep& step, std::span<const std::uint32_t> q, std::span<const double> params) {
    Op op = step_op(step, q, params);
    return g(op.kind, std::move(op.params), std::move(op.qubits));
  }

  Said gate(Kind kind, std::span<const double> params, std::span<const std::uint32_t> q,
            std::span<const std::uint32_t> c) {
    const std::size_t arity = kind_arity(kind);
    if (q.size() < arity) internal_fault("entered unreachable code: a gate without its kind's qubits");
    need_params(kind, params);
    if (c.empty()) internal_fault("entered unreachable code: a controlled gate without controls");
    if (arity == 1) return one(kind, params, c, q[0]);
    const GateRecord& record = gate_record(kind);
    if (record.controls > 0) return under_own_controls(record, params, q, c);
    if (record.controlled_form != ControlledForm::Composed) internal_fault("entered unreachable code: not a gate kind");
    KIV_CHECK(composed(record, params, q.first(arity), c));
    return Described{};
  }

  // A kind with controls of its own is its target under all the controls,
  // then the phase its record puts on them (Cu's fourth angle).
  Said under_own_controls(const GateRecord& record, std::span<const double> params, std::span<const std::uint32_t> q,
                          std::span<const std::uint32_t> c) {
    Qubits all;
    all.reserve(c.size() + record.controls);
    all.assign(c.begin(), c.end());
    all.insert(all.end(), q.begin(), q.begin() + record.controls);
    const GateRecord& target = gate_record(record.target);
    const auto own = q.subspan(record.controls, target.arity);
    const auto target_params = params.first(target.params);
    auto said = target.arity == 1 ? one(record.target, target_params, all, own[0])
                                  : gate(record.target, target_params, own, all);
    if (!said.ok() || !record.controls_phase) return said;
    KIV_CHECK(phase(all, record.controls_phase->of(params)));
    return Described{};
  }

 private:
  Sink<E>& sink_;
  bool whole_;
};

constexpr Count kCountMax = ~Count{0};
// The largest charge of one phase term, 2^120 − 1: far enough below the
// maximum that no sum of a few of them wraps.
constexpr Count kPhaseCap = (Count{1} << 120) - 1;

Count add(Count a, Count b) { return a > kCountMax - b ? kCountMax : a + b; }

// F(k, α): the gates charged for a phase on k = n + extra qubits.
Count phase_len(std::size_t n, unsigned extra, double alpha) {
  const Count k = Count{n} + extra;
  if (k == 0) return 0;
  if (k <= 3 && controlled_kind(phase_kind(alpha), static_cast<std::size_t>(k - 1))) return 1;
  if (k <= 119) return (Count{1} << static_cast<unsigned>(k + 1)) - 3;
  return kPhaseCap;
}

}  // namespace

template <class E>
Result<Described, E> ctrl_gate(Sink<E>& sink, Kind kind, std::span<const double> params,
                               std::span<const std::uint32_t> qubits, std::span<const std::uint32_t> controls) {
  return Lowering<E>(sink).gate(kind, params, qubits, controls);
}

template <class E>
Result<Described, E> ctrl_one(Sink<E>& sink, Kind kind, std::span<const double> params,
                              std::span<const std::uint32_t> controls, std::uint32_t target) {
  return Lowering<E>(sink).one(kind, params, controls, target);
}

template <class E>
Result<Unit, E> x_n(Sink<E>& sink, std::span<const std::uint32_t> qubits) {
  return Lowering<E>(sink).x(qubits);
}

template <class E>
Result<Unit, E> phase_n(Sink<E>& sink, std::span<const std::uint32_t> qubits, double theta) {
  return Lowering<E>(sink).phase(qubits, theta);
}

Count whole_len(Kind kind, std::span<const double> params, std::size_t n) {
  need_params(kind, params);
  const GateRecord& record = gate_record(kind);
  if (record.arity != 1) return 1;
  switch (record.controlled_form) {
    case ControlledForm::None: return 1;
    case ControlledForm::Phase: return phase_len(n, 1, phase_angle(record, params));
    case ControlledForm::Composed: {
      // The construction under many controls: each gate around the steps,
      // the steps under the controls, then the phase on them.
      Count total = record.controlled_into.size() + record.controlled_out_of.size();
      for (const GateStep& step : record.controlled_steps) {
        total = add(total, whole_len(step.kind, step_params(step, params), n));
      }
      if (record.controls_phase) total = add(total, phase_len(n, 0, record.controls_phase->of(params)));
      return total;
    }
  }
  internal_fault("entered unreachable code: a controlled form of no known kind");
}

template Result<Described, Error> ctrl_gate(Sink<Error>&, Kind, std::span<const double>,
                                            std::span<const std::uint32_t>, std::span<const std::uint32_t>);
template Result<Described, diag::Diagnostic> ctrl_gate(Sink<diag::Diagnostic>&, Kind, std::span<const double>,
                                                       std::span<const std::uint32_t>,
                                                       std::span<const std::uint32_t>);
template Result<Described, Error> ctrl_one(Sink<Error>&, Kind, std::span<const double>,
                                           std::span<const std::uint32_t>, std::uint32_t);
template Result<Described, diag::Diagnostic> ctrl_one(Sink<diag::Diagnostic>&, Kind, std::span<const double>,
                                                      std::span<const std::uint32_t>, std::uint32_t);
template Result<Unit, Error> x_n(Sink<Error>&, std::span<const std::uint32_t>);
template Result<Unit, diag::Diagnostic> x_n(Sink<diag::Diagnostic>&, std::span<const std::uint32_t>);
template Result<Unit, Error> phase_n(Sink<Error>&, std::span<const std::uint32_t>, double);
template Result<Unit, diag::Diagnostic> phase_n(Sink<diag::Diagnostic>&, std::span<const std::uint32_t>, double);

}  // namespace kiv_zuverur::qasm::controls
