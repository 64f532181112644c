#include "engine/planner/stable.hpp"

#include <initializer_list>

#include "engine/receipt.hpp"
#include "hash.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::planner {

namespace {

constexpr std::string_view kScope =
    "digest: what each route that depends on nothing of the host costs, the same for this request and job memory on "
    "every host of one engine; choice: whether the route chosen is one of those whatever the host";

bool stated_independent(const Json& quote) {
  const Json& dependent = json::member_or_null(quote, "host_dependent");
  return dependent.is_boolean() && !dependent.get<bool>();
}

// A local route whose "host_dependent" is the JSON value false.
bool host_independent(const Json& quote) {
  return json::string_member(quote, "kind") == "local" && stated_independent(quote);
}

Json copied(const Json& value, std::initializer_list<std::string_view> names) {
  const Json* here = &value;
  for (std::string_view name : names) {
    here = json::member(*here, name);
    if (here == nullptr) return nullptr;
  }
  return *here;
}

// A rejection that no host could have avoided.
bool rejected_whatever_the_host(const Json& quote) {
  const auto code = json::string_member(json::member_or_null(quote, "rejected"), "code");
  return code == "fabric" || code == "not_named" || code == "class";
}

}  // namespace

Json stable_of(const Json& routes, const Json& job_bytes, std::optional<std::string_view> chosen,
               bool max_joules_given, std::optional<Contract::Providers> providers) {
  const Json none = Json::array();
  const Json& quotes = routes.is_array() ? routes : none;
  Json names = Json::array();
  Json costs = Json::array();
  bool chosen_independent = false;
  bool others_hold = true;
  for (const Json& quote : quotes) {
    // A host-dependent route that passed, or was turned down for a reason a
    // host could change, may make another host choose otherwise.
    if (!stated_independent(quote) && !rejected_whatever_the_host(quote)) others_hold = false;
    if (!host_independent(quote)) continue;
    const Json& route = json::member_or_null(quote, "route");
    names.push_back(route);
    Json cost = Json::object();
    cost["route"] = route;
    cost["class"] = copied(quote, {"class"});
    cost["seconds"] = copied(quote, {"price", "time", "seconds"});
    cost["memory_bytes"] = copied(quote, {"price", "memory_bytes"});
    cost["work"] = copied(quote, {"price", "work"});
    costs.push_back(std::move(cost));
    if (chosen && route.is_string() && route.get_ref<const std::string&>() == *chosen) chosen_independent = true;
  }
  Json document = Json::object();
  document["job_bytes"] = job_bytes;
  document["routes"] = std::move(costs);

  Json record = Json::object();
  record["scope"] = kScope;
  record["routes"] = std::move(names);
  record["digest"] = hash::hex(hash::blake3(receipt::canonical(document)));
  record["choice"] = chosen_independent && others_hold && !max_joules_given &&
                     providers != Contract::Providers::Allowed;
  return record;
}

}  // namespace kiv_zuverur::engine::planner
