// The `inv @` and `pow(k) @` modifiers on the steps a gate expands to: exact
// inverses, integer powers by fixed rules or repetition, and principal roots
// of one standard gate: by fixed rules where the gate has them, and through
// its 2×2 matrix for `U`, `cu` and a gate that carries a global phase. The
// matrix route uses the reproducible sines, cosines and angles only, so one
// program always reads into the same ops, bit for bit.
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "numeric/gates.hpp"
#include "qasm/elab/elab.hpp"
#include "qasm/elab/principal.hpp"
#include "qasm/library.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/matrix.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

constexpr std::uint64_t kRepeatLimit = 2'000'000;
// Exponents of this magnitude or more are not read as integers.
constexpr double kIntegerExponentLimit = 2147483648.0;

using Controls = std::vector<std::pair<std::uint32_t, bool>>;
using Steps = std::vector<Prim>;

// A gate step that replaces `from`: its controls, no tangents.
Prim made(const Prim& from, Kind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
  return Prim{from.controls, std::nullopt, G{G::Gate{kind, std::move(qubits), std::move(params)}}};
}

// A step of the gate table on the qubits of `from`'s gate, which it names
// by position.
Prim made_step(const Prim& from, const GateStep& step, const std::vector<std::uint32_t>& qubits) {
  Op op = step_op(step, qubits);
  return made(from, op.kind, std::move(op.qubits), std::move(op.params));
}

// The same, with further positive controls after `from`'s own.
Prim made_under(const Prim& from, const std::vector<std::uint32_t>& extra, Kind kind, std::uint32_t qubit,
                double param) {
  Controls controls = from.controls;
  for (std::uint32_t c : extra) controls.emplace_back(c, true);
  return Prim{std::move(controls), std::nullopt, G{G::Gate{kind, {qubit}, {param}}}};
}

// One angle, and two in a row add: the power multiplies the angle.
bool rotation(Kind kind) { return gate_record(kind).adds_angles; }

bool self_inverse(Kind kind) { return gate_record(kind).inverse_form == InverseForm::Itself; }

// n mod m for n >= 1, in [0, m).
std::int64_t up(std::int64_t n, std::int64_t m) { return n % m; }

// ---- Fractional powers.

// A `U` gate that is one of the gates with a root, written as that gate.
Prim normalised(const Prim& p) {
  const auto* g = std::get_if<G::Gate>(&p.gate.v);
  if (!g || g->kind != Kind::U || g->params.size() != 3) return Prim{p.controls, std::nullopt, p.gate};
  const double theta = g->params[0];
  const double phi = g->params[1];
  const double lambda = g->params[2];
  if (theta == kPi && phi == 0.0 && lambda == kPi) return made(p, Kind::X, g->qubits);
  if (theta == kPi && phi == kHalfPi && lambda == kHalfPi) return made(p, Kind::Y, g->qubits);
  if (theta == kHalfPi && phi == 0.0 && lambda == kPi) return made(p, Kind::H, g->qubits);
  if (theta == 0.0) return made(p, Kind::P, g->qubits, {phi + lambda});
  if (phi == -kHalfPi && lambda == kHalfPi) return made(p, Kind::Rx, g->qubits, {theta});
  if (phi == 0.0 && lambda == 0.0) return made(p, Kind::Ry, g->qubits, {theta});
  return Prim{p.controls, std::nullopt, p.gate};
}

// V·P(angle)·V⁻¹ on `t` in the eigenbasis `basis`, the phase under `extra`
// further controls.
Steps conjugated(const Prim& p, std::uint32_t t, Eigenbasis basis, const std::vector<std::uint32_t>& extra,
                 double angle) {
  Steps out;
  for (const GateStep& s : into_eigenbasis(basis)) out.push_back(made_step(p, s, {t}));
  out.push_back(made_under(p, extra, Kind::P, t, angle));
  for (const GateStep& s : out_of_eigenbasis(basis)) out.push_back(made_step(p, s, {t}));
  return out;
}

// The steps of a swap of a and b whose middle phase stands under `extra`.
Steps swap_root(const Prim& p, std::uint32_t a, std::uint32_t b, const std::vector<std::uint32_t>& extra,
                double angle) {
  Steps out;
  out.push_back(made(p, Kind::Cx, {a, b}));
  out.push_back(made(p, Kind::H, {a}));
  out.push_back(made_under(p, extra, Kind::P, a, angle));
  out.push_back(made(p, Kind::H, {a}));
  out.push_back(made(p, Kind::Cx, {a, b}));
  return out;
}

// A one-qubit gate written as U(θ, φ, λ) followed by its global phase, both
// under `from`'s controls.
Steps as_u(const Prim& from, std::uint32_t qubit, const UForm& f) {
  Steps out{made(from, Kind::U, {qubit}, {f.theta, f.phi, f.lambda})};
  if (f.gamma != 0.0) out.push_back(Prim{from.controls, std::nullopt, G{G::Phase{f.gamma}}});
  return out;
}

// The principal power of a `U` or `Cu` gate, from its matrix: a `U` that is
// one of the gates with a fixed root takes that root instead.
std::optional<Steps> matrix_root(const Prim& p, const G::Gate& g, double k) {
  if (g.kind == Kind::U) {
    Prim n = normalised(p);
    if (std::get<G::Gate>(n.gate.v).kind != Kind::U) return root(n, k);
    if (g.params.size() != 3) internal_fault("a U gate without three parameters");
    return as_u(p, g.qubits.at(0), u_form(principal_power(library::one(Kind::U, g.params), k)));
  }
  if (g.kind != Kind::Cu || g.params.size() != 4) return std::nullopt;
  const double u_params[] = {g.params[0], g.params[1], g.params[2]};
  const UForm f = u_form(principal_power(phased(library::one(Kind::U, u_params), g.params[3]), k));
  return Steps{made(p, Kind::Cu, g.qubits, {f.theta, f.phi, f.lambda, f.gamma})};
}

// The 2×2 matrix a gate acts with on its last qubit when its leading qubits
// (if any) are all 1, for the kinds that are one such block.
std::optional<gates::M2> target_block(const G::Gate& g) {
  const GateRecord& record = gate_record(g.kind);
  if (record.arity == 1) return library::one(g.kind, g.params);
  if (record.arity != 2 || record.controls != 1) return std::nullopt;
  if (g.kind == Kind::Cu) {
    if (g.params.size() != 4) return std::nullopt;
    const double u_params[] = {g.params[0], g.params[1], g.params[2]};
    return phased(library::one(Kind::U, u_params), g.params[3]);
  }
  return library::one(record.target, g.params);
}

// The principal power of e^{i·phase}·G for one gate G that acts as one 2×2
// block under its controls: the phase stays on the states the controls
// leave alone, and the block takes the rest.
std::optional<Steps> phased_root(const Prim& p, double phase, double k) {
  const auto* g = std::get_if<G::Gate>(&p.gate.v);
  if (!g) return std::nullopt;
  const std::optional<gates::M2> block = target_block(*g);
  if (!block) return std::nullopt;
  const GateRecord& record = gate_record(g->kind);
  const bool controlled = !p.controls.empty() || record.controls != 0;
  Steps out;
  double outside = 0.0;
  if (controlled) {
    outside = k * wrapped(phase);
    if (outside != 0.0) out.push_back(Prim{{}, std::nullopt, G{G::Phase{outside}}});
  }
  const gates::M2 raised = phased(principal_power(phased(*block, phase), k), -outside);
  const UForm f = u_form(raised);
  if (record.controls == 0) {
    for (Prim& s : as_u(p, g->qubits.at(0), f)) out.push_back(std::move(s));
  } else {
    out.push_back(made(p, Kind::Cu, g->qubits, {f.theta, f.phi, f.lambda, f.gamma}));
  }
  return out;
}

// ---- Raising a list.

std::string pow_text(double k) { return "`pow(" + text::brief(k) + ")`"; }

std::string lower(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

R<Steps> fractional(const Elab& el, const Steps& prims, const ast::Loc& at, double k) {
  Steps gates;
  for (const Prim& p : prims) {
    if (!std::holds_alternative<G::Barrier>(p.gate.v)) gates.push_back(p);
  }
  if (gates.size() == 1) {
    if (std::optional<Steps> r = root(gates.front(), k)) return std::move(*r);
  }
  std::vector<const Prim*> rest;
  bool phases = false;
  double sum = -0.0;
  for (const Prim& p : gates) {
    const auto* phase = std::get_if<G::Phase>(&p.gate.v);
    if (phase && p.controls.empty()) {
      phases = true;
      sum += phase->angle;
    } else {
      rest.push_back(&p);
    }
  }
  if (rest.size() == 1 && (!phases || sum == 0.0)) {
    if (std::optional<Steps> r = root(normalised(*rest.front()), k)) return std::move(*r);
  }
  // One gate with a global phase (`U` carries one, and so may a program's
  // own gate): the power of the whole matrix, phase and all.
  if (rest.size() == 1 && phases) {
    if (std::optional<Steps> r = phased_root(*rest.front(), sum, k)) return std::move(*r);
  }
  std::string reason;
  const auto* one = gates.size() == 1 ? std::get_if<G::Gate>(&gates.front().gate.v) : nullptr;
  if (one) {
    reason = "`" + lower(kind_name(one->kind)) + "` has no exact gate for that power here";
  } else {
    reason = "it is " + std::to_string(gates.size()) +
             " gates, and the reader takes a fractional power of one standard gate";
  }
  return el.fail("Q205", at, pow_text(k) + ": " + reason);
}

R<Steps> integral(const Elab& el, Steps prims, const ast::Loc& at, std::int64_t n) {
  if (n == 0) {
    Steps out;
    for (Prim& p : prims) {
      if (std::holds_alternative<G::Barrier>(p.gate.v)) out.push_back(std::move(p));
    }
    return out;
  }
  if (n < 0) return integral(el, invert(std::move(prims)), at, -n);
  if (prims.size() == 1) {
    if (std::optional<Steps> r = int_power(prims.front(), n)) return std::move(*r);
  }
  const auto m = static_cast<std::uint64_t>(prims.size());
  const auto times = static_cast<std::uint64_t>(n);
  if (m != 0 && times > kRepeatLimit / m) {
    return el.fail("Q210", at,
                   "`pow(" + std::to_string(n) + ")` repeats " + std::to_string(m) + " gates " + std::to_string(n) +
                       " times, more than " + std::to_string(kRepeatLimit));
  }
  Steps out;
  out.reserve(static_cast<std::size_t>(m * times));
  for (std::uint64_t i = 0; i < times; ++i) out.insert(out.end(), prims.begin(), prims.end());
  return out;
}

// An angle past 2^20 radians has no matrix (its sine and cosine are NaN):
// a power that makes one is refused here rather than read into a gate.
R<Steps> within_range(const Elab& el, Steps prims, const ast::Loc& at, double k) {
  for (const Prim& p : prims) {
    if (const auto* g = std::get_if<G::Gate>(&p.gate.v)) {
      if (Status s = check_angles(g->kind, g->params); !s.ok()) {
        return el.fail("Q117", at, pow_text(k) + " gives " + s.error().message + "; raise it to a smaller power");
      }
    } else if (const auto* phase = std::get_if<G::Phase>(&p.gate.v)) {
      if (!gates::angle_within(phase->angle)) {
        return el.fail("Q117", at,
                       pow_text(k) + " gives the global phase " + text::brief(phase->angle) + ", beyond the " +
                           text::display(gates::kAngleLimit) + " radians a gate is built for; raise it to a smaller power");
      }
    }
  }
  return prims;
}

R<Steps> raised(const Elab& el, Steps prims, const ast::Loc& at, double k) {
  if (std::fabs(k) < kIntegerExponentLimit && k - std::trunc(k) == 0.0) {
    return integral(el, std::move(prims), at, static_cast<std::int64_t>(k));
  }
  if (!std::isfinite(k)) return el.fail("Q117", at, "a power that is not finite");
  if (k < 0) {
    KIV_TRY(Steps r, fractional(el, prims, at, -k));
    return invert(std::move(r));
  }
  return fractional(el, prims, at, k);
}

}  // namespace

std::vector<std::pair<Kind, std::vector<double>>> inverse(Kind kind, const std::vector<double>& params) {
  auto one = [](Kind k, std::vector<double> p) {
    std::vector<std::pair<Kind, std::vector<double>>> out;
    out.emplace_back(k, std::move(p));
    return out;
  };
  const GateRecord& record = gate_record(kind);
  switch (record.inverse_form) {
    case InverseForm::Partner: return one(record.inverse, {});
    case InverseForm::NegatedU:
      if (params.size() != record.params) {
        internal_fault(kind == Kind::U ? "a U gate without three parameters" : "a Cu gate without four parameters");
      }
      if (kind == Kind::U) return one(Kind::U, {-params[0], -params[2], -params[1]});
      return one(Kind::Cu, {-params[0], -params[2], -params[1], -params[3]});
    case InverseForm::Cubed: {
      // The cube is the last of the gate's powers, as the record writes it.
      if (record.powers.empty()) internal_fault("a gate of order four without its powers");
      std::vector<std::pair<Kind, std::vector<double>>> out;
      for (const GateStep& s : record.powers.back()) out.emplace_back(s.kind, step_params(s));
      return out;
    }
    case InverseForm::Itself:
    case InverseForm::NegatedAngle: break;
  }
  if (rotation(kind)) {
    if (params.empty()) internal_fault("a rotation without its angle");
    std::vector<double> p = params;
    p[0] = -p[0];
    return one(kind, std::move(p));
  }
  return one(kind, params);
}

std::vector<Prim> invert(std::vector<Prim> prims) {
  std::vector<Prim> out;
  out.reserve(prims.size());
  for (auto it = prims.rbegin(); it != prims.rend(); ++it) {
    Prim& p = *it;
    if (const auto* g = std::get_if<G::Gate>(&p.gate.v)) {
      for (auto& [kind, params] : inverse(g->kind, g->params)) out.push_back(made(p, kind, g->qubits, std::move(params)));
    } else if (const auto* phase = std::get_if<G::Phase>(&p.gate.v)) {
      out.push_back(Prim{std::move(p.controls), std::nullopt, G{G::Phase{-phase->angle}}});
    } else {
      out.push_back(Prim{std::move(p.controls), std::nullopt, std::move(p.gate)});
    }
  }
  return out;
}

std::optional<std::vector<Prim>> int_power(const Prim& p, std::int64_t n) {
  if (n < 1) internal_fault("an integer power below 1");
  if (const auto* phase = std::get_if<G::Phase>(&p.gate.v)) {
    return Steps{Prim{p.controls, std::nullopt, G{G::Phase{static_cast<double>(n) * phase->angle}}}};
  }
  if (std::holds_alternative<G::Barrier>(p.gate.v)) return Steps{p};
  const auto& g = std::get<G::Gate>(p.gate.v);
  const GateRecord& record = gate_record(g.kind);
  if (!record.powers.empty()) {
    // A kind of finite order m: its power n is its power n mod m.
    const auto order = static_cast<std::int64_t>(record.powers.size()) + 1;
    Steps out;
    if (const std::int64_t r = up(n, order); r != 0) {
      for (const GateStep& s : record.powers[static_cast<std::size_t>(r - 1)]) out.push_back(made_step(p, s, g.qubits));
    }
    return out;
  }
  if (rotation(g.kind)) {
    std::vector<double> params = g.params;
    params.at(0) = static_cast<double>(n) * params[0];
    return Steps{made(p, g.kind, g.qubits, std::move(params))};
  }
  if (self_inverse(g.kind)) {
    if (n % 2 == 0) return Steps{};
    return Steps{made(p, g.kind, g.qubits, g.params)};
  }
  // U and Cu: no rule, so the caller repeats the gate.
  return std::nullopt;
}

std::optional<std::vector<Prim>> root(const Prim& p, double k) {
  if (const auto* phase = std::get_if<G::Phase>(&p.gate.v)) {
    return Steps{Prim{p.controls, std::nullopt, G{G::Phase{k * wrapped(phase->angle)}}}};
  }
  if (std::holds_alternative<G::Barrier>(p.gate.v)) return Steps{p};
  const auto& g = std::get<G::Gate>(p.gate.v);
  const auto& q = g.qubits;
  const GateRecord& record = gate_record(g.kind);
  // The gate's leading controls, and its last one or two qubits.
  const std::vector<std::uint32_t> controls(q.begin(), q.begin() + record.controls);
  const std::uint32_t last = q.at(record.arity - 1);
  switch (record.root_form) {
    case RootForm::None: return matrix_root(p, g, k);
    case RootForm::Identity: return Steps{};
    case RootForm::Eigen:
      if (record.half_root && k == 0.5) return Steps{made(p, *record.half_root, q)};
      return conjugated(p, last, record.eigenbasis, controls, k * record.root_angle);
    case RootForm::Phase: {
      const double angle = record.params == 0 ? record.root_angle : wrapped(g.params.at(0));
      return Steps{made(p, record.root_kind, q, {k * angle})};
    }
    case RootForm::Swap: {
      std::vector<std::uint32_t> extra = controls;
      extra.push_back(last);
      return swap_root(p, q.at(record.arity - 2), last, extra, k * record.root_angle);
    }
    case RootForm::XxYy:
      return Steps{made(p, Kind::Rxx, q, {k * record.root_angle}), made(p, Kind::Ryy, q, {k * record.root_angle})};
    case RootForm::Angle: {
      const double theta = g.params.at(0);
      if (std::fabs(theta) < kTwoPi) return Steps{made(p, g.kind, q, {theta * k})};
      if (!std::isfinite(theta)) return std::nullopt;
      // The eigenvalues are e^{∓iθ/2}: past a turn the half angle is brought
      // back into (−π, π], and at π the gate is −1 on every state.
      const double half = wrapped(theta / 2.0);
      if (half == kPi) {
        Prim minus{p.controls, std::nullopt, G{G::Phase{k * kPi}}};
        for (std::uint32_t c : controls) minus.controls.emplace_back(c, true);
        return Steps{std::move(minus)};
      }
      return Steps{made(p, g.kind, q, {(2.0 * half) * k})};
    }
  }
  internal_fault("a root form of no known kind");
}

R<std::vector<Prim>> Elab::power(std::vector<Prim> prims, const ast::Loc& at, double k) {
  KIV_TRY(Steps out, raised(*this, std::move(prims), at, k));
  return within_range(*this, std::move(out), at, k);
}

}  // namespace kiv_zuverur::qasm::elab
