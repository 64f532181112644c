/*
 * Decides whether a program text does the same as a specification's reference at each input size,
 * and what it costs. The reference is parsed once per instance when the evaluator is made; judging
 * then parses the candidate at those same instances, in the same order, and stops at the first
 * size that fails. Gate and connectivity rules are applied on a strict pass. If one of them is
 * what failed, a second pass without them finds out whether the program would otherwise have been
 * accepted, and that result is attached to the refusal.
 */
#include "engine/discover/evaluator.hpp"

#include <cmath>
#include <ranges>
#include <set>

#include "engine/checks/critique.hpp"
#include "engine/checks/equiv.hpp"
#include "engine/run/run.hpp"
#include "json.hpp"
#include "qasm/read/binding.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::discover {

namespace {

// The message becomes part of the refusal's failure text; the rule is the structured form that
// evaluate reports under "broke".
struct Broken {
  std::string message;
  Json rule;
};

// Folds ASCII letters only, whatever the locale. It is applied to the specification's names;
// broken_rule looks up the result of gate_name as it stands.
std::string lower(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The allowed names as a list; an empty name is allowed but adds nothing.
std::string joined(const std::set<std::string>& names) {
  return text::joined(names | std::views::filter([](const std::string& name) { return !name.empty(); }));
}

std::string qubit_text(const std::vector<std::uint32_t>& qubits) {
  std::string out = "[";
  for (std::size_t k = 0; k < qubits.size(); ++k) {
    if (k > 0) out += ", ";
    out += std::to_string(qubits[k]);
  }
  return out + "]";
}

// The first gate outside the allowed set, then (on a line) the first gate
// whose qubits are not consecutive.
std::optional<Broken> broken_rule(const qasm::Program& program, const std::optional<std::set<std::string>>& allowed,
                                  Connectivity connectivity) {
  // Without a set every gate passes, while an empty set refuses the first gate met. Gates are
  // tested before connectivity, so a program breaking both rules is reported for its gate.
  if (allowed) {
    for (const qasm::Op& op : program.ops) {
      const std::string name = critique::gate_name(op.kind);
      if (allowed->count(name) == 0) {
        return Broken{
            "it uses `" + name + "`, which the specification does not allow (allowed: " + joined(*allowed) + ")",
            Json{{"kind", "gates"}, {"gate", name}}};
      }
    }
  }
  if (connectivity == Connectivity::line) {
    for (const qasm::Op& op : program.ops) {
      // Fewer than two qubits have no neighbours to test, and an empty list would give
      // minmax_element nothing to point at.
      if (op.qubits.size() < 2) continue;
      const auto [low, high] = std::minmax_element(op.qubits.begin(), op.qubits.end());
      // Distinct qubits are consecutive, in whatever order, when their span is one less than their
      // count: 2, 4, 3 gives 4 - 2 = 2 and passes, while 0, 2 gives 2 against 1 and breaks the
      // rule.
      if (*high - *low != op.qubits.size() - 1) {
        return Broken{"`" + critique::gate_name(op.kind) + "` acts on qubits " + qubit_text(op.qubits) +
                          ", which are not neighbours on the line",
                      Json{{"kind", "connectivity"}}};
      }
    }
  }
  return std::nullopt;
}

std::string string_or(const Json& object, std::string_view key, std::string_view fallback) {
  const std::optional<std::string_view> found = json::string_member(object, key);
  return std::string(found ? *found : fallback);
}

// A measure that is missing, negative or stored as a floating-point number counts as 0.
std::uint64_t whole_measure(const Json& measures, std::string_view name) {
  const Json* value = json::member(measures, name);
  if (value == nullptr) return 0;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  // The JSON library stores signed and unsigned integers as different kinds, so a non-negative
  // signed value needs its own case.
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) return value->get<std::uint64_t>();
  return 0;
}

Json instance_json(const Instance& instance) {
  Json out = Json::object();
  for (const auto& [name, value] : instance) out[name] = value;
  return out;
}

// The sizes passed in are those compared before the refusal, so the caller still sees how far the
// program got.
Evaluation refused(std::vector<Json> sizes, std::string failure) {
  Evaluation out;
  out.failure = std::move(failure);
  out.sizes = std::move(sizes);
  return out;
}

}  // namespace

// Optional members are left out when unset rather than written as null; "verified" and "sizes" are
// written every time.
Json Evaluation::to_json() const {
  Json out = Json::object();
  out["verified"] = verified;
  if (strength) out["strength"] = *strength;
  if (failure) out["failure"] = *failure;
  out["sizes"] = sizes;
  if (cost) out["cost"] = run::number(*cost);
  if (axes) out["axes"] = Json::array({(*axes)[0], (*axes)[1]});
  if (aberration) out["aberration"] = *aberration;
  return out;
}

Result<Evaluator> Evaluator::make(Spec spec) {
  KIV_CHECK(spec.check());
  std::vector<Reference> references;
  for (Instance& instance : spec.instances()) {
    Result<std::pair<qasm::Program, std::vector<std::size_t>>> read = qasm::parse_lines_with(spec.reference, instance);
    if (!read.ok()) return Error::wrapped("the reference at " + describe(instance) + ": ", read.error());
    if (read->first.steps) {
      return Error{"the reference at " + describe(instance) +
                   " measures in the middle or acts on what it measured; the workbench compares circuits whose "
                   "measurements all come at the end"};
    }
    // The instance is moved only here, after the error texts above have used it. The order of
    // references fixes the order of sizes in judge.
    references.push_back({std::move(instance), std::move(read->first)});
  }
  // judge reads the last size after its loop, so an evaluator must not exist without a reference.
  if (references.empty()) stop_program("a specification checks at least one size");
  std::optional<std::set<std::string>> allowed;
  // An absent list leaves the set unset, meaning no restriction, which differs from an empty list.
  // Names differing only in case become one entry.
  if (spec.gates) {
    allowed.emplace();
    for (const std::string& name : *spec.gates) allowed->insert(lower(name));
  }
  return Evaluator(std::move(spec), std::move(allowed), std::move(references));
}

// The second member of the result is set only when a strict rule was broken; evaluate relies on
// that to tell such refusals from the others.
Judgement Evaluator::judge(std::string_view source, bool strict) const {
  Result<std::vector<std::string>> declared = qasm::inputs(source);
  if (!declared.ok()) return {refused({}, "it does not read: " + declared.error().message), std::nullopt};
  const std::set<std::string, std::less<>> taken(declared->begin(), declared->end());
  std::set<std::string, std::less<>> given;
  for (const auto& [name, values] : spec_.inputs) given.insert(name);
  // The names must match in both directions, whatever their order: a program declaring only n is
  // refused if the specification gives n and k.
  if (taken != given) {
    return {refused({}, "it takes inputs " + name_set(taken) + ", and the specification gives values for " +
                            name_set(given)),
            std::nullopt};
  }

  std::vector<Json> sizes;
  std::optional<std::string> strength;
  for (const Reference& reference : references_) {
    const std::string at = describe(reference.instance);
    Result<std::pair<qasm::Program, std::vector<std::size_t>>> read =
        qasm::parse_lines_with(source, reference.instance);
    if (!read.ok())
      return {refused(std::move(sizes), "at " + at + ": it does not read: " + read.error().message), std::nullopt};
    const qasm::Program& candidate = read->first;
    if (strict) {
      // Rules are tested before the comparison, so the size that breaks one does not appear in the
      // sizes.
      if (std::optional<Broken> broke = broken_rule(candidate, allowed_, spec_.connectivity)) {
        return {refused(std::move(sizes), "at " + at + ": " + broke->message), std::move(broke->rule)};
      }
    }
    const Json comparison = spec_.task == Task::prepares ? equiv::same_state(candidate, reference.program)
                                                         : equiv::equivalent_programs(candidate, reference.program);
    // A comparison without a verdict reads as "unchecked", which is refused below like anything
    // other than "equivalent".
    const std::string verdict = string_or(comparison, "verdict", "unchecked");
    const std::string how = string_or(comparison, "how", "none");
    Json size = Json::object();
    size["inputs"] = instance_json(reference.instance);
    size["verdict"] = verdict;
    size["how"] = how;
    size["measures"] = critique::measures(candidate);
    // Added before the verdict is tested, so a size that fails the comparison is still reported
    // with its measures.
    sizes.push_back(std::move(size));
    if (verdict != "equivalent") {
      return {refused(std::move(sizes),
                      "at " + at + ": " + verdict + " (" + how + "): " + string_or(comparison, "why", "")),
              std::nullopt};
    }
    // Keeps the weakest method over the sizes: "exact" followed by "random" leaves "random", and a
    // later "tableau" does not raise it again.
    if (!strength || rank(how) < rank(*strength)) strength = how;
  }

  // The order of the additions is part of the result: names ascending
  // within an instance, instances in order.
  double cost = -0.0;
  for (const Json& size : sizes) {
    // Adding to -0.0 returns the other term unchanged, even a negative zero, which a start at 0.0
    // would not. With a weight of 1 on gates, sizes of 3 and 5 gates give inner sums 3 and 5 and a
    // cost of 8.
    double inner = -0.0;
    for (const auto& [name, weight] : spec_.cost) {
      inner += weight * json::number_member(size["measures"], name).value_or(0.0);
    }
    cost += inner;
  }
  // The axes come from the last instance alone, whereas the cost sums over all of them. They are
  // read before sizes is moved into the result.
  const Json& last = sizes.back()["measures"];
  Evaluation out;
  out.verified = true;
  out.strength = std::move(strength);
  out.cost = cost;
  out.axes = std::array<std::uint64_t, 2>{whole_measure(last, spec_.axes[0]), whole_measure(last, spec_.axes[1])};
  out.sizes = std::move(sizes);
  return {std::move(out), std::nullopt};
}

Evaluation Evaluator::evaluate(std::string_view source) const {
  Judgement strict = judge(source, true);
  // With no rule broken, the program was either accepted or failed for a reason that dropping the
  // rules would not change.
  if (!strict.broke) return std::move(strict.evaluation);
  const Evaluation free = judge(source, false).evaluation;
  // A verified result has its cost and axes set by judge, so they are dereferenced below without a
  // test.
  if (free.verified) {
    Json aberration = Json::object();
    aberration["rule"] = strict.evaluation.failure ? Json(*strict.evaluation.failure) : Json(nullptr);
    aberration["broke"] = std::move(*strict.broke);
    aberration["cost"] = run::number(*free.cost);
    aberration["axes"] = Json::array({(*free.axes)[0], (*free.axes)[1]});
    aberration["strength"] = free.strength ? Json(*free.strength) : Json(nullptr);
    // The evaluation stays a refusal with its own failure text; the aberration only adds what the
    // program would have scored.
    strict.evaluation.aberration = std::move(aberration);
  }
  return std::move(strict.evaluation);
}

// Higher is stronger. A method not named here, "none" included, ranks 0 and so becomes the
// strength of the whole evaluation when compared with a named one.
int rank(std::string_view how) {
  if (how == "exact" || how == "state" || how == "tableau" || how == "rewrites") return 2;
  if (how == "random") return 1;
  return 0;
}

}  // namespace kiv_zuverur::engine::discover
