// The stability record of a planner statement ("stable"): which weighed
// routes depend on nothing of the host that planned the job, a digest of
// what those routes cost, so that two hosts of one engine can be compared,
// and whether the route chosen would be chosen on any host.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

#include "engine/planner/planner.hpp"

namespace kiv_zuverur::engine::planner {

// {"scope", "routes", "digest", "choice"} of the route quotes `routes` (a
// JSON array; anything else holds none), the statement's "host"."job_bytes"
// value, the route chosen, and the two contract limits that tie a choice to
// its host: a max_joules and providers allowed.
Json stable_of(const Json& routes, const Json& job_bytes, std::optional<std::string_view> chosen,
               bool max_joules_given, std::optional<Contract::Providers> providers);

}  // namespace kiv_zuverur::engine::planner
