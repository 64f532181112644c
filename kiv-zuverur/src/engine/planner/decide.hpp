// The route planner's decision for a job under a contract: every route the
// host could take (each registry method on this computer, each provider the
// host brought) priced and held to the contract, one chosen by the route
// order, and all of it written down as the planner statement. The small
// operations here are used again by the check of a sealed statement.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/request/job_request.hpp"
#include "engine/planner/gate.hpp"
#include "engine/planner/planner.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::planner {

// The request form the local routes were listed from, with its channel
// uses; the fabric's admission of the chosen plan reads it.
struct Local {
  catalog::Request form;
  std::vector<catalog::Use> uses;
};

// The body of `decide`: the same answer.
Result<Choice> consider(const registry::Registry& registry, const Json& request, const PlanningHost& host);
// `decide` and its body on the request read once: the contract, the form and
// the noise the run reads again are the ones read here.
Result<Choice> decide(const registry::Registry& registry, const catalog::JobRequest& request,
                      const PlanningHost& host);
Result<Choice> consider(const registry::Registry& registry, const catalog::JobRequest& request,
                        const PlanningHost& host);
// `provider_allowed` on the request read once.
Status provider_allowed(const catalog::JobRequest& request);

// What a job asks for: "noise", "counts", "expectations" or "amplitudes".
std::string_view question_of(const Json& request);

// The route method "auto" would take among the route quotes `quotes` (a JSON
// array): none when the job names a route; the statevector route when the
// request places the job on a fabric member; else the local priced quote of
// least auto rank, the earlier on equal ranks.
std::optional<std::string> auto_of(const Json& quotes, const Json& request, std::optional<std::string_view> named);
// The same for the fabric the request names.
std::optional<std::string> auto_of(const Json& quotes, FabricKind fabric, std::optional<std::string_view> named);

// The "class" text of the first quote whose "route" is `route`; none when
// there is no such quote or its class is not a text.
std::optional<std::string> named_class(const Json& quotes, std::string_view route);

// Whether the first quote of `quotes` whose "route" is `route` states its
// time as a number of seconds; false when `quotes` is not an array.
bool provider_seconds(const Json& quotes, std::string_view route);

}  // namespace kiv_zuverur::engine::planner
