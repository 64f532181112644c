// The shadow run of a provider job: the classical run of the same program on
// this computer whose counts are compared with the provider's: its plan
// (which built-in method runs which request within what time), its request,
// the seed it runs with and the time the contract leaves it.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

#include "engine/request/job_request.hpp"

namespace kiv_zuverur::engine::registry {
class Registry;
}


namespace kiv_zuverur::engine::planner {

class EnergyMeter;

using Json = nlohmann::ordered_json;

// The seed of the shadow run: the request's "seed" s, when it is a JSON
// integer not below 0, as (s + 2^32) modulo 2^53, so that the classical run
// never draws the provider's own stream; 2^32 + 1 otherwise.
std::uint64_t shadow_seed(const Json& request);
std::uint64_t shadow_seed(const catalog::JobRequest& request);

// The seconds the shadow run may take: 300 without a deadline; with one,
// the deadline less the seconds the chosen provider states (0 when they
// exceed it), or the whole deadline when the provider states none.
// The request of the shadow run, {"qasm", "shots", "seed"}: the job's
// program unchanged, its shots as a provider job reads them and the shadow
// seed; none when the request does not read as a provider job.
std::optional<Json> shadow_request(const Json& request);
std::optional<Json> shadow_request(const catalog::JobRequest& request);

double shadow_budget(std::optional<double> deadline_seconds, std::optional<double> provider_seconds);

// The statement's "shadow": {"route", "class", "request", "budget_seconds",
// "price"} of the strongest, then cheapest, method of `registry` that plans
// the shadow request within the job bytes and the budget; or "route" null
// with a "code" and a "why" (and the methods "tried", once the request
// read). `deadline_seconds` is the contract's; `provider_seconds` what the
// chosen provider states.
Json shadow_plan(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes,
                 const EnergyMeter* meter, std::optional<double> deadline_seconds,
                 std::optional<double> provider_seconds);
Json shadow_plan(const registry::Registry& registry, const catalog::JobRequest& request, std::uint64_t job_bytes,
                 const EnergyMeter* meter, std::optional<double> deadline_seconds,
                 std::optional<double> provider_seconds);

// The result's "shadow" for a provider job planned under a contract: the
// statement's shadow plan run on this computer, bounded by the statement's
// job bytes, and the distance of its counts from `provider_result`'s;
// {"ran": false, ...} with the plan's code and why when nothing was
// planned, or "failed" and the error when the planning or the run failed.
Json shadow(const Json& statement, const Json& provider_result);

}  // namespace kiv_zuverur::engine::planner
