// Applying one gate once: its modifiers and operands are checked, its name
// is resolved (global phase, the program's own gate, a built-in gate, a
// further OpenQASM 2 library gate), it is expanded into primitive steps,
// `inv` and `pow` act on those steps, and the added controls go in front of
// every step. Nothing is emitted here: the caller turns the steps into ops
// or collects them into an enclosing gate's expansion.
#include <bit>
#include <cmath>
#include <set>
#include <string>

#include "numeric/gates.hpp"
#include "qasm/elab/elab.hpp"
#include "qasm/library.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

namespace M = ast::Modifier;

constexpr std::size_t kControlLimit = 16;
constexpr std::size_t kWholeControlLimit = 255;
constexpr std::uint32_t kDefinitionDepth = 32;

using Tangents = std::vector<std::vector<double>>;

std::string too_many_controls(std::size_t limit, bool whole) {
  std::string m = "modifiers add at most " + std::to_string(limit) + " controls here";
  if (!whole) {
    m += ", written in standard gates; a job on the state vector holds a gate under as many as 255 as one, and on "
         "the bit-exact method with \"options\": {\"controls\": \"whole\"}";
  }
  return m;
}

// Keeps the nesting depth one level deeper for as long as it lives.
class Deeper {
 public:
  explicit Deeper(std::size_t& depth) : depth_(depth) { ++depth_; }
  ~Deeper() { --depth_; }
  Deeper(const Deeper&) = delete;
  Deeper& operator=(const Deeper&) = delete;

 private:
  std::size_t& depth_;
};

bool all_finite(const std::vector<double>& values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

std::vector<std::uint64_t> bit_patterns(const std::vector<double>& values) {
  std::vector<std::uint64_t> out;
  out.reserve(values.size());
  for (double v : values) out.push_back(std::bit_cast<std::uint64_t>(v));
  return out;
}

}  // namespace

R<std::vector<Prim>> Elab::applied(const std::vector<ast::ModifierKind>& modifiers, const ast::Name& name,
                                   const std::vector<double>& params, const std::vector<std::uint32_t>& qubits,
                                   const ast::Loc& at, std::uint32_t def_depth) {
  const std::string& n = name.text;
  const bool is_gphase = n == "gphase";
  const auto defined = gates.find(n);
  const GateDef* def = defined == gates.end() ? nullptr : defined->second.get();
  // Keep the definition alive while its body runs, whatever the body does to the table.
  const std::shared_ptr<const GateDef> def_hold = def ? defined->second : nullptr;
  const std::optional<BuiltinGate> built = builtin(n);

  // 1. The controls the modifiers add, with their polarities in order.
  const std::size_t limit = whole ? kWholeControlLimit : kControlLimit;
  std::vector<bool> polarity;
  for (const ast::ModifierKind& m : modifiers) {
    const auto* c = std::get_if<M::Ctrl>(&m);
    if (!c) continue;
    i128 count = 1;
    if (c->count) {
      KIV_TRY(i128 given, int_of(*c->count));
      count = given;
    }
    if (count < 1) return fail("Q207", c->loc, "a control modifier adds at least one control");
    if (static_cast<i128>(polarity.size()) + count > static_cast<i128>(limit)) {
      return fail("Q208", c->loc, too_many_controls(limit, whole));
    }
    polarity.insert(polarity.end(), static_cast<std::size_t>(count), c->positive);
  }
  const std::size_t added = polarity.size();

  // 2. Under controls, the operands are the controls and the gate's own qubits.
  if (added > 0) {
    std::size_t own = 0;
    if (is_gphase) {
      own = 0;
    } else if (def) {
      own = def->qubits.size();
    } else if (built) {
      own = kind_arity(built->kind);
    } else if (const auto extra = qelib1_gate(n)) {
      own = extra->second;
    } else {
      return unknown_gate(name);
    }
    if (qubits.size() != own + added) {
      return fail("Q104", at,
                  n + " under " + std::to_string(added) + " added control(s) takes " + std::to_string(own + added) +
                      " qubits, given " + std::to_string(qubits.size()));
    }
  }

  // 3. No qubit twice, controls included: the first qubit met again is named.
  if (qubits.size() <= 16) {
    for (std::size_t j = 1; j < qubits.size(); ++j) {
      for (std::size_t i = 0; i < j; ++i) {
        if (qubits[i] == qubits[j]) {
          return fail("Q109", at, "qubit " + std::to_string(qubits[j]) + " named twice in one gate");
        }
      }
    }
  } else {
    std::set<std::uint32_t> seen;
    for (std::uint32_t q : qubits) {
      if (!seen.insert(q).second) return fail("Q109", at, "qubit " + std::to_string(q) + " named twice in one gate");
    }
  }

  // 4. One nesting level for the application.
  if (depth >= kDepthLimit) return fail("Q006", at, nest_message());
  const Deeper deeper_here(depth);

  // 5. The argument tangents, when the gradient mode tracks them.
  std::optional<Tangents> arg_tangents;
  if (tangents) {
    arg_tangents = std::exchange(tangents->arguments, std::nullopt);
    if (!arg_tangents) arg_tangents = Tangents(params.size(), std::vector<double>(tangents->seeds, 0.0));
    if (!modifiers.empty()) {
      for (const auto& row : *arg_tangents) {
        for (double t : row) {
          if (!(t == 0.0)) {
            return fail("Q129", at,
                        "`" + n +
                            "` depends on a parameter under a modifier (`ctrl @`, `negctrl @`, `inv @`, `pow @`), "
                            "which the reader lowers to other gates; write the gate it makes (`crx(θ)`, `rx(-θ)`), "
                            "or keep the parameter out of the modified gate");
          }
        }
      }
    }
  }

  // 6. Program gates nest at most kDefinitionDepth deep.
  if (def_depth > kDefinitionDepth) {
    return fail("Q209", at, "gate definitions nest deeper than " + std::to_string(kDefinitionDepth));
  }

  // 7. The gate itself, on the qubits after the added controls.
  const std::vector<std::uint32_t> targets(qubits.begin() + static_cast<std::ptrdiff_t>(added), qubits.end());
  const auto run_definition = [&]() -> R<std::vector<Prim>> {
    return expand_defined(*def, n, params, targets, at, def_depth, arg_tangents ? &*arg_tangents : nullptr);
  };
  std::vector<Prim> prims;
  if (is_gphase) {
    if (params.size() != 1) return fail("Q104", at, "gphase takes 1 parameter");
    if (!std::isfinite(params[0])) return fail("Q117", at, "gphase has a parameter that is not finite");
    if (!gates::angle_within(params[0])) {
      return fail("Q117", at,
                  gates::angle_refusal("gphase(" + text::brief(params[0]) + ")", "the angle", params[0]).message);
    }
    prims.push_back(Prim{{}, std::nullopt, G{G::Phase{params[0]}}});
  } else if (def && built) {
    // The program's own gate of a built-in name: the built-in gate when the
    // two are the same gate for these parameters, else the definition, noted.
    const bool comparable = def->params.size() == built->params && def->qubits.size() == kind_arity(built->kind) &&
                            all_finite(params);
    if (!comparable) {
      KIV_TRY(prims, run_definition());
    } else {
      const auto key = std::make_pair(n, bit_patterns(params));
      const auto memo = gate_memo.find(key);
      bool same = false;
      std::optional<std::vector<Prim>> own;
      if (memo != gate_memo.end()) {
        same = memo->second;
      } else {
        KIV_TRY(std::vector<Prim> from_def, run_definition());
        KIV_TRY(std::vector<Prim> from_builtin, expand_builtin(n, built->kind, built->params, params, targets, at));
        const std::optional<library::Local> a = local(from_def, targets);
        const std::optional<library::Local> b = local(from_builtin, targets);
        same = a && b &&
               (a->equals(*b) || (version == 1 && a->equals_up_to_phase(*b)) ||
                (n == "CX" && a->equals(controlled_ix())));
        gate_memo.emplace(key, same);
        own = std::move(from_def);
      }
      if (same) {
        KIV_TRY(prims, expand_builtin(n, built->kind, built->params, params, targets, at, arg_tangents));
      } else {
        if (!gate_seen.contains(n)) {
          gate_seen.insert(n);
          note("Q213", at,
               "`" + n +
                   "` is the program's own gate: its definition is not the gate the reader has built in under that "
                   "name, global phase included, so the definition is what runs");
        }
        if (own) {
          prims = std::move(*own);
        } else {
          KIV_TRY(prims, run_definition());
        }
      }
    }
  } else if (built) {
    KIV_TRY(prims, expand_builtin(n, built->kind, built->params, params, targets, at, arg_tangents));
  } else if (def) {
    KIV_TRY(prims, run_definition());
  } else if (const auto extra = qelib1_gate(n)) {
    if (params.size() != extra->first || targets.size() != extra->second) {
      return fail("Q104", at,
                  n + " takes " + std::to_string(extra->first) + " parameters and " + std::to_string(extra->second) +
                      " qubits");
    }
    prims = library_gate(n, targets);
  } else {
    return unknown_gate(name);
  }

  // 8. `inv` and `pow`, the modifier nearest the gate first.
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) {
    if (std::holds_alternative<M::Inv>(*m)) {
      prims = invert(std::move(prims));
    } else if (const auto* p = std::get_if<M::Pow>(&*m)) {
      const bool outer_remainder = std::exchange(remainder_seen, false);
      R<Val> exponent = known(p->exponent);
      const bool remainder = std::exchange(remainder_seen, outer_remainder);
      if (!exponent.ok()) return std::move(exponent).error();
      KIV_TRY(double k, real_of(*exponent, remainder, p->exponent.loc));
      KIV_TRY(prims, power(std::move(prims), p->loc, k));
    }
  }

  // 9. The added controls go in front of every step's own controls.
  if (added > 0) {
    for (Prim& prim : prims) {
      std::vector<std::pair<std::uint32_t, bool>> controls;
      controls.reserve(added + prim.controls.size());
      for (std::size_t i = 0; i < added; ++i) controls.emplace_back(qubits[i], polarity[i]);
      controls.insert(controls.end(), prim.controls.begin(), prim.controls.end());
      prim.controls = std::move(controls);
    }
  }
  return prims;
}

}  // namespace kiv_zuverur::qasm::elab
