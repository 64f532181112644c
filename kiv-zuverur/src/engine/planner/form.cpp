/*
 * Checks the types and the mutual agreement of a planner statement's members and answers only yes
 * or no, without computing any figure again. planner_form is the outermost check: it tests the
 * statement's own members, then hands each route to route_form, which hands a price that is not
 * null to price_form, and that one to the small form functions for money, time, energy and what is
 * left out. Each function stops at the first member that does not hold. A check that reads the
 * routes as a list runs only after they are known to be a non-empty array.
 */
#include "engine/planner/form.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <string_view>

#include "engine/planner/statement.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::planner {

namespace {

// For members that may be left out or written as null; a check that tests only for nullptr instead
// refuses a null.
bool absent_or_null(const Json* value) { return value == nullptr || value->is_null(); }

bool is_text(const Json* value) { return value != nullptr && value->is_string(); }

bool text_is(const Json* value, std::string_view text) {
  return is_text(value) && value->get_ref<const std::string&>() == text;
}

bool object_at(const Json& value, std::string_view name) {
  const Json* member = json::member(value, name);
  return member != nullptr && member->is_object();
}

// A prefix followed by at least one byte.
bool prefixed(std::string_view text, std::string_view prefix) {
  return text.size() > prefix.size() && text.starts_with(prefix);
}

// A free price needs no amount, and a local route must be free. Any other price has to say either
// why its cost is unknown or both an amount and a currency. An amount, when present, is held to
// its type and length even if the price is free.
bool money_form(const Json* money, bool local) {
  if (money == nullptr || !money->is_object()) return false;
  const Json* free = json::member(*money, "free");
  if (free == nullptr || !free->is_boolean()) return false;
  const Json* amount = json::member(*money, "amount");
  if (amount != nullptr &&
      (!amount->is_string() || characters(amount->get_ref<const std::string&>()) > kMostAmountCharacters)) {
    return false;
  }
  const Json* at_least = json::member(*money, "at_least");
  // Only the JSON value true is accepted here: false, null and 1 all fail, so a price that is not
  // a lower bound has to leave the member out.
  const bool at_least_holds = at_least == nullptr || *at_least == true;
  if (free->get<bool>()) return at_least_holds;
  if (local) return false;
  const bool stated = is_text(json::member(*money, "unknown")) ||
                      (is_text(amount) && is_text(json::member(*money, "currency")));
  return stated && at_least_holds;
}

// The time object must be there, but its seconds may be absent or null when they are not known.
// Both ends of the range are accepted, and a NaN fails the comparison.
bool time_form(const Json* time) {
  if (time == nullptr || !time->is_object()) return false;
  const Json* seconds = json::member(*time, "seconds");
  if (absent_or_null(seconds)) return true;
  if (!seconds->is_number()) return false;
  const double s = seconds->get<double>();
  return s >= 0.0 && s <= kMostStatedSeconds;
}

// An energy object may carry watch or unwatched or neither, but not both, since they contradict
// each other. Unlike joules, neither of the two may be null.
bool energy_form(const Json* energy) {
  if (energy == nullptr || !energy->is_object()) return false;
  const Json* joules = json::member(*energy, "joules");
  if (!absent_or_null(joules) && !joules->is_number()) return false;
  const Json* watch = json::member(*energy, "watch");
  const Json* unwatched = json::member(*energy, "unwatched");
  if (watch != nullptr && !watch->is_string()) return false;
  if (unwatched != nullptr && !unwatched->is_string()) return false;
  return watch == nullptr || unwatched == nullptr;
}

// An empty list holds, and a word may occur twice; a word outside the list makes the whole price
// fail.
bool leaves_out_form(const Json* leaves_out) {
  static constexpr std::array<std::string_view, 7> kWords = {"time",    "amount", "energy",    "cancel",
                                                             "decoder", "charged", "mitigation"};
  if (leaves_out == nullptr || !leaves_out->is_array()) return false;
  return std::all_of(leaves_out->begin(), leaves_out->end(), [](const Json& word) {
    return word.is_string() &&
           std::find(kWords.begin(), kWords.end(), word.get_ref<const std::string&>()) != kWords.end();
  });
}

// Whether `value` is a text equal to the route text of some route.
bool names_route(const Json* value, const Json& routes) {
  if (!is_text(value)) return false;
  return std::any_of(routes.begin(), routes.end(),
                     [&](const Json& route) { return json::member_or_null(route, "route") == *value; });
}

bool absent_or_names_route(const Json* value, const Json& routes) {
  return absent_or_null(value) || names_route(value, routes);
}

// An empty list of providers holds; the list itself must be present.
bool host_form(const Json* host) {
  if (host == nullptr || !host->is_object()) return false;
  const Json* job_bytes = json::member(*host, "job_bytes");
  if (job_bytes == nullptr || !whole_not_negative(*job_bytes)) return false;
  const Json* providers = json::member(*host, "providers");
  if (providers == nullptr || !providers->is_array()) return false;
  return std::all_of(providers->begin(), providers->end(), [](const Json& name) { return name.is_string(); });
}

}  // namespace

bool whole_not_negative(const Json& value) {
  if (!value.is_number()) return false;
  // The test is made on the double, so 1024.0 passes and 2.5 fails because its floor is 2.
  // Infinity equals its own floor, which is why finiteness is tested separately. A JSON true is
  // not a number and has already been turned away.
  const double d = value.get<double>();
  return std::isfinite(d) && d >= 0.0 && std::floor(d) == d;
}

bool price_form(const Json& price, bool local) {
  if (!price.is_object()) return false;
  if (!money_form(json::member(price, "money"), local)) return false;
  if (!time_form(json::member(price, "time"))) return false;
  if (!energy_form(json::member(price, "energy"))) return false;
  if (!leaves_out_form(json::member(price, "leaves_out"))) return false;
  const Json* memory = json::member(price, "memory_bytes");
  const Json* work = json::member(price, "work");
  // A local price counts both memory and work. A provider's must carry both members as explicit
  // nulls, so leaving one out fails as surely as a 0 does.
  if (local) {
    return memory != nullptr && whole_not_negative(*memory) && work != nullptr && whole_not_negative(*work);
  }
  return memory != nullptr && memory->is_null() && work != nullptr && work->is_null();
}

bool route_form(const Json& route) {
  if (!route.is_object()) return false;
  const auto text = json::string_member(route, "route");
  if (!text) return false;
  const auto kind = json::string_member(route, "kind");
  const bool local = kind == "local";
  // The kind and the prefix must agree, and something must follow the prefix: "method:" alone
  // fails, and so does "method:exact" with the kind "provider".
  if (!(local && prefixed(*text, kMethodPrefix)) && !(kind == "provider" && prefixed(*text, kProviderPrefix))) {
    return false;
  }
  const auto outcome = json::string_member(route, "outcome");
  const Json* rejected = json::member(route, "rejected");
  if (outcome == "met" || outcome == "chosen") {
    // Even a null rejection is refused on a route that was met or chosen.
    if (rejected != nullptr) return false;
  } else if (outcome == "rejected") {
    if (!json::string_member(json::member_or_null(route, "rejected"), "code") ||
        !json::string_member(json::member_or_null(route, "rejected"), "why")) {
      return false;
    }
  } else {
    return false;
  }
  const Json* price = json::member(route, "price");
  // The member must be present, though null is allowed for a route without a price.
  if (price == nullptr || (!price->is_null() && !price_form(*price, local))) return false;
  if (local) {
    // Only a local route has its rank checked; whatever a provider route carries under this name
    // is ignored.
    const Json* rank = json::member(route, "auto_rank");
    if (rank == nullptr || (!rank->is_null() && !whole_not_negative(*rank))) return false;
  }
  if (!json::string_member(route, "class")) return false;
  return json::bool_member(route, "host_dependent").has_value();
}

bool planner_form(const Json& statement) {
  if (!statement.is_object()) return false;
  const Json* wanted = json::member(statement, "wanted");
  if (!absent_or_null(wanted) && !wanted->is_string()) return false;
  const Json* wanted_from = json::member(statement, "wanted_from");
  if (wanted_from == nullptr) return false;
  const bool from_known = text_is(wanted_from, "auto") || text_is(wanted_from, "named") ||
                          text_is(wanted_from, "contract");
  // A null origin is accepted only when nothing was wanted; a wanted class must say where it came
  // from.
  if (!from_known && !(wanted_from->is_null() && absent_or_null(wanted))) return false;
  const Json* routes = json::member(statement, "routes");
  // Tested before the first lookup of a route name, because those lookups walk this array.
  if (routes == nullptr || !routes->is_array() || routes->empty()) return false;
  if (!text_is(json::member(statement, "format"), kStatementFormat)) return false;
  if (!absent_or_names_route(json::member(statement, "named"), *routes)) return false;
  const Json* question = json::member(statement, "question");
  if (!text_is(question, "noise") && !text_is(question, "counts") && !text_is(question, "amplitudes") &&
      !text_is(question, "expectations")) {
    return false;
  }
  if (!absent_or_names_route(json::member(statement, "auto"), *routes)) return false;
  if (!host_form(json::member(statement, "host"))) return false;
  std::set<std::string_view> texts;
  for (const Json& route : *routes) {
    const auto text = json::string_member(route, "route");
    // Route texts must differ, so that a name in named, auto or choice points to one quote only.
    if (!text || !texts.insert(*text).second) return false;
  }
  if (!std::all_of(routes->begin(), routes->end(), [](const Json& route) { return route_form(route); })) {
    return false;
  }
  // Unlike named and auto, the choice may not be absent or null.
  if (!names_route(json::member(statement, "choice"), *routes)) return false;
  if (!is_text(json::member(statement, "why"))) return false;
  return object_at(statement, "stable") && object_at(statement, "kept");
}

}  // namespace kiv_zuverur::engine::planner
