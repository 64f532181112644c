// The gates a program may call without defining them: the built-in kinds
// under their OpenQASM 3 and 2 names, seven further OpenQASM 2 library gates
// written in those kinds, and the dense operator of a short list of steps
// with which a program's own gate of a built-in name is compared.
#include <cmath>
#include <string>

#include "qasm/elab/elab.hpp"
#include "qasm/library.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {


// The step starts with no controls and no tangents; `controlled` adds its controls to the result
// afterwards.
Prim step(Kind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
  return Prim{{}, std::nullopt, G{G::Gate{kind, std::move(qubits), std::move(params)}}};
}

// `kind` on qubit k, controlled (on 1) by the k qubits before it.
Prim controlled(Kind kind, const std::vector<std::uint32_t>& qubits, std::size_t k) {
  Prim p = step(kind, {qubits[k]});
  for (std::size_t i = 0; i < k; ++i) p.controls.emplace_back(qubits[i], true);
  return p;
}

}  // namespace

// Turns one call into at most two steps: the gate and, where the called name's convention differs
// from the kind's matrix, a global phase. `param_count` belongs to the name as called and can be
// below the kind's own count: u2 is called with two angles, while its step carries three. A wrong
// count, a parameter that is not finite or an angle out of range fails before any step is built.
R<std::vector<Prim>> Elab::expand_builtin(std::string_view name, Kind kind, std::size_t param_count,
                                          const std::vector<double>& params,
                                          const std::vector<std::uint32_t>& targets, const ast::Loc& at,
                                          std::optional<std::vector<std::vector<double>>> tangents) {
  const std::size_t arity = kind_arity(kind);
  if (targets.size() != arity || params.size() != param_count) {
    return fail("Q104", at,
                std::string(name) + " takes " + std::to_string(param_count) + " parameters and " +
                    std::to_string(arity) + " qubits");
  }
  for (double p : params) {
    if (!std::isfinite(p)) return fail("Q117", at, std::string(name) + " has a parameter that is not finite");
  }
  std::vector<double> full = params;
  // Two angles stand for (φ, λ) with θ = π/2, so the missing one goes in front. `tangents` runs
  // parallel to the parameters, so the constant needs a row of zeros at the same index; without it
  // the later rows would belong to the wrong angles. The three-parameter Cu gets its fourth angle,
  // 0, at the end in the same way.
  if (kind == Kind::U && full.size() == 2) {
    full.insert(full.begin(), kHalfPi);
    if (tangents && !tangents->empty()) tangents->insert(tangents->begin(), std::vector<double>(tangents->front().size()));
  } else if (kind == Kind::Cu && full.size() == 3) {
    full.push_back(0.0);
    if (tangents && !tangents->empty()) tangents->push_back(std::vector<double>(tangents->front().size()));
  }
  // Checked here as well as where the op enters the program, so that the
  // refusal names the gate as called, before a modifier rewrites it.
  KIV_CHECK(angles_within(kind, full, at));

  // OpenQASM 2's U, and u3 and u2 everywhere, are the kind's matrix times
  // e^(−i(φ+λ)/2); OpenQASM 3's U carries e^(iθ/2), so that U(π, 0, π) is i·X.
  double phase = 0.0;
  // Must be worked out before `full` is moved into the gate step. For example, u2(0, π) has become
  // (π/2, 0, π) and gets the phase −π/2.
  if (name == "u3" || name == "u2" || (name == "U" && version == 1)) {
    phase = -(full[1] + full[2]) / 2.0;
  } else if (name == "U") {
    phase = full[0] / 2.0;
  }

  std::vector<Prim> out;
  out.push_back(Prim{{}, std::move(tangents), G{G::Gate{kind, targets, std::move(full)}}});
  // Negative zero equals zero here, so u3(θ, 0, 0), whose phase comes out as −0.0, stays a single
  // step.
  if (!(phase == 0.0)) out.push_back(Prim{{}, std::nullopt, G{G::Phase{phase}}});
  return out;
}

// Gives the parameter and qubit counts of a library gate, or nothing for another name.
// `library_gate` checks its qubits against this table, so the two must change together: a new row
// without a branch there would fall through to the steps of rc3x.
std::optional<std::pair<std::size_t, std::size_t>> qelib1_gate(std::string_view name) {
  struct Row {
    std::string_view name;
    std::size_t params;
    std::size_t qubits;
  };
  static constexpr Row kRows[] = {
      {"u0", 1, 1}, {"csx", 0, 2}, {"c3x", 0, 4}, {"c3sqrtx", 0, 4}, {"c4x", 0, 5}, {"rccx", 0, 3}, {"rc3x", 0, 4},
  };
  for (const Row& r : kRows) {
    if (r.name == name) return std::make_pair(r.params, r.qubits);
  }
  return std::nullopt;
}

std::vector<Prim> Elab::library_gate(std::string_view name, const std::vector<std::uint32_t>& q) const {
  const auto counts = qelib1_gate(name);
  if (!counts || q.size() != counts->second) internal_fault("a library gate without its checked counts");
  // An empty list is the identity: u0 leaves no step behind.
  if (name == "u0") return {};
  if (name == "csx") return {controlled(Kind::Sx, q, 1)};
  if (name == "c3x") return {controlled(Kind::X, q, 3)};
  if (name == "c3sqrtx") return {controlled(Kind::Sx, q, 3)};
  if (name == "c4x") return {controlled(Kind::X, q, 4)};
  const auto h = [&](std::uint32_t t) { return step(Kind::H, {t}); };
  const auto p = [&](std::uint32_t t, double angle) { return step(Kind::P, {t}, {angle}); };
  const auto cx = [&](std::uint32_t c, std::uint32_t t) { return step(Kind::Cx, {c, t}); };
  if (name == "rccx") {
    const std::uint32_t a = q[0], b = q[1], c = q[2];
    // A Toffoli up to relative phases. With a = 0 the quarter turns cancel and c is unchanged;
    // with a = 1, b = 0 an X is left between the two H, which is Z on c; with both 1, c gets Y.
    // The signs and the order of the turns carry this.
    return {h(c),     p(c, kQuarterPi), cx(b, c), p(c, -kQuarterPi), cx(a, c),
            p(c, kQuarterPi), cx(b, c), p(c, -kQuarterPi), h(c)};
  }
  // rc3x
  const std::uint32_t a = q[0], b = q[1], c = q[2], d = q[3];
  // With c = 0 the opening and closing H, P, P, H groups cancel, and the middle part leaves only
  // phases on d: none unless a and b are both 1, then i for d = 0 and −i for d = 1.
  return {h(d),     p(d, kQuarterPi),  cx(c, d), p(d, -kQuarterPi), h(d),     cx(a, d),
          p(d, kQuarterPi), cx(b, d),  p(d, -kQuarterPi), cx(a, d), p(d, kQuarterPi), cx(b, d),
          p(d, -kQuarterPi), h(d),     p(d, kQuarterPi),  cx(c, d), p(d, -kQuarterPi), h(d)};
}

// The sets are asked in this order, so a name that is both calibrated and a subroutine is reported
// as calibrated. The plain "unknown gate" is left for names found in none of them.
Diagnostic Elab::unknown_gate(const ast::Name& name) const {
  const std::string& n = name.text;
  if (opaque_names.contains(n)) {
    return fail("Q126", name.loc, n + " is declared `opaque`: its matrix is not known, so it cannot run");
  }
  if (calibrated_names.contains(n)) {
    return fail("Q126", name.loc,
                n + " has a calibration but no `gate` definition: its matrix is not known, so it cannot run");
  }
  if (defs.contains(n)) return fail("Q211", name.loc, n + " is a subroutine, not a gate");
  return fail("Q103", name.loc, "unknown gate " + n);
}

// Builds the operator of `prims` on `qubits`, where a qubit's index in that list is its position
// in the matrix: with {7, 3}, qubit 3 is position 1. A control or target outside the list gives
// nullopt. Barriers match neither branch below and add nothing.
std::optional<library::Local> local(const std::vector<Prim>& prims, const std::vector<std::uint32_t>& qubits) {
  const auto position = [&](std::uint32_t q) -> std::optional<std::uint32_t> {
    for (std::size_t i = 0; i < qubits.size(); ++i) {
      if (qubits[i] == q) return static_cast<std::uint32_t>(i);
    }
    return std::nullopt;
  };
  library::Local m = library::Local::identity(static_cast<std::uint32_t>(qubits.size()));
  for (const Prim& prim : prims) {
    std::vector<library::Control> controls;
    for (const auto& [q, positive] : prim.controls) {
      const auto at = position(q);
      if (!at) return std::nullopt;
      controls.push_back(library::Control{*at, positive});
    }
    if (const auto* g = std::get_if<G::Gate>(&prim.gate.v)) {
      std::vector<std::uint32_t> targets;
      for (std::uint32_t q : g->qubits) {
        const auto at = position(q);
        if (!at) return std::nullopt;
        targets.push_back(*at);
      }
      m.gate(g->kind, g->params, targets, controls);
    } else if (const auto* ph = std::get_if<G::Phase>(&prim.gate.v)) {
      m.phase(controls, ph->angle);
    }
  }
  return m;
}

// The phase of π/2 applies only where qubit 0 is 1, so that block is i·X and the other stays the
// identity. This is the controlled form of OpenQASM 3's U(π, 0, π), whose i turns into a relative
// phase under a control.
library::Local controlled_ix() {
  library::Local m = library::Local::identity(2);
  const std::uint32_t pair[] = {0, 1};
  m.gate(Kind::Cx, {}, pair, {});
  const library::Control first[] = {{0, true}};
  m.phase(first, kHalfPi);
  return m;
}

}  // namespace kiv_zuverur::qasm::elab
