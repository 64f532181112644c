/*
 * Checks a finished result's planner statement by deriving each answer again from the contract,
 * the request and the result, and comparing it with what is stated. One entry point takes the
 * contract's limits in turn, one takes a run that ended at its energy ceiling, and one compares
 * the planned shadow run with the run reported. They share no state and write nothing, so they can
 * be called in any order. Missing members are mostly read as JSON null, which is why type tests
 * stand before the typed reads. The arithmetic has to stay the same as where the statement is
 * written, since numbers are compared as exact doubles.
 */
#include "engine/planner/rules.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/receipt.hpp"
#include "engine/planner/decide.hpp"
#include "engine/planner/distance.hpp"
#include "engine/planner/form.hpp"
#include "engine/planner/gate.hpp"
#include "engine/planner/shadow.hpp"
#include "engine/catalog/registry.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::planner {

namespace {

// Up to this value a double holds each whole number exactly, so a count compared through
// get<double>() cannot be rounded across the limit: 2^53 + 1 becomes 2^53 and is still above it.
constexpr double kMostCount = 9007199254740991.0;  // 2^53 - 1
// 2^64, the first value an unsigned 64-bit integer cannot hold. Casting a double this large would
// be undefined, so whole_count refuses it with >= and not >.
constexpr double kTwoTo64 = 18446744073709551616.0;

// The value at a path of member names; null when a step is missing.
const Json& value_at(const Json& value, std::initializer_list<std::string_view> names) {
  // A pointer, because a reference cannot be moved on to the next step. The result may point into
  // `value`, so the document must outlive it.
  const Json* here = &value;
  for (std::string_view name : names) here = &json::member_or_null(*here, name);
  return *here;
}

// Compares by value and not by stored type, so 4 and 4.0 are equal. A string or null is unequal to
// any number.
bool number_is(const Json& value, double expected) {
  return value.is_number() && value.get<double>() == expected;
}

// Both numbers equal as doubles, or neither a number.
bool numbers_agree(const Json& a, const Json& b) {
  // Two values that are not numbers agree even if they differ, such as null and a string. A caller
  // that needs a number has to test for it as well.
  if (a.is_number() != b.is_number()) return false;
  return !a.is_number() || a.get<double>() == b.get<double>();
}

bool says(const Json& value, std::string_view text) {
  // The type test comes first because get_ref throws on a value that is not a string.
  return value.is_string() && value.get_ref<const std::string&>() == text;
}

bool says_one_of(const Json& value, std::initializer_list<std::string_view> texts) {
  return std::any_of(texts.begin(), texts.end(), [&](std::string_view t) { return says(value, t); });
}

// A whole number not below 0 that a 64-bit count holds.
std::optional<std::uint64_t> whole_count(const Json& value) {
  // The range is tested before any cast below. The unsigned case then comes before the integer
  // one, since is_number_integer() is also true for unsigned values and reading those as int64
  // could change large ones. A double such as 3.0 passes as 3.
  if (!whole_not_negative(value) || value.get<double>() >= kTwoTo64) return std::nullopt;
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return static_cast<std::uint64_t>(value.get<double>());
}

bool deadline_holds(double seconds, const Json& deadline, const Json& result) {
  const Json& elapsed = json::member_or_null(deadline, "elapsed_ms");
  std::optional<bool> expected;
  // `expected` stays empty when no time is stated, and "kept" must then be null. With a limit of
  // 0.5 seconds, 500 ms expects true and 501 ms false.
  if (elapsed.is_number()) expected = elapsed.get<double>() <= seconds * 1000.0;
  const Json& own = json::member_or_null(result, "elapsed_ms");
  // A provider's time is its own; a local run's must be the one it reports.
  const bool run_agrees = says(json::member_or_null(result, "method"), "provider") ||
                          json::member(result, "elapsed_ms") == nullptr || numbers_agree(elapsed, own);
  return has_exactly(deadline, {"seconds", "elapsed_ms", "kept"}) &&
         number_is(json::member_or_null(deadline, "seconds"), seconds) &&
         (elapsed.is_null() || whole_not_negative(elapsed)) && kept_is(json::member(deadline, "kept"), expected) &&
         run_agrees;
}

bool energy_holds(double max_joules, const Json& energy, const Json& result) {
  std::optional<double> used;
  std::optional<bool> expected;
  // The stop is looked at first because it settles the answer: a stopped run has not kept its
  // ceiling, whatever the energy reading says.
  if (const Json& stopped = value_at(result, {"stopped", "joules"}); stopped.is_number()) {
    used = stopped.get<double>();
    expected = false;
  } else if (const Json& micro = value_at(result, {"energy", "joules_micro"}); micro.is_number()) {
    // The same division that finish uses, so the exact comparison below holds. 2500000 microjoules
    // give 2.5, which keeps a ceiling of 2.5.
    used = micro.get<double>() / 1000000.0;
    expected = *used <= max_joules;
  }
  const Json& joules = json::member_or_null(energy, "joules");
  // With no reading to compare, the statement must not claim a number.
  const bool joules_hold = used ? number_is(joules, *used) : !joules.is_number();
  return has_exactly(energy, {"max_joules", "joules", "kept"}) &&
         number_is(json::member_or_null(energy, "max_joules"), max_joules) && joules_hold &&
         kept_is(json::member(energy, "kept"), expected);
}

// Works out "kept" as true, false or unknown. It is unknown when the charge is in another
// currency, when its amount is malformed, or when no charge is given and the cost is not said to
// be free.
bool cost_holds(const Contract::Cost& ceiling, const Json& cost, const Json& result) {
  const Json& charged = value_at(result, {"cost", "charged"});
  const Json* free = json::member(json::member_or_null(result, "cost"), "free");
  std::optional<bool> expected;
  bool charged_holds = false;
  if (charged.is_null()) {
    // No charge: a run that says nothing of money cost nothing.
    if (free == nullptr || *free == true) expected = true;
    charged_holds = json::member_or_null(cost, "charged").is_null();
  } else {
    const auto amount = json::string_member(charged, "amount");
    // The amount's form is tested before decimal_cmp reads it. The comparison works on decimal
    // text, so "0.50" keeps a ceiling of "0.5" without rounding through a double.
    if (amount && well_formed_amount(*amount) && json::string_member(charged, "currency") == ceiling.currency) {
      expected = decimal_cmp(*amount, ceiling.amount) <= 0;
    }
    charged_holds = receipt::same(json::member_or_null(cost, "charged"), charged);
  }
  const Json& max_cost = json::member_or_null(cost, "max_cost");
  return has_exactly(cost, {"max_cost", "charged", "kept"}) && has_exactly(max_cost, {"amount", "currency"}) &&
         says(json::member_or_null(max_cost, "amount"), ceiling.amount) &&
         says(json::member_or_null(max_cost, "currency"), ceiling.currency) && charged_holds &&
         kept_is(json::member(cost, "kept"), expected);
}

// The plan of a shadow run that a method was found for.
bool planned_shadow_holds(const Json& request, const Contract& contract, const Json& statement, const Json& result,
                          std::string_view method) {
  const Json& plan = json::member_or_null(statement, "shadow");
  const Json& routes = json::member_or_null(statement, "routes");
  std::optional<double> provider_time;
  // The provider_seconds test guards the read below, because get<double>() throws when a route's
  // seconds are null. If the choice has no such time, the budget rests on the contract's deadline
  // alone.
  if (const auto choice = json::string_member(statement, "choice"); choice && provider_seconds(routes, *choice)) {
    for (const Json& route : routes) {
      if (json::string_member(route, "route") == *choice) {
        provider_time = value_at(route, {"price", "time", "seconds"}).get<double>();
        break;
      }
    }
  }
  // Computed again and then compared for equality with the stated "budget_seconds", so
  // shadow_budget must give the same double for the same inputs.
  const double budget = shadow_budget(contract.deadline_seconds, provider_time);

  const Json& route_text = json::member_or_null(plan, "route");
  const auto listed = std::find_if(routes.begin(), routes.end(),
                                   [&](const Json& route) { return json::member_or_null(route, "route") == route_text; });
  // Iterating over null yields nothing, so a statement without routes ends here. `listed` may be
  // dereferenced only after this test.
  if (!routes.is_array() || listed == routes.end()) return false;
  const Json& cls = json::member_or_null(plan, "class");
  // "measured" and "simulated" are not accepted as the class of a planned shadow run, and the plan
  // must repeat the class its route was listed with.
  if (!says_one_of(cls, {"bit-exact", "exact", "single", "bounded", "estimate", "heuristic"}) ||
      cls != json::member_or_null(*listed, "class")) {
    return false;
  }
  if (!number_is(json::member_or_null(plan, "budget_seconds"), budget)) return false;
  const Json& price = json::member_or_null(plan, "price");
  const Json& seconds = value_at(price, {"time", "seconds"});
  // A plan without a time is refused, since nothing would show that it fits. A time equal to the
  // budget fits.
  if (!price_form(price, true) || !seconds.is_number() || seconds.get<double>() > budget) return false;

  const Json& shadow_request = json::member_or_null(plan, "request");
  const Json& qasm = json::member_or_null(shadow_request, "qasm");
  const Json& seed = json::member_or_null(shadow_request, "seed");
  // The same seed may be stored as unsigned or signed, depending on how the JSON value was made.
  // The signed case tests for a negative value before the cast, because -1 would otherwise turn
  // into 2^64 - 1 and could match. A seed stored as a double is refused.
  const bool seed_holds = (seed.is_number_unsigned() && seed.get<std::uint64_t>() == shadow_seed(request)) ||
                          (seed.is_number_integer() && !seed.is_number_unsigned() && seed.get<std::int64_t>() >= 0 &&
                           static_cast<std::uint64_t>(seed.get<std::int64_t>()) == shadow_seed(request));
  // The shadow run must repeat the job's own program and the result's number of shots, with no
  // further member that could change what runs.
  return has_exactly(shadow_request, {"qasm", "shots", "seed", "method"}) && qasm.is_string() &&
         qasm == json::member_or_null(request, "qasm") &&
         receipt::same(json::member_or_null(shadow_request, "shots"), json::member_or_null(result, "shots")) &&
         seed_holds && says(json::member_or_null(shadow_request, "method"), method);
}

bool shadow_counts_hold(const Json& run, const Json& result) {
  const Json& counts = json::member_or_null(run, "counts");
  if (!counts.is_object()) return false;
  // Wider than 64 bits because the number of outcomes is not limited here: 2049 counts of 2^53 - 1
  // already pass 2^64, and a wrapped sum could match the shots.
  unsigned __int128 total = 0;
  for (const auto& [outcome, count] : counts.items()) {
    // An outcome with a count of zero is refused, as is a count stored as a double. The range is
    // settled before the unsigned read below.
    if (!count.is_number_integer() || count.get<double>() < 1.0 || count.get<double>() > kMostCount) return false;
    total += count.get<std::uint64_t>();
  }
  const auto omitted = whole_count(json::member_or_null(run, "omitted_shots"));
  const auto shots = whole_count(json::member_or_null(result, "shots"));
  // Listed and omitted shots must make up the whole run: counts of 60 and 38 with 2 omitted hold
  // for 100 shots and for no other number.
  if (!omitted || !shots || total + *omitted != *shots) return false;
  return whole_not_negative(json::member_or_null(run, "distinct_outcomes")) &&
         outcomes_hold(run, json::member_or_null(run, "omitted_shots"), json::member_or_null(result, "counts"));
}

bool shadow_distance_holds(const Json& run, const Json& result) {
  // A missing "omitted_shots" is not zero, so it counts as if shots had been left out.
  const bool none_omitted = number_is(json::member_or_null(result, "omitted_shots"), 0.0) &&
                            number_is(json::member_or_null(run, "omitted_shots"), 0.0);
  const Json& stated = json::member_or_null(run, "distance");
  const Json& computed = json::member_or_null(stated, "computed");
  const auto shots = whole_count(json::member_or_null(result, "shots"));
  if (computed == true) {
    if (!none_omitted || !shots) return false;
    // The distance is computed afresh from both sets of counts and each figure compared, so a
    // stated figure that differs in its last digit is refused.
    const auto again = distance(json::member_or_null(result, "counts"), json::member_or_null(run, "counts"), *shots);
    if (!again) return false;
    for (std::string_view name :
         {"numerator", "denominator", "total_variation", "hellinger_fidelity", "sampling_tvd_bound"}) {
      if (!numbers_agree(json::member_or_null(*again, name), json::member_or_null(stated, name))) return false;
    }
    return true;
  }
  // A distance may be left uncomputed only for a cause seen here: omitted shots or a shot count
  // that cannot be read. A "why" alone does not excuse it.
  if (computed == false) return (!none_omitted || !shots) && json::member_or_null(stated, "why").is_string();
  return false;
}

bool shadow_class_holds(const Json& run, const Json& plan, std::string_view method) {
  const Json& cls = value_at(run, {"accuracy", "class"});
  const Json& planned = json::member_or_null(plan, "class");
  if (!cls.is_string() || !planned.is_string()) return false;
  const std::string& got = cls.get_ref<const std::string&>();
  // A method without a declaration skips this test and is held to the planned class alone.
  if (const auto declared = registry::declared(method)) {
    if (std::find(declared->classes.begin(), declared->classes.end(), got) == declared->classes.end()) return false;
  }
  // The planned class takes the place of the wanted one, so a run may turn out stronger than
  // planned where meets allows it.
  return meets(planned.get_ref<const std::string&>(), got);
}

}  // namespace

// An empty `expected` means that the answer cannot be known, and then "kept" must be null or
// missing: claiming true or false is refused. Otherwise a real boolean is needed, and the number 1
// does not pass for true.
bool kept_is(const Json* value, std::optional<bool> expected) {
  if (!expected) return value == nullptr || value->is_null();
  return value != nullptr && value->is_boolean() && value->get<bool>() == *expected;
}

// Equal size together with each name being present rules out extra members. This works only while
// `names` holds no name twice, since a repeated name would leave room for a stranger.
bool has_exactly(const Json& object, std::initializer_list<std::string_view> names) {
  if (!object.is_object() || object.size() != names.size()) return false;
  return std::all_of(names.begin(), names.end(),
                     [&](std::string_view name) { return json::member(object, name) != nullptr; });
}

bool outcomes_hold(const Json& shadow, const Json& omitted_shots, const Json& counts) {
  const Json& run_counts = json::member_or_null(shadow, "counts");
  if (!run_counts.is_object()) return false;
  // The width of an outcome is taken from the main run's first key, or from the shadow's own first
  // key if the main run lists none. With "00" in the main run, a shadow outcome "011" is refused.
  std::size_t length = 0;
  if (counts.is_object() && !counts.empty()) {
    length = counts.begin().key().size();
  } else if (!run_counts.empty()) {
    length = run_counts.begin().key().size();
  }
  for (const auto& [outcome, count] : run_counts.items()) {
    if (outcome.size() != length || outcome.find_first_not_of("01") != std::string::npos) return false;
  }
  // Once shots were omitted, the listed outcomes need not be all that occurred, so their number is
  // compared with "distinct_outcomes" only when none were.
  if (!number_is(omitted_shots, 0.0)) return true;
  return number_is(json::member_or_null(shadow, "distinct_outcomes"), static_cast<double>(run_counts.size()));
}

bool kept_holds(const Contract& contract, const Json& statement, const Json& result) {
  const Json& kept = json::member_or_null(statement, "kept");
  if (!kept.is_object()) return false;
  // The members of "kept" must match the contract's limits both ways. A contract with a deadline
  // and a cost needs exactly those two, and one without limits needs an empty object, not a
  // missing one.
  const std::size_t limits = static_cast<std::size_t>(contract.deadline_seconds.has_value()) +
                             static_cast<std::size_t>(contract.max_joules.has_value()) +
                             static_cast<std::size_t>(contract.max_cost.has_value());
  if (kept.size() != limits || (json::member(kept, "deadline") != nullptr) != contract.deadline_seconds.has_value() ||
      (json::member(kept, "energy") != nullptr) != contract.max_joules.has_value() ||
      (json::member(kept, "cost") != nullptr) != contract.max_cost.has_value()) {
    return false;
  }
  if (contract.deadline_seconds &&
      !deadline_holds(*contract.deadline_seconds, json::member_or_null(kept, "deadline"), result)) {
    return false;
  }
  if (contract.max_joules && !energy_holds(*contract.max_joules, json::member_or_null(kept, "energy"), result)) {
    return false;
  }
  return !contract.max_cost || cost_holds(*contract.max_cost, json::member_or_null(kept, "cost"), result);
}

bool stopped_holds(const Contract& contract, const Json& result) {
  // The full set of members a stopped result may carry. Anything else, "counts" for example, makes
  // the check fail, so a new member of such a result must be added here and the array's size
  // raised.
  static constexpr std::array<std::string_view, 11> kStoppedMembers = {
      "gates", "method", "qubits", "energy", "engine", "schema", "stopped", "planner", "receipt", "accuracy",
      "elapsed_ms"};
  const Json& stopped = json::member_or_null(result, "stopped");
  if (!has_exactly(stopped, {"at", "joules", "max_joules", "elapsed_ms", "read"})) return false;
  if (!says(json::member_or_null(stopped, "at"), "max_joules") || !contract.max_joules) return false;
  const double ceiling = *contract.max_joules;
  const Json& joules = json::member_or_null(stopped, "joules");
  // The stop must be justified by its own reading: the joules have to reach the ceiling, and equal
  // is enough.
  if (!number_is(json::member_or_null(stopped, "max_joules"), ceiling) || !joules.is_number() ||
      joules.get<double>() < ceiling) {
    return false;
  }
  const Json& elapsed = json::member_or_null(stopped, "elapsed_ms");
  if (!whole_not_negative(elapsed) || !json::member_or_null(stopped, "read").is_string()) return false;
  if (says(json::member_or_null(result, "method"), "provider")) return false;
  if (!says(value_at(result, {"accuracy", "class"}), "none")) return false;
  for (const auto& [name, value] : result.items()) {
    if (std::find(kStoppedMembers.begin(), kStoppedMembers.end(), name) == kStoppedMembers.end()) return false;
  }
  // The final reading may not lie below the one that stopped the run, give or take one microjoule
  // for rounding. A stop at 2.5 joules needs at least 2499999. A result without a reading passes.
  if (const Json& micro = value_at(result, {"energy", "joules_micro"});
      micro.is_number() && micro.get<double>() < joules.get<double>() * 1000000.0 - 1.0) {
    return false;
  }
  return numbers_agree(json::member_or_null(result, "elapsed_ms"), elapsed) &&
         json::member_or_null(result, "elapsed_ms").is_number();
}

bool shadow_holds(const Json& request, const Contract& contract, const Json& statement, const Json& result) {
  const Json& plan = json::member_or_null(statement, "shadow");
  // A "route" that is null says that no method was found, which is a valid plan. A missing "route"
  // is not, so presence is tested apart from the value.
  if (!plan.is_object() || json::member(plan, "route") == nullptr) return false;
  const Json& route = plan.at("route");
  std::string_view method;
  if (route.is_null()) {
    const Json* tried = json::member(plan, "tried");
    if (!says_one_of(json::member_or_null(plan, "code"), {"none", "budget", "memory"}) ||
        !json::member_or_null(plan, "why").is_string() || (tried != nullptr && !tried->is_array())) {
      return false;
    }
  } else if (route.is_string() && route.get_ref<const std::string&>().size() > kMethodPrefix.size() &&
             route.get_ref<const std::string&>().starts_with(kMethodPrefix)) {
    // A view into the statement's own string, valid as long as `statement` is. The size test above
    // keeps it from being empty when the route is the bare prefix.
    method = std::string_view(route.get_ref<const std::string&>()).substr(kMethodPrefix.size());
    if (!planned_shadow_holds(request, contract, statement, result, method)) return false;
  } else {
    return false;
  }

  const Json& run = json::member_or_null(result, "shadow");
  const Json& ran = json::member_or_null(run, "ran");
  if (!ran.is_boolean()) return false;
  // A shadow that did not run must say why in line with its plan: without a route it repeats the
  // plan's code, and with one the only code accepted is "failed".
  if (ran == false) {
    const Json& code = json::member_or_null(run, "code");
    if (!code.is_string() || !json::member_or_null(run, "why").is_string()) return false;
    return route.is_null() ? code == json::member_or_null(plan, "code") : says(code, "failed");
  }
  // A run that took place needs a planned route, so a null route together with "ran" true is
  // refused.
  if (!route.is_string()) return false;
  // The counts are checked first, so the distance is computed only from shadow counts whose form
  // and sum already hold.
  return shadow_counts_hold(run, result) && shadow_distance_holds(run, result) &&
         shadow_class_holds(run, plan, method) && json::member_or_null(run, "route") == route &&
         receipt::same(json::member_or_null(run, "request"), json::member_or_null(plan, "request")) &&
         receipt::same(json::member_or_null(run, "shots"), json::member_or_null(result, "shots"));
}

}  // namespace kiv_zuverur::engine::planner
