/*
 * Decides one intent against the program a job ran and writes the answer as a JSON record. The
 * entry point reads the intent's kind, checks it against the program's bits and hands it to a
 * sampled run with a statistical test, to the exact distribution or to a comparison with a
 * reference program. A question that cannot be settled comes back as an ordinary record marked
 * unchecked, while an intent that does not read is an error. The parts share no changing state:
 * the record is passed along by value and gains members on the way.
 */
#include "engine/judge/check.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/checks/equiv.hpp"
#include "engine/refusal.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/checks/stats.hpp"
#include "engine/verdict/verdict.hpp"
#include "engine/verdict/distribution.hpp"
#include "engine/request/sampled.hpp"
#include "json.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"
#include "engine/request/form.hpp"

namespace kiv_zuverur::engine::verdict {

namespace {

// Up to 64 distinct outcomes are listed with their counts; from 65 on the record gives only how
// many there were.
constexpr std::size_t kMostListedCounts = 64;

// Marks an error as one of the intent itself. Errors from reading the noise or from the sampled
// run are passed on without this tag.
Error tagged(Error inner) { return refusal::tag(std::move(inner), "J020"); }

// Only the exact string "proof" asks for one; a missing member or any other value leaves evidence
// good enough.
bool requires_proof(const Json& intent) { return json::string_member(intent, "require") == "proof"; }

// The intent's own "name" and "note", copied as they stand, last.
Json with_own_members(Json record, const Json& intent) {
  for (const char* own : {"name", "note"}) {
    if (const Json* value = json::member(intent, own)) record[own] = *value;
  }
  return record;
}

// Keeps the members gathered so far, so the record shows how far the check came: a run that could
// not be planned has a seed and shots but no method.
Json unchecked(Json record, std::string why) {
  record["outcome"] = "unchecked";
  record["strength"] = "none";
  record["why"] = std::move(why);
  return record;
}

// An unknown name gives "none", so a new way of deciding claims no strength until it is added
// here.
std::string_view strength_of_how(std::string_view how) {
  if (how == "exact" || how == "state" || how == "shape" || how == "tableau" || how == "rewrites") return "proof";
  if (how == "random") return "evidence";
  return "none";
}

// The record of an equivalence answer: its verdict decides the outcome, its
// "how" the strength, and a random-input answer counts as evidence only.
Json equivalence_record(std::string_view kind, const Json& answer, bool proof) {
  const std::string how(json::string_member(answer, "how").value_or("none"));
  const std::string_view verdict = json::string_member(answer, "verdict").value_or("");
  std::string why(json::string_member(answer, "why").value_or(""));
  std::string_view outcome = "unchecked";
  std::string_view strength = "none";
  // Only agreement is held back when a proof is required: "equivalent" by "random" then stays
  // unchecked with strength "none". A difference found by "random" still fails, with strength
  // "evidence".
  if (verdict == "equivalent" && !(how == "random" && proof)) {
    outcome = "holds";
    strength = strength_of_how(how);
  } else if (verdict == "different") {
    outcome = "fails";
    strength = strength_of_how(how);
  }
  if (outcome == "unchecked" && how == "random") why += "; the intent requires a proof";
  Json record = Json::object();
  record["kind"] = kind;
  record["outcome"] = outcome;
  record["strength"] = strength;
  record["how"] = how;
  record["why"] = std::move(why);
  if (const Json* phase = json::member(answer, "global_phase")) record["global_phase"] = *phase;
  return record;
}

// The kind is also the name of the member that holds the reference program's text, so one lookup
// serves both kinds.
Result<Json> check_equivalence(std::string_view kind, const Json& intent, const qasm::Program& program,
                               std::uint64_t memory_bound) {
  const std::string_view text = json::string_member(intent, kind).value_or("");
  const auto reading = qasm::read_with(text, qasm::Inputs{});
  if (!reading.ok()) return tagged(Error::wrapped("the reference does not read: ", reading.error().to_error()));
  const qasm::Program& reference = reading->program;
  Json answer;
  // "equivalent" compares the programs as they are, while any other kind reaching this point
  // compares the states they prepare. That needs the same number of bits and the same qubit behind
  // each bit, or the outcomes could not be set side by side.
  if (kind == "equivalent") {
    answer = equiv::equivalent_programs(program, reference, memory_bound);
  } else if (program.bit_count == reference.bit_count &&
             qasm::readout(program.pairs) == qasm::readout(reference.pairs)) {
    answer = equiv::same_state(program, reference, memory_bound);
  } else {
    // This answer is made without simulating anything. "shape" counts as proof, so the record says
    // "fails" with strength "proof".
    answer = Json::object({{"verdict", "different"},
                           {"how", "shape"},
                           {"why", "they write different qubits to the bits, so their outcomes are not alike"}});
  }
  return with_own_members(equivalence_record(kind, answer, requires_proof(intent)), intent);
}

Result<Json> check_sampled(const Json& intent, const catalog::JobRequest& request, std::uint64_t memory_bound) {
  const std::string_view program = request.qasm().value_or("");
  const Json sampled = sampled_request(intent, request, program);
  // NaN stands for a missing alpha. JSON has no such number, so the record shows null for it.
  const double alpha = json::number_member(intent, "alpha").value_or(std::numeric_limits<double>::quiet_NaN());
  Json record = Json::object();
  record["kind"] = "sampled";
  record["how"] = json::string_member(intent, "test").value_or("");
  record["seed"] = catalog::whole_number(json::member(sampled, "seed")).value_or(1);
  record["shots"] = catalog::whole_number(json::member(sampled, "shots")).value_or(1);
  record["alpha"] = std::isfinite(alpha) ? Json(alpha) : Json();

  const registry::Registry& registry = registry::builtins();
  const auto planned = registry.plan_within(sampled, memory_bound);
  // Not being able to run here says nothing about the program, so it gives an unchecked record and
  // not an error.
  if (!planned.ok()) {
    return unchecked(std::move(record), "the run the test samples does not run in this job: " + planned.error().message);
  }
  const catalog::Plan& plan = *planned;
  record["method"] = plan.method;
  // A plan that was made may still ask for more than the bound, so its own estimate is compared
  // before anything runs.
  if (plan.memory_bytes > memory_bound) {
    return unchecked(std::move(record), "the run the test samples needs about " + mib(plan.memory_bytes) +
                                            ", more than this job was admitted with (" + mib(memory_bound) + ")");
  }
  KIV_TRY(const Json result, registry.run(sampled, plan));
  return judge_samples(std::move(record), intent, result);
}

}  // namespace

Result<Json> judge_samples(Json record, const Json& intent, const Json& result) {
  // With part of the outcomes left out, a test would take an unlisted outcome for one never
  // sampled, so none is made.
  if (const auto omitted = catalog::whole_number(json::member(result, "omitted_shots")); omitted && *omitted > 0) {
    return unchecked(std::move(record),
                     "the run has more distinct outcomes than its counts list, so the test cannot see them all");
  }
  stats::Counts observed;
  if (const Json* counts = json::member(result, "counts"); counts != nullptr && counts->is_object()) {
    for (const auto& [outcome, count] : counts->items()) {
      // A count that is not a whole number is skipped. If that leaves nothing, as with {"00": 1.5,
      // "11": "3"}, the test below refuses for want of samples.
      if (const auto n = catalog::whole_number(&count)) observed[outcome] = *n;
    }
  }
  stats::Distribution stated;
  if (const Json* given = json::member(intent, "sampled"); given != nullptr && given->is_object()) {
    for (const auto& [outcome, p] : given->items()) stated[outcome] = p.is_number() ? p.get<double>() : 0.0;
  }
  const std::string test(json::string_member(intent, "test").value_or(""));
  const double alpha = json::number_member(intent, "alpha").value_or(std::numeric_limits<double>::quiet_NaN());
  auto tested = stats::goodness_of_fit(test, observed, stated, alpha);
  if (!tested.ok()) return tagged(tested.error());
  Json fit = std::move(*tested);

  const double p = json::number_member(fit, "p_value").value_or(0.0);
  const std::string note(json::string_member(fit, "note").value_or(""));
  // The number quoted is the shots in the record, not the sum of the counts.
  const std::string samples = std::to_string(catalog::whole_number(json::member(record, "shots")).value_or(1)) +
                              " samples (seed " + std::to_string(catalog::whole_number(json::member(record, "seed")).value_or(1)) +
                              ", on " + std::string(json::string_member(record, "method").value_or("")) + ")";
  const std::string alpha_text = text::display(alpha);
  const bool rejected = json::bool_member(fit, "rejected") == true;
  const auto impossible = catalog::whole_number(json::member(fit, "impossible_outcomes"));
  // Rejection is looked at before the demand for a proof, so a failed test fails the intent either
  // way; only agreement is lowered to unchecked.
  if (rejected) {
    record["outcome"] = "fails";
    record["strength"] = "evidence";
    // When an outcome of stated probability 0 was sampled, the note names it and no p-value is
    // quoted.
    record["why"] = impossible && *impossible > 0
                        ? samples + " are not consistent with the intent's distribution: " + note
                        : samples + " are not consistent with the intent's distribution: p = " + text::exponent(p, 3) +
                              " < α = " + alpha_text + "; " + note;
  } else if (requires_proof(intent)) {
    record["outcome"] = "unchecked";
    record["strength"] = "none";
    record["why"] = samples + " are consistent with the intent's distribution (p = " + text::fixed(p, 4) +
                    " ≥ α = " + alpha_text + "), but a statistical test is evidence and the intent requires a proof";
  } else {
    record["outcome"] = "holds";
    record["strength"] = "evidence";
    record["why"] = samples + " are consistent with the intent's distribution: p = " + text::fixed(p, 4) +
                    " ≥ α = " + alpha_text + ", by " + note;
  }
  record["fit"] = std::move(fit);
  record["outcomes"] = observed.size();
  if (observed.size() <= kMostListedCounts) {
    Json counts = Json::object();
    for (const auto& [outcome, n] : observed) counts[outcome] = n;
    record["counts"] = std::move(counts);
  }
  return with_own_members(std::move(record), intent);
}

Result<Json> check_intent_for_in(const Json& intent, const Json& request, const qasm::Program& program,
                                 std::uint64_t memory_bound) {
  return check_intent_for_in(intent, catalog::JobRequest(request), program, memory_bound);
}

Result<Json> check_intent_for_in(const Json& intent, const catalog::JobRequest& request, const qasm::Program& program,
                                 std::uint64_t memory_bound) {
  const auto form = shape(intent);
  if (!form.ok()) return tagged(form.error());
  const std::string& kind = *form;
  // Sampled intents leave before the noise is read here; their path builds a run from the whole
  // request instead.
  if (kind == "sampled") {
    KIV_CHECK(fit({intent}, program.bit_count));
    return check_sampled(intent, request, memory_bound);
  }
  // Read for equivalence kinds too, so a noise member that does not read ends their check,
  // although the comparison itself is given no noise.
  KIV_TRY(const catalog::Noise noise, catalog::noise_in(registry::builtins().channels, request));
  KIV_CHECK(fit({intent}, program.bit_count));
  if (kind == "distribution") {
    // The pointer is null without noise; otherwise it points into the local above, which outlives
    // the call.
    KIV_TRY(Json record, distribution(intent, program, noise.model ? &*noise.model : nullptr, memory_bound));
    return with_own_members(std::move(record), intent);
  }
  return check_equivalence(kind, intent, program, memory_bound);
}

}  // namespace kiv_zuverur::engine::verdict
