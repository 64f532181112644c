/*
 * Runs a registered pass and decides whether its output may replace the circuit it was given.
 * Control goes through a fixed series of gates: the input's gate set, the pass itself, the shape
 * of its ops, a round trip through program text, the output's gate set, and last an equivalence
 * check. Malformed ops end in an error, while an output that is merely refused gives back the old
 * ops with a "rejected" record. A pass that states a distance bound is measured on dense matrices
 * against that bound and the remaining budget; one without a bound goes to the equivalence ladder.
 */
#include "engine/compile/runner.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/compile/compile.hpp"
#include "engine/checks/equiv.hpp"
#include "engine/refusal.hpp"
#include "engine/rewrite/render.hpp"
#include "engine/synth/mat.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::compile {

namespace {

using Json = nlohmann::ordered_json;
using qasm::Kind;
using qasm::Op;
using registry::GateSet;

// The widest circuit the dense check multiplies out, and the most work it
// may take: the gates of both circuits times 4^n.
constexpr std::uint32_t kWidestDense = 8;
constexpr double kMostDenseWork = 2e8;

// Any answers first, so it also admits whole ops. For the other sets the whole test must come
// before the kind test: an x held under extra controls still has the kind X and would otherwise
// count as a basis gate.
bool in_set(GateSet set, const Op& op) {
  if (set == GateSet::Any) return true;
  if (op.is_whole()) return false;
  if (fixed_basis_kind(op.kind)) return true;
  if (op.kind != Kind::Rz) return false;
  // Basis takes an rz without looking at its angle, even a missing one; such an op is caught later
  // when the text is read back. Clifford+T has to look, and the emptiness test keeps params[0] in
  // range. π/4 + 1e-13 still counts as a quarter multiple, 0.1 does not.
  return set == GateSet::Basis || (!op.params.empty() && quarter_multiple(op.params[0]).has_value());
}

// Builds the error for ops that do not form a circuit. It leaves registered_pass as a failure, not
// as a rejected record.
Error malformed(std::string message) { return Error{refusal::tag(std::move(message), "J064")}; }

// The first op that names a qubit the program lacks or one qubit twice.
Status shape(const std::string& name, std::span<const Op> ops, std::uint32_t n) {
  // Runs before the ops are rendered or turned into matrices, so those steps only meet wires below
  // n.
  for (const Op& op : ops) {
    for (const std::uint32_t q : op.qubits) {
      if (q >= n) {
        return malformed("the pass " + name + " gave a gate on qubit " + std::to_string(q) + " of a " +
                         std::to_string(n) + "-qubit program");
      }
    }
    // Looks for each qubit among those after it: for a cx on {2, 2} the first 2 finds the second.
    // At the last position the range is empty.
    for (std::size_t i = 0; i < op.qubits.size(); ++i) {
      if (std::find(op.qubits.begin() + static_cast<std::ptrdiff_t>(i) + 1, op.qubits.end(), op.qubits[i]) !=
          op.qubits.end()) {
        return malformed("the pass " + name + " gave a " + std::string(qasm::kind_name(op.kind)) +
                         " on one qubit twice");
      }
    }
  }
  return success();
}

// Whether the ops, written as program text, read back as as many gates: a
// gate with the wrong number of qubits or parameters does not.
bool reads_back(std::span<const Op> ops, std::uint32_t n) {
  const std::string text = rewrite::render(ops, n, {}, 0);
  const auto read = qasm::parse_lines_with(text, qasm::Inputs{});
  // Only the number of gates is compared. Whether they are the right gates is left to the
  // equivalence check that follows.
  return read.ok() && read->first.ops.size() == ops.size();
}

// Copies the ops into a program that has qubits but no classical bits set, which is what both
// equivalence checks work on.
qasm::Program circuit(std::span<const Op> ops, std::uint32_t n) {
  qasm::Program program;
  program.ops.assign(ops.begin(), ops.end());
  program.qubit_count = n;
  return program;
}

// What an equivalence check hands back. The distance is what the compile's budget is charged, so
// it is 0 for a rejected output, where the old circuit stands.
struct Checked {
  Json record;
  double distance = 0.0;
};

// The tests run from cheapest to most specific: size, a distance that is not a number, the pass's
// bound, then the budget left. A distance equal to either limit still passes.
Checked fidelity(const qasm::Program& before, const qasm::Program& after, double bound, double left) {
  const std::uint32_t n = before.qubit_count;
  const std::size_t gates = before.ops.size() + after.ops.size();
  // ldexp(1, 2n) is 4^n as a double, so the product cannot overflow an integer. At 8 qubits, 3051
  // gates give 199,950,336 and run, while 3052 give 200,015,872 and are refused.
  if (n > kWidestDense || static_cast<double>(gates) * std::ldexp(1.0, 2 * static_cast<int>(n)) > kMostDenseWork) {
    Json r = record("the dense unitaries of the circuit before and after", "rejected");
    r["why"] = std::to_string(n) + " qubits and " + std::to_string(gates) +
               " gates: wider than the dense check runs (" + std::to_string(kWidestDense) + " qubits)";
    r["by"] = "engine";
    return {std::move(r), 0.0};
  }
  const double d = synth::mat::distance(synth::mat::Dense::of(n, after.ops), synth::mat::Dense::of(n, before.ops));
  // Filled by hand so that the measured distance and the bound stand before the verdict; a
  // rejected record therefore still shows what was measured.
  Json r = Json::object();
  r["how"] = "the dense unitaries of the circuit before and after, their operator-norm distance up to a global phase";
  r["by"] = "engine";
  r["distance"] = record_number(d);
  r["max_distance"] = record_number(bound);
  if (std::isnan(d)) {
    // A matrix that could not be built measures nothing; passing it would
    // certify an output no one compared.
    r["verdict"] = "rejected";
    r["why"] = "the output's distance from the circuit before is not a number: a gate's matrix could not be built";
    return {std::move(r), 0.0};
  }
  if (d > bound) {
    r["verdict"] = "rejected";
    r["why"] = "the output is " + text::shortest_exponent(d) + " from the circuit before, more than the pass's bound " +
               text::shortest_exponent(bound);
    return {std::move(r), 0.0};
  }
  // A pass may keep its own bound and still cost too much: with an epsilon of 1e-3 and 9.995e-4
  // already spent only 5e-7 is left, and a distance of 5e-5 is refused.
  if (d > left) {
    r["verdict"] = "rejected";
    r["why"] = "the output is " + text::shortest_exponent(d) + " from the circuit before, more than the " +
               text::shortest_exponent(left) + " left of the compile's budget";
    return {std::move(r), 0.0};
  }
  // Even an "exact" output hands back its measured distance, so small roundings are charged too.
  r["verdict"] = d <= tolerance::kExactDistance ? "exact" : "approximate";
  return {std::move(r), d};
}

// Falls back to the given word when the answer is no object, the key is absent or its value is not
// a string, so reading the ladder's answer does not throw.
std::string text_member(const Json& answer, std::string_view key, std::string_view otherwise) {
  if (answer.is_object()) {
    const auto found = answer.find(key);
    if (found != answer.end() && found->is_string()) return found->get<std::string>();
  }
  return std::string(otherwise);
}

Checked ladder(const qasm::Program& before, const qasm::Program& after) {
  Json answer = equiv::equivalent_programs(before, after);
  const std::string how = text_member(answer, "how", "none");
  const std::string verdict = text_member(answer, "verdict", "");
  const bool equivalent = verdict == "equivalent";
  std::string why;
  // Starts from refusal, so an output is accepted only through one of the two branches that change
  // the word.
  std::string_view word = "rejected";
  if (equivalent && (how == "tableau" || how == "rewrites")) {
    word = "proof";
  } else if (equivalent && how == "exact") {
    word = "exact";
  } else if (verdict == "different") {
    why = "the output is not the circuit before";
  } else if (equivalent) {
    why = "the ladder found the two equal on random inputs alone, which is evidence, not a check a compile certifies";
  } else {
    // An answer without a verdict also ends here, because the missing word reads as empty.
    why = "the ladder does not decide it: " + text_member(answer, "why", "");
  }
  Json r = record("the whole circuit against the circuit before, by the equivalence ladder (" + how + ")", word);
  r["by"] = "engine";
  // Moves the answer away, so how, verdict and why have to be read from it before this point.
  r["ladder"] = std::move(answer);
  if (word == "rejected") r["why"] = std::move(why);
  return {std::move(r), 0.0};
}

}  // namespace

bool inside(GateSet set, std::span<const Op> ops) {
  return std::all_of(ops.begin(), ops.end(), [set](const Op& op) { return in_set(set, op); });
}

Result<PassOutput> registered_pass(const registry::Pass& pass, const PassInput& input) {
  const std::string name = pass.name();
  const GateSet takes = pass.takes();
  // Asked before the pass runs, so a pass does not see gates it did not declare.
  if (!inside(takes, input.ops)) {
    return unchanged(input.ops, "the circuit holds gates outside what the pass takes (" +
                                    std::string(registry::gate_set_word(takes)) + ")");
  }
  KIV_TRY(PassOutput given, pass.run(input));
  const std::uint32_t n = input.qubits;
  KIV_CHECK(shape(name, given.ops, n));
  if (!reads_back(given.ops, n)) {
    return malformed("the pass " + name + " gave gates that do not read back as the same circuit");
  }
  // The pass's own record is set aside as a plain statement; the verdict comes from the runner
  // alone.
  Json said = std::move(given.record);

  PassOutput out;
  const GateSet gives = pass.gives();
  // Refused before the equivalence check is chosen, and without the pass's own statement in the
  // record.
  if (!inside(gives, given.ops)) {
    out.ops.assign(input.ops.begin(), input.ops.end());
    out.record = record("the gates it gives, against what it declares", "rejected");
    out.record["why"] =
        "its output holds gates outside what it declares it gives (" + std::string(registry::gate_set_word(gives)) + ")";
    out.record["by"] = "engine";
    return out;
  }

  const qasm::Program before = circuit(input.ops, n);
  qasm::Program after = circuit(given.ops, n);
  Checked checked;
  if (const std::optional<double> bound = pass.check()) {
    // Only the dense check reads the budget, so the options are required on this branch alone.
    if (input.options == nullptr) internal_fault("a pass run without the compile's options");
    checked = fidelity(before, after, *bound, input.options->epsilon - input.spent);
  } else {
    checked = ladder(before, after);
  }
  // A pass that left its record null gets no "said" key at all.
  if (!said.is_null()) checked.record["said"] = std::move(said);

  out.record = std::move(checked.record);
  out.distance = checked.distance;
  // Verdict and ops are settled together: a rejected record goes with the input's ops, the other
  // verdicts with the new ones.
  if (out.record["verdict"] == "rejected") {
    out.ops.assign(input.ops.begin(), input.ops.end());
  } else {
    out.ops = std::move(after.ops);
  }
  return out;
}

}  // namespace kiv_zuverur::engine::compile
