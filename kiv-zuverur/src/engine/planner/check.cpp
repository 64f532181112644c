// The planner statement check and the verifier's summary of a statement.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/request/job_request.hpp"
#include "engine/planner/planner.hpp"
#include "engine/planner/decide.hpp"
#include "engine/planner/form.hpp"
#include "engine/planner/gate.hpp"
#include "engine/planner/local.hpp"
#include "engine/planner/rules.hpp"
#include "engine/planner/stable.hpp"
#include "engine/provider/provider.hpp"
#include "engine/catalog/registry.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::planner {

namespace {

// The value at a path of member names; null when any step is missing.
Json at_path(const Json& value, std::initializer_list<std::string_view> names) {
  const Json* at = &value;
  for (std::string_view name : names) {
    at = json::member(*at, name);
    if (!at) return nullptr;
  }
  return *at;
}

bool has(const Json& value, std::string_view name) { return json::member(value, name) != nullptr; }

std::optional<std::string> text_of(const Json& value, std::string_view name) {
  const auto text = json::string_member(value, name);
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// A text held where the statement may hold none: equal to `expected`, or
// not a text when nothing is expected.
bool states(const Json& statement, std::string_view name, const std::optional<std::string>& expected) {
  const auto text = json::string_member(statement, name);
  return expected ? text == *expected : !text.has_value();
}

bool provider_route_text(std::string_view route) {
  return route.size() >= kProviderPrefix.size() && route.starts_with(kProviderPrefix);
}

void add(std::vector<std::string>& problems, std::string_view code) {
  if (std::find(problems.begin(), problems.end(), code) == problems.end()) problems.emplace_back(code);
}

// The route the request itself names.
std::optional<std::string> named_of(const Json& request, const Json& statement) {
  if (const auto provider = json::string_member(request, "provider")) return std::string(kProviderPrefix) += *provider;
  if (const auto method = json::string_member(request, "method"); method && *method != "auto") {
    return std::string(kMethodPrefix) += *method;
  }
  if (!json::member_or_null(request, "target").is_null()) {
    const auto named = json::string_member(statement, "named");
    if (named && named->starts_with(kMethodPrefix)) return std::string(*named);
  }
  return std::nullopt;
}

std::size_t rank_slot(std::string_view question) {
  if (question == "noise") return static_cast<std::size_t>(registry::AutoCase::Noise);
  if (question == "counts") return static_cast<std::size_t>(registry::AutoCase::Counts);
  if (question == "expectations") return static_cast<std::size_t>(registry::AutoCase::Expectations);
  return static_cast<std::size_t>(registry::AutoCase::Amplitudes);
}

// Whether every local route of a built-in method states the rank the
// registry gives it for the question.
bool auto_ranks_hold(const Json& routes, std::string_view question) {
  for (const Json& route : routes) {
    if (json::string_member(route, "kind") != "local") continue;
    const auto text = json::string_member(route, "route");
    if (!text || !text->starts_with(kMethodPrefix)) continue;
    const auto declared = registry::declared(text->substr(kMethodPrefix.size()));
    if (!declared) continue;
    const std::optional<std::uint32_t> rank = declared->ranks[rank_slot(question)];
    const Json& stated = json::member_or_null(route, "auto_rank");
    if (rank ? !(stated.is_number() && stated.get<double>() == static_cast<double>(*rank)) : stated.is_number()) {
      return false;
    }
  }
  return true;
}

// The class a built-in method's route claims when its request does not
// decide it: the strongest class that each class it declares meets.
std::string declared_claim(const std::vector<std::string>& classes) {
  if (classes.empty()) return "unknown";
  if (classes.size() == 1) return classes.front();
  for (std::string_view cls : {"bit-exact", "exact", "single", "bounded", "estimate", "heuristic"}) {
    if (std::all_of(classes.begin(), classes.end(), [&](const std::string& have) { return meets(cls, have); })) {
      return std::string(cls);
    }
  }
  return "unknown";
}

bool set_and_not_null(const Json& value, std::string_view name) { return !json::member_or_null(value, name).is_null(); }

// Whether a route's claims about its own class and host dependence hold.
bool states_itself(const Json& route, const catalog::JobRequest& request) {
  const std::string cls = text_of(route, "class").value_or("");
  const auto text = json::string_member(route, "route");
  const bool host_dependent = json::member_or_null(route, "host_dependent") == true;
  if (!text || !text->starts_with(kMethodPrefix)) {
    // A provider's counts are what its provenance says they are.
    if (!host_dependent) return false;
    const auto provenance = json::string_member(route, "provenance");
    const auto by_provenance = provenance ? provider::class_of_provenance(*provenance) : std::nullopt;
    return !by_provenance || cls == *by_provenance;
  }
  const std::string_view name = text->substr(kMethodPrefix.size());
  const auto declared = registry::declared(name);
  if (!declared) return host_dependent;
  if (name != "cutrank") {
    const std::string expected = class_by_request(name, request).value_or(declared_claim(declared->classes));
    if (cls != expected) return false;
  }
  const bool gpu = name == "cutrank_single" || name == "statevector_single";
  const Json& dependent = json::member_or_null(route, "host_dependent");
  return std::find(declared->classes.begin(), declared->classes.end(), cls) != declared->classes.end() &&
         dependent.is_boolean() && dependent.get<bool>() == gpu;
}

// Two values that say the same, an absent one counting as null and numbers
// compared as doubles.
bool alike(const Json* a, const Json* b) {
  static const Json kNull;
  const Json& x = a ? *a : kNull;
  const Json& y = b ? *b : kNull;
  if (x.is_null() || y.is_null()) return x.is_null() && y.is_null();
  if (x.is_number() || y.is_number()) {
    return x.is_number() && y.is_number() && x.get<double>() == y.get<double>();
  }
  if (x.is_array() && y.is_array()) {
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (!alike(&x[i], &y[i])) return false;
    }
    return true;
  }
  if (x.is_object() && y.is_object()) {
    const auto covered = [](const Json& one, const Json& other) {
      for (const auto& [name, value] : one.items()) {
        if (!alike(&value, json::member(other, name))) return false;
      }
      return true;
    };
    return covered(x, y) && covered(y, x);
  }
  return x == y;
}

// Whether a chosen provider route states the device, provenance and cost
// the result reports.
bool ran_as_routed(const Json& routes, const Json& choice, const Json& result) {
  const Json* route = nullptr;
  for (const Json& r : routes) {
    if (json::member_or_null(r, "route") == choice) {
      route = &r;
      break;
    }
  }
  if (route == nullptr || json::string_member(*route, "kind") != "provider") return true;
  const Json& provider = json::member_or_null(result, "provider");
  if (has(*route, "device") && !alike(json::member(*route, "device"), json::member(provider, "device"))) return false;
  if (has(*route, "provenance") &&
      !alike(json::member(*route, "provenance"), json::member(provider, "provenance"))) {
    return false;
  }
  const Json& money = json::member_or_null(json::member_or_null(*route, "price"), "money");
  const Json& cost = json::member_or_null(result, "cost");
  if (!alike(json::member(cost, "free"), json::member(money, "free"))) return false;
  const Json& estimate = json::member_or_null(cost, "estimate");
  for (std::string_view name : {"amount", "currency", "unit", "at_least"}) {
    if (!alike(json::member(estimate, name), json::member(money, name))) return false;
  }
  return true;
}

// The route the result says it ran.
std::optional<std::string> ran_route(const Json& result) {
  const auto method = json::string_member(result, "method");
  if (!method) return std::nullopt;
  if (*method != "provider") return std::string(kMethodPrefix) += *method;
  const auto name = json::string_member(json::member_or_null(result, "provider"), "name");
  return name ? std::optional(std::string(kProviderPrefix) += *name) : std::nullopt;
}

// Step 7: each route's outcome and claims, and the one chosen.
bool routes_hold(const Json& statement, const catalog::JobRequest& request, const GateContext& context) {
  bool holds = true;
  std::optional<std::optional<std::string>> chosen;
  for (const Json& route : statement.at("routes")) {
    if (json::string_member(route, "outcome") == "chosen") {
      if (chosen) holds = false;
      chosen = text_of(route, "route");
    }
    const auto stated = json::string_member(json::member_or_null(route, "rejected"), "code");
    const auto gated = gate(route, context);
    if (stated ? gated != *stated : gated.has_value()) holds = false;
    if (!states_itself(route, request)) holds = false;
  }
  const auto choice = json::string_member(statement, "choice");
  if (choice) {
    if (!chosen || *chosen != *choice) holds = false;
  } else if (chosen) {
    holds = false;
  }
  return holds;
}

// Step 11: the result's class held to the wanted class and its method, or a
// stop held to its rules.
bool class_holds(const Json& result, const std::optional<std::string>& wanted,
                 const std::optional<std::string>& wanted_from) {
  const std::string cls(json::string_member(json::member_or_null(result, "accuracy"), "class").value_or(""));
  const bool approximate = at_path(result, {"accuracy", "approximate"}) == true;
  bool bad = false;
  if (wanted) {
    bad = !meets(*wanted, cls) || (wanted_from == "contract" && *wanted == "simulated" && approximate);
  }
  if (const auto method = json::string_member(result, "method"); method && *method != "provider") {
    if (const auto declared = registry::declared(*method)) {
      bad = bad || declared->classes.empty() ||
            std::find(declared->classes.begin(), declared->classes.end(), cls) == declared->classes.end();
    }
  }
  return !bad;
}

}  // namespace

std::vector<std::string> check(const Json& request, const Json& result) {
  // Stored jobs are read as any job is, with the reader that never refuses.
  const catalog::JobRequest typed(request);
  // 1. The contract.
  const auto& read = typed.contract();
  if (!read.ok()) return {"contract_form"};
  if (!*read) {
    // Without a contract nothing planned the job, so nothing may claim it was.
    std::vector<std::string> problems;
    if (has(result, "planner")) problems.push_back("planner_form");
    if (has(result, "shadow")) problems.push_back("shadow");
    if (has(result, "stopped")) problems.push_back("stopped");
    return problems;
  }
  const Contract& contract = **read;
  const Json* found = json::member(result, "planner");
  if (found == nullptr) return {"planner_form"};
  const Json& statement = *found;
  // 2. The shape.
  if (!planner_form(statement)) return {"planner_form"};
  const Json& routes = statement.at("routes");
  // 3. A provider asked for where the contract allows none.
  std::vector<std::string> problems;
  if (set_and_not_null(request, "provider") && contract.providers != Contract::Providers::Allowed) {
    add(problems, "contract_provider");
  }
  // 4. The host lists exactly the providers the routes name.
  std::vector<std::string_view> providers;
  for (const Json& route : routes) {
    const auto text = json::string_member(route, "route");
    if (json::string_member(route, "kind") == "provider" && text && provider_route_text(*text)) {
      providers.push_back(text->substr(kProviderPrefix.size()));
    }
  }
  const Json& listed = statement.at("host").at("providers");
  bool host_holds = listed.size() == providers.size();
  for (std::size_t i = 0; host_holds && i < providers.size(); ++i) {
    host_holds = listed[i].is_string() && listed[i].get_ref<const std::string&>() == providers[i];
  }
  if (!host_holds) {
    add(problems, "planner_form");
    return problems;
  }
  // 5. What the planner derives from the request.
  const std::optional<std::string> named = named_of(request, statement);
  const std::string question(typed.question());
  const std::optional<std::string> auto_route = auto_of(routes, typed.fab(), named);
  std::optional<std::string> wanted;
  std::optional<std::string> wanted_from;
  if (contract.exactness) {
    wanted = contract.exactness;
    wanted_from = "contract";
  } else if (named) {
    wanted = named_class(routes, *named);
    wanted_from = "named";
  } else if (auto_route) {
    wanted = named_class(routes, *auto_route);
    wanted_from = "auto";
  }
  if (!states(statement, "named", named) ||
      json::string_member(statement, "question") != std::string_view(question) ||
      !auto_ranks_hold(routes, question) || !states(statement, "auto", auto_route) ||
      !states(statement, "wanted", wanted) || !states(statement, "wanted_from", wanted_from)) {
    add(problems, "planner_form");
    return problems;
  }
  // 6. What every route is held to, rebuilt from the statement.
  GateContext context;
  context.named = named;
  context.wanted = wanted;
  const Json& job_bytes = statement.at("host").at("job_bytes");
  context.job_bytes = job_bytes.is_number() ? job_bytes.get<double>() : 0.0;
  context.contract = contract;
  context.fabric = typed.fab();
  context.wanted_from_contract = wanted_from == "contract";
  // 7. The routes.
  if (!routes_hold(statement, typed, context)) add(problems, "planner_route");
  // 8. The choice: the pick, the route that ran, and what a provider stated.
  const std::optional<std::string> choice = text_of(statement, "choice");
  const std::optional<std::size_t> picked = pick(routes, auto_route, context);
  const std::optional<std::string> picked_route = picked ? text_of(routes[*picked], "route") : std::nullopt;
  if (picked_route != choice || ran_route(result) != choice ||
      !ran_as_routed(routes, json::member_or_null(statement, "choice"), result)) {
    add(problems, "planner_choice");
  }
  // 9. The stability record.
  const Json stable = stable_of(routes, job_bytes, choice, contract.max_joules.has_value(), contract.providers);
  const Json& stated = statement.at("stable");
  for (std::string_view name : {"routes", "digest", "choice"}) {
    const Json* mine = json::member(stable, name);
    const Json* theirs = json::member(stated, name);
    if ((mine == nullptr) != (theirs == nullptr) || (mine != nullptr && *mine != *theirs)) {
      add(problems, "planner_stable");
    }
  }
  // 10. What the run kept.
  if (!kept_holds(contract, statement, result)) add(problems, "planner_kept");
  // 11. The class, or the stop.
  if (!has(result, "stopped")) {
    if (!class_holds(result, wanted, wanted_from)) add(problems, "contract_class");
  } else if (!stopped_holds(contract, result)) {
    add(problems, "stopped");
  }
  // 12. A provider's result says where its counts came from.
  if (json::string_member(result, "method") == "provider" && (!has(result, "counts_source") || !has(result, "execution"))) {
    add(problems, "contract_form");
  }
  // 13. The shadow run belongs to a provider choice alone.
  const bool provider_choice = choice && provider_route_text(*choice);
  if (has(result, "shadow") != provider_choice || has(statement, "shadow") != provider_choice ||
      (provider_choice && !shadow_holds(request, contract, statement, result))) {
    add(problems, "shadow");
  }
  return problems;
}

std::optional<Json> statement(const Json& result) {
  const Json* planner = json::member(result, "planner");
  if (!planner) return std::nullopt;
  Json summary = Json::object();
  summary["choice"] = at_path(*planner, {"choice"});
  summary["wanted"] = at_path(*planner, {"wanted"});
  summary["class"] = at_path(result, {"accuracy", "class"});
  summary["stable_choice"] = at_path(*planner, {"stable", "choice"});
  summary["kept"] = at_path(*planner, {"kept"});
  summary["shadow_ran"] = at_path(result, {"shadow", "ran"});
  summary["shadow_total_variation"] = at_path(result, {"shadow", "distance", "total_variation"});
  return summary;
}

}  // namespace kiv_zuverur::engine::planner
