/*
 * Checks a job's contract by itself and gathers the externs its callouts declare. `contract_form`
 * runs one helper per group of rules, in rule order, and each appends plain sentences to a shared
 * list; only at the end is each sentence marked as said of the contract. No helper stops the
 * others, so one broken contract can give many sentences. What the modules' helper finds is passed
 * on to the callouts' helper, which is why they run in that order.
 */
#include "engine/wasmq/contract.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "engine/wasmq/form.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::wasmq {

namespace {

using json::member_or_null;
using ContractSentences = std::vector<std::string>;

constexpr Wide kMostModulesTotal = ~std::uint64_t{0};  // the modules' total stops at 2^64 - 1

// "rule 3: it has no `run`" -> "rule 3: the contract: it has no `run`".
std::string said_of_the_contract(const std::string& s) {
  // The first ": " ends the rule's number, so a later one inside quoted JSON is left alone.
  const std::size_t colon = s.find(": ");
  if (colon != std::string::npos && colon >= 5 && s.compare(0, 5, "rule ") == 0) {
    return s.substr(0, colon) + ": the contract: " + s.substr(colon + 2);
  }
  return "the contract: " + s;
}

// A missing member reads as null and is checked all the same, so a contract without a run is told
// that it has no `run`, that its run is not an object and that its budgets is not an object.
void contract_members(const Json& contract, ContractSentences& out) {
  const Json& run = member_or_null(contract, "run");
  members(3, contract, "it", kContractMembers, {}, out);
  members(3, member_or_null(contract, "program"), "its program", kProgramMembers, {}, out);
  members(3, run, "its run", kRunMembers, {}, out);
  members(3, member_or_null(run, "fuel"), "its budgets", kBudgetMembers, {}, out);
}

void contract_profile_and_program(const Json& contract, ContractSentences& out) {
  const Json& given = member_or_null(contract, "profile");
  // A missing profile is null, which equals no string, and is reported here too.
  if (given != profile(Version::one)) {
    out.push_back(sentence({"rule 4: its profile is ", json::dump(given), ", not ", profile(Version::one)}));
  }
  const Json& program = member_or_null(contract, "program");
  if (!program_pinned(program)) {
    out.push_back(sentence({"rule 5: its program is ", json::dump(program), ", not a digest and a length"}));
  }
  const Json& inputs = member_or_null(program, "inputs");
  if (!inputs_whole(inputs)) {
    out.push_back(sentence({"rule 5: its program's inputs are ", json::dump(inputs), ", not whole numbers"}));
  }
}

// Rule 6; gives whether any module exists for the callouts to name.
bool contract_modules(const Json& contract, ContractSentences& out) {
  // Modules that are missing or not an array read as an empty list, and so count as holding no
  // module.
  const Json::array_t& modules = elements(member_or_null(contract, "modules"));
  if (modules.empty()) {
    out.push_back("rule 6: it holds no module");
    return false;
  }
  Wide total = 0;
  for (const Json& module : modules) {
    members(6, module, "a module", kModuleMembers, {}, out);
    if (!module_pinned(module)) {
      // Only the members that pin a module are shown, which keeps its priors out of the sentence;
      // one that is missing appears as null.
      Json shown = Json::object();
      for (const char* name : {"name", "blake3", "bytes"}) shown[name] = member_or_null(module, name);
      out.push_back(sentence({"rule 6: a module is ", json::dump(shown), ", not a name, a digest and a length"}));
    }
    // Bytes that are not a count stay out of the total; the module has already been reported for
    // them above.
    if (const auto bytes = count(member_or_null(module, "bytes")))
      total = std::min(add(total, *bytes), kMostModulesTotal);
    const Json& priors = member_or_null(module, "priors");
    if (!priors.is_array()) out.push_back(sentence({"rule 6: a module's priors are ", json::dump(priors)}));
    // Priors that are not an array give no elements, so the sentence above is all that is said of
    // them.
    for (const Json& prior : elements(priors)) {
      members(6, prior, "a prior", kPriorMembers, {}, out);
      if (!prior_pinned(prior)) {
        out.push_back(sentence({"rule 6: a prior is ", json::dump(prior), ", not a name, a digest and a length"}));
      }
    }
  }
  if (total > kMostModulesBytes) {
    out.push_back(sentence({"rule 6: its modules hold ", decimal(total), " bytes, past ", decimal(kMostModulesBytes)}));
  }
  return true;
}

// Collects the externs even from callouts that break the rule, so the set holds each extern given
// as a string.
Externs contract_callouts(const Json& contract, bool modules_exist, ContractSentences& out) {
  const std::size_t module_count = elements(member_or_null(contract, "modules")).size();
  const Json::array_t& callouts = elements(member_or_null(contract, "callouts"));
  Externs externs;
  std::set<std::uint64_t> named;
  for (const Json& callout : callouts) {
    members(7, callout, "a callout", kCalloutMembers, {}, out);
    const Json& name = member_or_null(callout, "extern");
    const auto module = count(member_or_null(callout, "module"));
    // `module` is tested before it is read. Modules are numbered from 0, so with 2 modules a
    // callout may name 0 or 1, and 2 is refused.
    if (!name.is_string() || !member_or_null(callout, "export").is_string() || !module || *module >= module_count ||
        !modules_exist) {
      out.push_back(
          sentence({"rule 7: a callout is ", json::dump(callout), ", not an extern, a module it holds and an export"}));
    }
    // The insert fails when the name is already held, so a third callout for the same extern is
    // reported again.
    if (name.is_string() && !externs.insert(name.get<std::string>()).second) {
      out.push_back(sentence({"rule 7: two callouts for the extern ", in_quotes(name.get_ref<const std::string&>())}));
    }
    // A number past the last module may enter the set too, but the loop below looks up only
    // modules that exist. With 2 modules and callouts naming just 0, module 1 is reported.
    if (module) named.insert(*module);
  }
  if (callouts.empty()) out.push_back("rule 7: it names no callout");
  if (modules_exist) {
    for (std::uint64_t i = 0; i < module_count; ++i) {
      if (!named.contains(i)) out.push_back(sentence({"rule 7: module ", decimal(i), " is named by no callout"}));
    }
  }
  return externs;
}

void contract_run(const Json& contract, ContractSentences& out) {
  const Json& run = member_or_null(contract, "run");
  const Json& shots = member_or_null(run, "shots");
  const auto shot_count = count(shots);
  if (!shot_count || *shot_count < 1 || *shot_count > kMostShots) {
    out.push_back(
        sentence({"rule 8: its shots are ", json::dump(shots), ", where a run takes 1 to ", decimal(kMostShots)}));
  }
  const Json& seed = member_or_null(run, "seed");
  // 0 is a count, and so a valid seed.
  if (!count(seed)) out.push_back(sentence({"rule 8: its seed is ", json::dump(seed)}));
  const Json& method = member_or_null(run, "method");
  if (!method_allowed(Version::one, method)) {
    out.push_back(
        sentence({"rule 8: its method is ", json::dump(method), ", where this version of the profile has stabilizer"}));
  }
  const Json& state = member_or_null(run, "state");
  if (state != "shot" && state != "job") {
    out.push_back(
        sentence({"rule 8: its state is ", json::dump(state), ", where an instance lives for a `shot` or the `job`"}));
  }
  const Json& budgets = member_or_null(run, "fuel");
  for (std::string_view name : kBudgetMembers) {
    const Json& budget = member_or_null(budgets, name);
    const auto fuel = count(budget);
    // The run's total budget has only to be a count, while the other budgets must also stay within
    // `kMostStretchFuel`.
    const bool bounded = name != "per_job";
    if (!fuel || (bounded && *fuel > kMostStretchFuel)) {
      out.push_back(
          sentence({"rule 8: its fuel ", name, " is ", json::dump(budget), ", past what a run may be given"}));
    }
  }
}

}  // namespace

Externs contract_form(const Json& contract, std::vector<std::string>& problems) {
  // Sentences are gathered apart from `problems`, so those the caller already had there do not get
  // the contract's prefix.
  ContractSentences found;
  contract_members(contract, found);
  contract_profile_and_program(contract, found);
  const bool modules_exist = contract_modules(contract, found);
  Externs externs = contract_callouts(contract, modules_exist, found);
  contract_run(contract, found);
  for (const std::string& s : found) problems.push_back(said_of_the_contract(s));
  return externs;
}

}  // namespace kiv_zuverur::engine::wasmq
