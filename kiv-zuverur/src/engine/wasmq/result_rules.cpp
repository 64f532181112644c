/*
 * Holds one job result to its contract and writes a sentence for each break it meets, going on
 * after the first. result_form gathers references into both documents in a ResultTerms and hands
 * it to six groups of checks, which share only those references and the list they append to.
 * Values go through `count` before they are compared, so one of the wrong kind becomes a sentence
 * like any other break. Sums are optional totals: a term that is not a count leaves no total, and
 * the sentence then prints None.
 */
#include "engine/wasmq/result_rules.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/receipt.hpp"
#include "engine/wasmq/form.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::wasmq {

namespace {

using json::member_or_null;
using ResultSentences = std::vector<std::string>;

// The first value a total may not reach, so a total that exists fits an unsigned 64-bit integer.
constexpr Wide kBelowTwoTo64 = Wide{1} << 64;

// A total that may not exist, as the sentences print it.
std::string some_or_none(const std::optional<Wide>& total) { return total ? "Some(" + decimal(*total) + ")" : "None"; }

// Adds a count to a total that exists while every term is a count and the
// sum stays below 2^64.
void add_to_total(std::optional<Wide>& total, const Json& term) {
  // An absent total stays absent, so one bad term spoils the sum whatever follows it. The addition
  // cannot wrap, as a total below 2^64 plus a count of at most 2^53 - 1 is far inside 128 bits.
  // For example, 2048 terms of 2^53 - 1 make 2^64 - 2048 and still fit; one more such term resets
  // the total.
  const auto n = count(term);
  if (!total || !n || *total + *n >= kBelowTwoTo64) {
    total.reset();
    return;
  }
  *total += *n;
}

// Two optional totals are the same when both are absent or both hold one value.
bool same_total(const std::optional<std::uint64_t>& given, const std::optional<Wide>& total) {
  // Two absent totals count as equal, so a `used` that is no count, beside a sum that does not
  // exist, draws no rule 15 sentence; rule 13 has already reported the value.
  if (!given || !total) return !given && !total;
  return Wide{*given} == *total;
}

// The values the result rules read more than once, fixed once per check.
struct ResultTerms {
  // The fields are references, so both documents must outlive the struct, and nothing here may be
  // bound to a temporary.
  const Json& contract;
  const Externs& externs;
  const Json& result;
  const Json& run;
  // The contract's fuel limits, taken from its run's `fuel` member; not to be confused with the
  // result's own `fuel` below.
  const Json& budgets;
  const Json& fuel;  // the result's fuel report
  const Json& fuel_callouts;
};

// Rules 10 to 12: compares what the result repeats with the contract's run and version 1's fixed
// values, then tests the two members that have a range or form of their own. The version 2 check
// discards sentences by the prefix "rule 11:" and writes its own, so that prefix must stay as it
// is.
void receipt_and_repeats(const ResultTerms& t, ResultSentences& out) {
  const Json& canon = member_or_null(member_or_null(t.result, "receipt"), "canon");
  if (canon != "rfc8785")
    out.push_back(sentence({"rule 10: the receipt's canon is ", json::dump(canon), ", not rfc8785"}));

  const Json& method = member_or_null(t.run, "method");
  // The wanted values are copied into this table, so fixed texts and contract members are compared
  // by one loop. The accuracy can be dereferenced because version 1 has one for whatever the
  // method is.
  const std::pair<const char*, Json> expected[] = {
      {"format", std::string(result_format(Version::one))},
      {"profile", std::string(profile(Version::one))},
      {"method", method},
      {"shots", member_or_null(t.run, "shots")},
      {"seed", member_or_null(t.run, "seed")},
      {"accuracy", *accuracy(Version::one, method)},
      {"energy", unmetered_energy()},
  };
  for (const auto& [name, want] : expected) {
    const Json& given = member_or_null(t.result, name);
    if (!receipt::same(given, want)) {
      out.push_back(sentence({"rule 11: the result's ", name, " is ", json::dump(given), ", not ", json::dump(want)}));
    }
  }

  const Json& qubits = member_or_null(t.result, "qubits");
  const auto qubit_count = count(qubits);
  // Absence, a wrong kind, 0 and a number past the limit all end in the same sentence, which
  // quotes the value as given.
  if (!qubit_count || *qubit_count < 1 || *qubit_count > most_qubits(Version::one, method)) {
    out.push_back(sentence({"rule 12: the result's qubits are ", json::dump(qubits)}));
  }
  const Json& transcript = member_or_null(t.result, "transcript_blake3");
  if (!digest(transcript)) {
    out.push_back(sentence({"rule 12: the result's transcript_blake3 is ", json::dump(transcript), ", not a digest"}));
  }
}

// Rules 13 to 15: the report must repeat the contract's budget, stay inside it, and add up.
// Callouts are checked one by one while their fuel and calls are summed, and the sums are compared
// only after the last one.
void fuel_report(const ResultTerms& t, ResultSentences& out) {
  members(13, t.fuel, "the fuel", kFuelMembers, {}, out);
  const Json& budget = member_or_null(t.fuel, "budget");
  if (!receipt::same(budget, t.budgets)) {
    out.push_back(sentence(
        {"rule 13: the fuel's budget is ", json::dump(budget), ", where the contract gives ", json::dump(t.budgets)}));
  }
  // A budget that is missing or not a count reads as 0, so any fuel above 0 is then past it.
  const std::uint64_t per_job = count_or_zero(member_or_null(t.budgets, "per_job"));
  const Json& used = member_or_null(t.fuel, "used");
  const auto used_count = count(used);
  if (!used_count || *used_count > per_job) {
    out.push_back(sentence({"rule 13: fuel used ", json::dump(used), " is past the run's budget ", decimal(per_job)}));
  }

  const std::uint64_t per_call = count_or_zero(member_or_null(t.budgets, "per_call"));
  if (!t.fuel_callouts.is_object()) {
    out.push_back(sentence({"rule 14: the fuel of the callouts is ", json::dump(t.fuel_callouts), ", not an object"}));
  }
  // Both totals start at 0 and not absent. With no callouts, the fuel used must equal the
  // instances' fuel and the result must state 0 callouts. With 40 for the instances and callouts
  // of 100 and 60, `used` must be 200.
  std::optional<Wide> fuel_total = 0;
  std::optional<Wide> calls_total = 0;
  add_to_total(fuel_total, member_or_null(t.fuel, "instances"));
  if (t.fuel_callouts.is_object()) {
    for (const auto& [name, entry] : t.fuel_callouts.items()) {
      members(14, entry, sentence({"callout ", name, "'s fuel"}), kCalloutFuelMembers, {}, out);
      if (!t.externs.contains(name)) {
        out.push_back(sentence({"rule 14: fuel for ", name, ", a callout the contract does not name"}));
      }
      const Json& max = member_or_null(entry, "max");
      const Json& spent = member_or_null(entry, "fuel");
      const Json& calls = member_or_null(entry, "calls");
      const auto max_count = count(max);
      const auto spent_count = count(spent);
      const auto call_count = count(calls);
      // `max` is the dearest single call, so holding it to the per-call budget covers the other
      // calls too.
      if (!max_count || *max_count > per_call) {
        out.push_back(sentence({"rule 14: callout ", name, " used ", json::dump(max), " in one call, past the budget ",
                                decimal(per_call)}));
      }
      // One call cannot use more than all calls of the callout together: a `max` of 120 beside a
      // `fuel` of 100 is reported. A value that is no count on either side is reported here as
      // well.
      if (!max_count || !spent_count || *max_count > *spent_count) {
        out.push_back(sentence({"rule 14: callout ", name, "'s largest call, ", json::dump(max), ", is past its fuel, ",
                                json::dump(spent)}));
      }
      // An entry stands for a callout that was called, so 0 calls is a break; a callout never
      // called has to be left out.
      if (!call_count || *call_count < 1) {
        out.push_back(sentence({"rule 14: callout ", name, " has fuel for ", json::dump(calls), " calls"}));
      }
      if (!spent_count) out.push_back(sentence({"rule 14: callout ", name, "'s fuel is ", json::dump(spent)}));
      // A bad entry is still added, which makes the total absent; skipping it would leave a sum
      // that looks complete.
      add_to_total(fuel_total, spent);
      add_to_total(calls_total, calls);
    }
  }

  if (!same_total(used_count, fuel_total)) {
    out.push_back(sentence({"rule 15: fuel used ", json::dump(used), ", where the instances and the calls add up to ",
                            some_or_none(fuel_total)}));
  }
  const Json& callouts = member_or_null(t.result, "callouts");
  if (!same_total(count(callouts), calls_total)) {
    out.push_back(
        sentence({"rule 15: ", json::dump(callouts), " callouts, where the fuel counts ", some_or_none(calls_total)}));
  }
}

// Rule 16: the result must list the contract's modules in the same order with the same names and
// digests. However many entries differ, one sentence says so; the shape of each stated module is
// then tested on its own.
void pinned_modules(const ResultTerms& t, ResultSentences& out) {
  const Json& given = member_or_null(t.result, "modules");
  const Json::array_t& stated = elements(given);
  const Json::array_t& pinned = elements(member_or_null(t.contract, "modules"));
  bool differ = stated.size() != pinned.size();
  // Equal lengths are settled before the loop, and `!differ` keeps it from starting otherwise, so
  // `pinned[i]` stays in range.
  for (std::size_t i = 0; !differ && i < stated.size(); ++i) {
    differ = !receipt::same(member_or_null(stated[i], "blake3"), member_or_null(pinned[i], "blake3")) ||
             !receipt::same(member_or_null(stated[i], "name"), member_or_null(pinned[i], "name"));
  }
  if (differ) out.push_back("rule 16: the result's modules are not the ones the contract pins");
  for (const Json& module : stated) {
    members(16, module, "a module of the result", kResultModuleMembers, {}, out);
    const Json& blake3 = member_or_null(module, "blake3");
    if (!digest(blake3)) {
      out.push_back(
          sentence({"rule 16: a module of the result whose blake3 is ", json::dump(blake3), ", not a digest"}));
    }
  }
}

// Rule 17: the instances' fuel may not pass what the contract could have given them, which is the
// sets of instances made, times the calls in one set, times the budget of one such call.
void instance_limit(const ResultTerms& t, ResultSentences& out) {
  Wide lifecycle_calls = 0;
  for (const Json& module : elements(member_or_null(t.contract, "modules"))) {
    // Each module accounts for two calls and one more per prior, so a module with 3 priors adds 5.
    lifecycle_calls = add(lifecycle_calls, 2 + elements(member_or_null(module, "priors")).size());
  }
  Wide sets = 1;
  // With the state "job" one set serves the whole run. Otherwise every finished shot has its own
  // set, and a fault adds the set of the shot that stopped.
  if (member_or_null(t.run, "state") != "job") {
    sets = Wide{count_or_zero(member_or_null(t.result, "shots_run"))} +
           (member_or_null(t.result, "status") == "fault" ? 1 : 0);
  }
  // One module with 3 priors, 10 finished shots, a fault and a per-instance budget of 1000 give 11
  // * 5 * 1000 = 55000. The products stop at the largest value, so huge counts cannot wrap into a
  // small limit.
  const Wide limit = times(times(sets, lifecycle_calls), count_or_zero(member_or_null(t.budgets, "per_instance")));
  const Json& instances = member_or_null(t.fuel, "instances");
  const auto fuel = count(instances);
  if (!fuel || *fuel > limit) {
    out.push_back(sentence({"rule 17: the instances' fuel, ", json::dump(instances), ", is past what ", decimal(sets),
                            " of them could be given"}));
  }
}

bool fault_reason_named(const Json& reason) {
  // The kind is tested first because get_ref throws when the value is not a string.
  return reason.is_string() && std::find(kFaultReasons.begin(), kFaultReasons.end(),
                                         reason.get_ref<const std::string&>()) != kFaultReasons.end();
}

bool phase_named(const Json& phase) {
  return phase.is_string() &&
         std::find(kPhases.begin(), kPhases.end(), phase.get_ref<const std::string&>()) != kPhases.end();
}

// Rule 18 for a result whose status is "fault". The phase decides most of it: a fault in a call
// must name a callout and is measured against that callout's fuel entry, while one in another
// phase is measured against the per-instance budget.
void fault_rules(const ResultTerms& t, const std::optional<std::uint64_t>& shots,
                 const std::optional<std::uint64_t>& shots_run, ResultSentences& out) {
  const Json& fault = member_or_null(t.result, "fault");
  const Json& shots_json = member_or_null(t.result, "shots");
  const Json& run_json = member_or_null(t.result, "shots_run");
  members(18, fault, "the fault", kFaultMembers, kFaultOptional, out);

  const Json& reason = member_or_null(fault, "reason");
  if (!fault_reason_named(reason)) {
    out.push_back(sentence({"rule 18: a fault the profile does not name: ", json::dump(reason)}));
  }
  const bool fuel_fault = reason == "fuel_exhausted";
  // A fault leaves at least one shot unfinished, so `shots_run` must be below `shots`, not equal
  // to it.
  if (!shots || !shots_run || *shots_run >= *shots) {
    out.push_back(
        sentence({"rule 18: a fault after ", json::dump(run_json), " of ", json::dump(shots_json), " shots"}));
  }
  const Json& shot = member_or_null(fault, "shot");
  // Shots are numbered from 0: after 7 finished shots the fault is in shot 7. The test for an
  // absent `shots_run` is needed because two absent optionals compare equal.
  if (!shots_run || count(shot) != shots_run) {
    out.push_back(
        sentence({"rule 18: a fault in shot ", json::dump(shot), ", after ", json::dump(run_json), " shots finished"}));
  }
  const Json& phase = member_or_null(fault, "phase");
  if (!phase_named(phase)) {
    out.push_back(sentence({"rule 18: a fault in a phase the profile does not name: ", json::dump(phase)}));
  }
  const bool in_call = phase == "call";

  const Json& module = member_or_null(fault, "module");
  const Json::array_t& modules = elements(member_or_null(t.contract, "modules"));
  if (std::none_of(modules.begin(), modules.end(),
                   [&](const Json& m) { return receipt::same(member_or_null(m, "name"), module); })) {
    out.push_back(sentence({"rule 18: a fault in ", json::dump(module), ", a module the contract does not name"}));
  }
  const std::uint64_t per_instance = count_or_zero(member_or_null(t.budgets, "per_instance"));
  const Json& spent = member_or_null(fault, "fuel");
  const auto spent_count = count(spent);
  // In a call only the kind of value is tested here; its size is compared with the callout's `max`
  // at the end of this function.
  if (!spent_count || (!in_call && *spent_count > per_instance)) {
    out.push_back(sentence({"rule 18: a fault after ", json::dump(spent), " fuel, past the ", decimal(per_instance),
                            " an instance's phase is given"}));
  }

  const Json& callout = member_or_null(fault, "callout");
  // Presence is asked of the object itself, since `callout` reads as null both when it is absent
  // and when it is written as null.
  if (fault.contains("callout")) {
    const bool known = callout.is_string() && t.externs.contains(callout.get_ref<const std::string&>());
    if (!in_call || !known) {
      out.push_back(
          sentence({"rule 18: a fault that names the callout ", json::dump(callout), " in phase ", json::dump(phase)}));
    }
  } else if (in_call) {
    out.push_back("rule 18: a call's fault that names no callout");
  }

  // `at` would throw on an absent member, so it is reached only after `contains`. The run's budget
  // can run out in any phase, the call's only in a call, and the instance's only outside one.
  if (fault.contains("budget")) {
    const Json& budget = fault.at("budget");
    if (!fuel_fault) {
      out.push_back(sentence({"rule 18: a budget, ", json::dump(budget), ", on a fault of ", json::dump(reason)}));
    } else if (!(budget == "run" || (in_call && budget == "call") || (!in_call && budget == "instance"))) {
      out.push_back(
          sentence({"rule 18: a fuel fault of the budget ", json::dump(budget), " in phase ", json::dump(phase)}));
    }
  } else if (fuel_fault) {
    out.push_back("rule 18: a fuel fault that names no budget");
  }

  // The stopped call is itself one of the callout's calls, so the callout must have a fuel entry
  // and the call's fuel cannot pass that entry's `max`. Rule 14 holds `max` to the per-call
  // budget, and through it this call too.
  if (in_call && callout.is_string()) {
    const std::string& name = callout.get_ref<const std::string&>();
    const Json* entry = json::member(t.fuel_callouts, name);
    if (entry == nullptr) {
      out.push_back(
          sentence({"rule 18: a call of ", in_quotes(name), " that stopped, where the fuel counts no call of it"}));
    } else {
      const Json& max = member_or_null(*entry, "max");
      const auto max_count = count(max);
      if (!spent_count || !max_count || *spent_count > *max_count) {
        out.push_back(sentence({"rule 18: a call of ", in_quotes(name), " that stopped after ", json::dump(spent),
                                " fuel, past the most one of its calls used, ", json::dump(max)}));
      }
    }
  }
}

// Reads the two shot counts once and picks the rules by status: a fault needs an unfinished run,
// "ok" needs `shots` and `shots_run` equal and no `fault` member, and any other status is itself
// the break.
void status_rules(const ResultTerms& t, ResultSentences& out) {
  const auto shots = count(member_or_null(t.result, "shots"));
  const auto shots_run = count(member_or_null(t.result, "shots_run"));
  const Json& status = member_or_null(t.result, "status");
  if (status == "fault") {
    fault_rules(t, shots, shots_run, out);
  } else if (status == "ok") {
    if (t.result.contains("fault")) out.push_back("rule 18: a result that is ok and names a fault");
    if (!shots || !shots_run || *shots != *shots_run) {
      out.push_back(sentence({"rule 18: a result that is ok after ", json::dump(member_or_null(t.result, "shots_run")),
                              " of ", json::dump(member_or_null(t.result, "shots")), " shots"}));
    }
  } else {
    out.push_back(sentence({"rule 18: status ", json::dump(status)}));
  }
}

// Rule 19: outcomes are bit strings of one length, each seen at least once, and their counts add
// up to the shots run.
void outcome_counts(const ResultTerms& t, ResultSentences& out) {
  const Json& counts = member_or_null(t.result, "counts");
  if (!counts.is_object()) out.push_back(sentence({"rule 19: the result's counts are ", json::dump(counts)}));
  // Starts at 0, so an empty object agrees only with 0 shots run.
  std::optional<Wide> total = 0;
  std::optional<std::size_t> previous_bits;
  if (counts.is_object()) {
    for (const auto& [outcome, value] : counts.items()) {
      if (!bit_string(Json(outcome))) {
        out.push_back(sentence({"rule 19: an outcome that is not bits: ", in_quotes(outcome)}));
      }
      // Each outcome is compared with the one before it, not with the first: lengths 2, 3, 2 give
      // two sentences.
      if (previous_bits && *previous_bits != outcome.size()) {
        out.push_back(
            sentence({"rule 19: outcomes of ", decimal(*previous_bits), " and ", decimal(outcome.size()), " bits"}));
      }
      previous_bits = outcome.size();
      const auto n = count(value);
      if (!n || *n < 1) {
        out.push_back(sentence({"rule 19: a count of ", json::dump(value), " for ", in_quotes(outcome)}));
      }
      add_to_total(total, value);
    }
  }
  const Json& run_json = member_or_null(t.result, "shots_run");
  const auto shots_run = count(run_json);
  // An absent value is refused on either side, so a total lost to a bad count is reported as None.
  if (!total || !shots_run || *total != *shots_run) {
    out.push_back(
        sentence({"rule 19: counts sum to ", some_or_none(total), ", not the ", json::dump(run_json), " shots run"}));
  }
}

}  // namespace

void result_form(const Json& contract, const Externs& externs, const Json& result, std::vector<std::string>& problems) {
  const Json& run = member_or_null(contract, "run");
  const Json& fuel = member_or_null(result, "fuel");
  // A member that is absent is held as null, so the checks below need no test of their own for a
  // missing `run` or `fuel`. The calls then follow the rule numbers, which is what puts the
  // sentences in rule order.
  const ResultTerms t{
      contract, externs, result, run, member_or_null(run, "fuel"), fuel, member_or_null(fuel, "callouts")};
  receipt_and_repeats(t, problems);
  fuel_report(t, problems);
  pinned_modules(t, problems);
  instance_limit(t, problems);
  status_rules(t, problems);
  outcome_counts(t, problems);
}

}  // namespace kiv_zuverur::engine::wasmq
