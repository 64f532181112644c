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
  Step whole(Kind kind, std::span<const double> params, Qubits qubits) {
    const auto own = params.first(kind_param_count(kind));
    return g(kind, std::vector<double>(own.begin(), own.end()), std::move(qubits));
  }

  Step phase(std::span<const std::uint32_t> q, double theta) {
    const std::size_t k = q.size();
    const bool pi = is_pi(theta);
    if (k == 0) return Unit{};
    if (k == 1) return pi ? g1(Kind::Z, q[0]) : g1(Kind::P, q[0], {theta});
    if (k == 2) return pi ? g2(Kind::Cz, q[0], q[1]) : g2(Kind::Cp, q[0], q[1], {theta});
    if (k == 3 && pi) return g(Kind::Ccz, {}, {q[0], q[1], q[2]});
    if (whole_) {
      if (pi) return g(Kind::Z, {}, Qubits(q.begin(), q.end()));
      return g(Kind::P, {theta}, Qubits(q.begin(), q.end()));
    }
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
    if (k == 2) return g2(Kind::Cx, q[0], q[1]);
    if (k == 3) return g(Kind::Ccx, {}, {q[0], q[1], q[2]});
    if (whole_) return g(Kind::X, {}, Qubits(q.begin(), q.end()));
    const std::uint32_t t = q[k - 1];
    KIV_CHECK(g1(Kind::H, t));
    KIV_CHECK(phase(q, kPi));
    return g1(Kind::H, t);
  }

  Said one(Kind kind, std::span<const double> params, std::span<const std::uint32_t> c, std::uint32_t t) {
    if (kind_arity(kind) != 1) internal_fault("entered unreachable code: not a one-qubit gate");
    need_params(kind, params);
    if (c.empty()) internal_fault("entered unreachable code: a controlled gate without controls");
    const std::size_t n = c.size();
    const Qubits all = with(c, {t});
    const auto said = [&](Step step, Native::Base base, double angle) -> Said {
      if (!step.ok()) return std::move(step).error();
      return Described{describe(c, t, base, angle)};
    };
    const auto none = [](Step step) -> Said {
      if (!step.ok()) return std::move(step).error();
      return Described{};
    };
    switch (kind) {
      case Kind::Id:
        return Described{};
      case Kind::X:
        return said(x(all), Native::Base::X, 0);
      case Kind::Y:
        if (n == 1) return said(g2(Kind::Cy, c[0], t), Native::Base::Y, 0);
        return said(y_many(all, t), Native::Base::Y, 0);
      case Kind::Z:
        return said(phase(all, kPi), Native::Base::Z, 0);
      case Kind::H:
        if (n == 1) return said(g2(Kind::Ch, c[0], t), Native::Base::H, 0);
        return said(h_many(all, t), Native::Base::H, 0);
      case Kind::S:
        return said(fixed_phase(kind, all, kPi / 2), Native::Base::S, kPi / 2);
      case Kind::Sdg:
        return said(fixed_phase(kind, all, -kPi / 2), Native::Base::Sdg, -kPi / 2);
      case Kind::T:
        return said(fixed_phase(kind, all, kPi / 4), Native::Base::T, kPi / 4);
      case Kind::Tdg:
        return said(fixed_phase(kind, all, -kPi / 4), Native::Base::Tdg, -kPi / 4);
      case Kind::P: {
        const double lambda = params[0];
        if (n >= 2 && whole_ && !is_pi(lambda)) return said(whole(kind, params, all), Native::Base::Phase, lambda);
        return said(phase(all, lambda), Native::Base::Phase, lambda);
      }
      case Kind::Sx:
      case Kind::Sxdg: {
        if (n >= 2 && whole_) return none(whole(kind, params, all));
        // Sx = e^(iπ/4)·Rx(π/2), Sxdg = e^(−iπ/4)·Rx(−π/2).
        const double s = kind == Kind::Sx ? 1.0 : -1.0;
        return none(then_phase(rx(s * (kPi / 2), c, t), c, s * (kPi / 4)));
      }
      case Kind::Rx:
        return none(rx(params[0], c, t));
      case Kind::Ry:
        return none(ry(params[0], c, t));
      case Kind::Rz:
        return none(rz(params[0], c, t));
      case Kind::U:
        return none(u(params[0], params[1], params[2], c, t));
      default:
        break;
    }
    internal_fault("entered unreachable code: not a one-qubit gate");
  }

  // Y = S·X·S†.
  Step y_many(const Qubits& all, std::uint32_t t) {
    if (whole_ && all.size() >= 4) return g(Kind::Y, {}, all);
    KIV_CHECK(g1(Kind::Sdg, t));
    KIV_CHECK(x(all));
    return g1(Kind::S, t);
  }

  // H = Ry(π/4)·Z·Ry(−π/4).
  Step h_many(const Qubits& all, std::uint32_t t) {
    if (whole_ && all.size() >= 4) return g(Kind::H, {}, all);
    KIV_CHECK(g1(Kind::Ry, t, {-kPi / 4}));
    KIV_CHECK(phase(all, kPi));
    return g1(Kind::Ry, t, {kPi / 4});
  }

  // S, Sdg, T and Tdg: a phase on all the qubits, kept whole under two or
  // more controls when the sink wants it.
  Step fixed_phase(Kind kind, const Qubits& all, double alpha) {
    if (whole_ && all.size() >= 3) return g(kind, {}, all);
    return phase(all, alpha);
  }

  Step then_phase(Step first, std::span<const std::uint32_t> c, double beta) {
    if (!first.ok()) return first;
    return phase(c, beta);
  }

  // Rx = H·Rz·H.
  Step rx(double theta, std::span<const std::uint32_t> c, std::uint32_t t) {
    if (c.size() == 1) return g2(Kind::Crx, c[0], t, {theta});
    if (whole_) return g(Kind::Rx, {theta}, with(c, {t}));
    KIV_CHECK(g1(Kind::H, t));
    KIV_CHECK(rz(theta, c, t));
    return g1(Kind::H, t);
  }

  // Ry = S·Rx·S†.
  Step ry(double theta, std::span<const std::uint32_t> c, std::uint32_t t) {
    if (c.size() == 1) return g2(Kind::Cry, c[0], t, {theta});
    if (whole_) return g(Kind::Ry, {theta}, with(c, {t}));
    KIV_CHECK(g1(Kind::Sdg, t));
    KIV_CHECK(rx(theta, c, t));
    return g1(Kind::S, t);
  }

  // Rz(θ) = e^(−iθ/2)·P(θ); the scalar under the controls is a phase on them.
  Step rz(double theta, std::span<const std::uint32_t> c, std::uint32_t t) {
    if (c.size() == 1) return g2(Kind::Crz, c[0], t, {theta});
    if (whole_) return g(Kind::Rz, {theta}, with(c, {t}));
    KIV_CHECK(phase(with(c, {t}), theta));
    return phase(c, theta * -0.5);
  }

  // U(θ, φ, λ) = e^(i(φ+λ)/2)·Rz(φ)·Ry(θ)·Rz(λ).
  Step u(double theta, double phi, double lambda, std::span<const std::uint32_t> c, std::uint32_t t) {
    if (c.size() == 1) return g2(Kind::Cu, c[0], t, {theta, phi, lambda, 0.0});
    if (whole_) return g(Kind::U, {theta, phi, lambda}, with(c, {t}));
    KIV_CHECK(rz(lambda, c, t));
    KIV_CHECK(ry(theta, c, t));
    KIV_CHECK(rz(phi, c, t));
    return phase(c, (lambda + phi) * 0.5);
  }

  Said gate(Kind kind, std::span<const double> params, std::span<const std::uint32_t> q,
            std::span<const std::uint32_t> c) {
    const std::size_t arity = kind_arity(kind);
    if (q.size() < arity) internal_fault("entered unreachable code: a gate without its kind's qubits");
    need_params(kind, params);
    if (c.empty()) internal_fault("entered unreachable code: a controlled gate without controls");
    if (arity == 1) return one(kind, params, c, q[0]);
    const auto none = [](Step step) -> Said {
      if (!step.ok()) return std::move(step).error();
      return Described{};
    };
    // A kind with controls of its own is its target under all the controls;
    // Cu's fourth angle is a phase on its control and is written below.
    const GateRecord& record = gate_record(kind);
    if (record.controls > 0 && kind != Kind::Cu) {
      Qubits all;
      all.reserve(c.size() + record.controls);
      all.assign(c.begin(), c.end());
      all.insert(all.end(), q.begin(), q.begin() + record.controls);
      if (kind_arity(record.target) == 1) return one(record.target, params, all, q[record.controls]);
      return gate(record.target, {}, q.subspan(record.controls, kind_arity(record.target)), all);
    }
    switch (kind) {
      case Kind::Cu: {
        const Qubits cq = with(c, {q[0]});
        auto lowered = one(Kind::U, params.first(3), cq, q[1]);
        if (!lowered.ok()) return std::move(lowered).error();
        return none(phase(cq, params[3]));
      }
      case Kind::Swap:
        return none(swap(q[0], q[1], c));
      case Kind::Iswap: {
        // iSWAP = Rxx(−π/2)·Ryy(−π/2); the two commute.
        const double quarter[] = {-kPi / 2};
        auto first = gate(Kind::Rxx, quarter, q, c);
        if (!first.ok()) return first;
        return gate(Kind::Ryy, quarter, q, c);
      }
      case Kind::Rxx:
        return none(rxx(params[0], q[0], q[1], c));
      case Kind::Ryy:
        return none(ryy(params[0], q[0], q[1], c));
      case Kind::Rzz:
        return none(rzz(params[0], q[0], q[1], c));
      default:
        break;
    }
    internal_fault("entered unreachable code: not a gate kind");
  }

  // Swap = Cx(b, a)·Cx(a, b)·Cx(b, a), and only the middle one needs the
  // controls.
  Step swap(std::uint32_t a, std::uint32_t b, std::span<const std::uint32_t> c) {
    if (c.size() == 1) return g(Kind::Cswap, {}, {c[0], a, b});
    KIV_CHECK(g2(Kind::Cx, b, a));
    KIV_CHECK(x(with(c, {a, b})));
    return g2(Kind::Cx, b, a);
  }

  // Rzz = Cx·(1 ⊗ Rz)·Cx.
  Step rzz(double theta, std::uint32_t a, std::uint32_t b, std::span<const std::uint32_t> c) {
    KIV_CHECK(g2(Kind::Cx, a, b));
    auto turned = one(Kind::Rz, std::span<const double>(&theta, 1), c, b);
    if (!turned.ok()) return std::move(turned).error();
    return g2(Kind::Cx, a, b);
  }

  // Rxx = (H ⊗ H)·Rzz·(H ⊗ H).
  Step rxx(double theta, std::uint32_t a, std::uint32_t b, std::span<const std::uint32_t> c) {
    KIV_CHECK(g1(Kind::H, a));
    KIV_CHECK(g1(Kind::H, b));
    KIV_CHECK(rzz(theta, a, b, c));
    KIV_CHECK(g1(Kind::H, a));
    return g1(Kind::H, b);
  }

  // Ryy = (S·H ⊗ S·H)·Rzz·(H·S† ⊗ H·S†).
  Step ryy(double theta, std::uint32_t a, std::uint32_t b, std::span<const std::uint32_t> c) {
    KIV_CHECK(g1(Kind::Sdg, a));
    KIV_CHECK(g1(Kind::Sdg, b));
    KIV_CHECK(g1(Kind::H, a));
    KIV_CHECK(g1(Kind::H, b));
    KIV_CHECK(rzz(theta, a, b, c));
    KIV_CHECK(g1(Kind::H, a));
    KIV_CHECK(g1(Kind::H, b));
    KIV_CHECK(g1(Kind::S, a));
    return g1(Kind::S, b);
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
  if (k <= 2) return 1;
  if (k == 3 && is_pi(alpha)) return 1;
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
  const auto r = [n](double theta) { return add(phase_len(n, 1, theta), phase_len(n, 0, theta * -0.5)); };
  const GateRecord& record = gate_record(kind);
  // A fixed phase (Z, S, Sdg, T, Tdg) is one multiply controlled phase.
  if (record.phase) return phase_len(n, 1, *record.phase);
  if (record.adds_angles && record.arity == 1 && kind != Kind::P) {
    // Rx, Ry, Rz: the controlled Z rotation between the change of basis.
    const Axis axis = record.axes[0];
    const std::size_t change = into_z(axis).size() + out_of_z(axis).size();
    return add(change, r(params[0]));
  }
  switch (kind) {
    case Kind::X:
    case Kind::H:
      return add(2, phase_len(n, 1, kPi));
    case Kind::Y:
      return add(4, phase_len(n, 1, kPi));
    case Kind::P:
      return phase_len(n, 1, params[0]);
    case Kind::Sx:
      return add(add(2, r(kPi / 2)), phase_len(n, 0, kPi / 4));
    case Kind::Sxdg:
      return add(add(2, r(-kPi / 2)), phase_len(n, 0, -kPi / 4));
    case Kind::U: {
      const double theta = params[0], phi = params[1], lambda = params[2];
      Count total = r(lambda);
      total = add(total, add(4, r(theta)));
      total = add(total, r(phi));
      return add(total, phase_len(n, 0, (lambda + phi) * 0.5));
    }
    default:
      return 1;
  }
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
