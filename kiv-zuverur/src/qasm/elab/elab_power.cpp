// The `inv @` and `pow(k) @` modifiers on the steps a gate expands to: exact
// inverses, integer powers by fixed rules or repetition, and principal roots
// of one standard gate. Nothing here builds a matrix or approximates, so one
// program always reads into the same ops, bit for bit.
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "numeric/gates.hpp"
#include "qasm/elab/elab.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/matrix.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

// 3π/4, and 5π/4 − 2π: the odd powers of T that are not T or T†.
constexpr double kThreeQuarterPi = 2.356194490192345;
constexpr std::uint64_t kRepeatLimit = 2'000'000;
// Exponents of this magnitude or more are not read as integers.
constexpr double kIntegerExponentLimit = 2147483648.0;

using Controls = std::vector<std::pair<std::uint32_t, bool>>;
using Steps = std::vector<Prim>;

// A gate step that replaces `from`: its controls, no tangents.
Prim made(const Prim& from, Kind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
  return Prim{from.controls, std::nullopt, G{G::Gate{kind, std::move(qubits), std::move(params)}}};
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

// The angle brought into (−π, π], halves rounded away from zero.
double wrapped(double angle) {
  double w = angle - kTwoPi * std::round(angle / kTwoPi);
  if (w <= -kPi) w += kTwoPi;
  return w;
}

// n mod m and (−n) mod m for n >= 1, both in [0, m).
std::int64_t up(std::int64_t n, std::int64_t m) { return n % m; }
std::int64_t down(std::int64_t n, std::int64_t m) { return (m - n % m) % m; }

// The four powers of a gate whose square is a Pauli and whose fourth power is
// the identity (S, Sx): 0 none, 1 the gate, 2 its square, 3 its inverse.
std::optional<Steps> cycle4(const Prim& p, const G::Gate& g, std::int64_t r, Kind one, Kind two, Kind three) {
  Steps out;
  if (r == 1) out.push_back(made(p, one, g.qubits));
  if (r == 2) out.push_back(made(p, two, g.qubits));
  if (r == 3) out.push_back(made(p, three, g.qubits));
  return out;
}

std::optional<Steps> t_power(const Prim& p, const G::Gate& g, std::int64_t r) {
  Steps out;
  switch (r) {
    case 1: out.push_back(made(p, Kind::T, g.qubits)); break;
    case 2: out.push_back(made(p, Kind::S, g.qubits)); break;
    case 3: out.push_back(made(p, Kind::P, g.qubits, {kThreeQuarterPi})); break;
    case 4: out.push_back(made(p, Kind::Z, g.qubits)); break;
    case 5: out.push_back(made(p, Kind::P, g.qubits, {-kThreeQuarterPi})); break;
    case 6: out.push_back(made(p, Kind::Sdg, g.qubits)); break;
    case 7: out.push_back(made(p, Kind::Tdg, g.qubits)); break;
    default: break;
  }
  return out;
}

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

// V·P(k·a)·V⁻¹ on `t` with the change of basis `before` and its inverse
// `after`, the phase under `extra` further controls.
Steps conjugated(const Prim& p, std::uint32_t t, const std::vector<std::pair<Kind, double>>& before,
                 const std::vector<std::uint32_t>& extra, double angle,
                 const std::vector<std::pair<Kind, double>>& after) {
  Steps out;
  auto one = [&](Kind kind, double param) {
    if (kind_param_count(kind) == 0) {
      out.push_back(made(p, kind, {t}));
    } else {
      out.push_back(made(p, kind, {t}, {param}));
    }
  };
  for (const auto& [kind, param] : before) one(kind, param);
  out.push_back(made_under(p, extra, Kind::P, t, angle));
  for (const auto& [kind, param] : after) one(kind, param);
  return out;
}

// The steps of a swap of a and b whose middle phase stands under `extra`.
Steps swap_root(const Prim& p, std::uint32_t a, std::uint32_t b, const std::vector<std::uint32_t>& extra, double k) {
  Steps out;
  out.push_back(made(p, Kind::Cx, {a, b}));
  out.push_back(made(p, Kind::H, {a}));
  out.push_back(made_under(p, extra, Kind::P, a, k * kPi));
  out.push_back(made(p, Kind::H, {a}));
  out.push_back(made(p, Kind::Cx, {a, b}));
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
      // iswap³ written as the two rotations whose product it is.
      std::vector<std::pair<Kind, std::vector<double>>> out;
      out.emplace_back(Kind::Rxx, std::vector<double>{kHalfPi});
      out.emplace_back(Kind::Ryy, std::vector<double>{kHalfPi});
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
  switch (g.kind) {
    case Kind::S: return cycle4(p, g, up(n, 4), Kind::S, Kind::Z, Kind::Sdg);
    case Kind::Sdg: return cycle4(p, g, down(n, 4), Kind::S, Kind::Z, Kind::Sdg);
    case Kind::Sx: return cycle4(p, g, up(n, 4), Kind::Sx, Kind::X, Kind::Sxdg);
    case Kind::Sxdg: return cycle4(p, g, down(n, 4), Kind::Sx, Kind::X, Kind::Sxdg);
    case Kind::T: return t_power(p, g, up(n, 8));
    case Kind::Tdg: return t_power(p, g, down(n, 8));
    case Kind::Iswap: {
      Steps out;
      const std::int64_t r = up(n, 4);
      if (r == 1) out.push_back(made(p, Kind::Iswap, g.qubits));
      if (r == 2) {
        out.push_back(made(p, Kind::Z, {g.qubits.at(0)}));
        out.push_back(made(p, Kind::Z, {g.qubits.at(1)}));
      }
      if (r == 3) {
        for (auto& [kind, params] : inverse(Kind::Iswap, {})) out.push_back(made(p, kind, g.qubits, std::move(params)));
      }
      return out;
    }
    case Kind::U:
    case Kind::Cu:
      return std::nullopt;
    default:
      break;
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
  internal_fault("a gate kind without an integer power rule");
}

std::optional<std::vector<Prim>> root(const Prim& p, double k) {
  if (const auto* phase = std::get_if<G::Phase>(&p.gate.v)) {
    return Steps{Prim{p.controls, std::nullopt, G{G::Phase{k * wrapped(phase->angle)}}}};
  }
  if (std::holds_alternative<G::Barrier>(p.gate.v)) return Steps{p};
  const auto& g = std::get<G::Gate>(p.gate.v);
  const auto& q = g.qubits;
  using B = std::vector<std::pair<Kind, double>>;
  const B none;
  const B hadamard{{Kind::H, 0.0}};
  const B into_y{{Kind::Sdg, 0.0}, {Kind::H, 0.0}};
  const B out_of_y{{Kind::H, 0.0}, {Kind::S, 0.0}};
  const B into_h{{Kind::Ry, -kQuarterPi}};
  const B out_of_h{{Kind::Ry, kQuarterPi}};
  switch (g.kind) {
    case Kind::Id: return Steps{};
    case Kind::X:
      if (k == 0.5) return Steps{made(p, Kind::Sx, q)};
      return conjugated(p, q.at(0), hadamard, {}, k * kPi, hadamard);
    case Kind::Y: return conjugated(p, q.at(0), into_y, {}, k * kPi, out_of_y);
    case Kind::Z: return conjugated(p, q.at(0), none, {}, k * kPi, none);
    case Kind::S: return conjugated(p, q.at(0), none, {}, k * kHalfPi, none);
    case Kind::Sdg: return conjugated(p, q.at(0), none, {}, k * -kHalfPi, none);
    case Kind::T: return conjugated(p, q.at(0), none, {}, k * kQuarterPi, none);
    case Kind::Tdg: return conjugated(p, q.at(0), none, {}, k * -kQuarterPi, none);
    case Kind::H: return conjugated(p, q.at(0), into_h, {}, k * kPi, out_of_h);
    case Kind::Sx: return conjugated(p, q.at(0), hadamard, {}, k * kHalfPi, hadamard);
    case Kind::Sxdg: return conjugated(p, q.at(0), hadamard, {}, -k * kHalfPi, hadamard);
    case Kind::P:
    case Kind::Cp: return Steps{made(p, g.kind, q, {k * wrapped(g.params.at(0))})};
    case Kind::U:
    case Kind::Cu: return std::nullopt;
    case Kind::Cx: return conjugated(p, q.at(1), hadamard, {q.at(0)}, k * kPi, hadamard);
    case Kind::Cy: return conjugated(p, q.at(1), into_y, {q.at(0)}, k * kPi, out_of_y);
    case Kind::Cz: return Steps{made(p, Kind::Cp, q, {k * kPi})};
    case Kind::Ch: return conjugated(p, q.at(1), into_h, {q.at(0)}, k * kPi, out_of_h);
    case Kind::Swap: return swap_root(p, q.at(0), q.at(1), {q.at(1)}, k);
    case Kind::Iswap:
      return Steps{made(p, Kind::Rxx, q, {k * -kHalfPi}), made(p, Kind::Ryy, q, {k * -kHalfPi})};
    case Kind::Ccx: return conjugated(p, q.at(2), hadamard, {q.at(0), q.at(1)}, k * kPi, hadamard);
    case Kind::Ccz: return conjugated(p, q.at(2), none, {q.at(0), q.at(1)}, k * kPi, none);
    case Kind::Cswap: return swap_root(p, q.at(1), q.at(2), {q.at(0), q.at(2)}, k);
    default: break;
  }
  if (rotation(g.kind)) {
    const double theta = g.params.at(0);
    if (!(std::fabs(theta) < kTwoPi)) return std::nullopt;
    return Steps{made(p, g.kind, q, {theta * k})};
  }
  internal_fault("a gate kind without a root rule");
}

R<std::vector<Prim>> Elab::power(std::vector<Prim> prims, const ast::Loc& at, double k) {
  KIV_TRY(Steps out, raised(*this, std::move(prims), at, k));
  return within_range(*this, std::move(out), at, k);
}

}  // namespace kiv_zuverur::qasm::elab
