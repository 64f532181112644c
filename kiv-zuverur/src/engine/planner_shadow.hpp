// The shadow run of a provider job: the classical run of the same program on
// this computer whose counts are compared with the provider's. Here: its
// request, the seed it runs with and the time the contract leaves it.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace kiv_zuverur::engine::planner {

using Json = nlohmann::ordered_json;

// The seed of the shadow run: the request's "seed" s, when it is a JSON
// integer not below 0, as (s + 2^32) modulo 2^53, so that the classical run
// never draws the provider's own stream; 2^32 + 1 otherwise.
std::uint64_t shadow_seed(const Json& request);

// The seconds the shadow run may take: 300 without a deadline; with one,
// the deadline less the seconds the chosen provider states (0 when they
// exceed it), or the whole deadline when the provider states none.
// The request of the shadow run, {"qasm", "shots", "seed"}: the job's
// program unchanged, its shots as a provider job reads them and the shadow
// seed; none when the request does not read as a provider job.
std::optional<Json> shadow_request(const Json& request);

double shadow_budget(std::optional<double> deadline_seconds, std::optional<double> provider_seconds);

}  // namespace kiv_zuverur::engine::planner
