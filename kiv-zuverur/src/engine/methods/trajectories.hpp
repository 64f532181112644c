// The trajectories method: a noisy program sampled as state-vector
// trajectories under the job's built-in noise model, shots that took the same
// errors sharing one state; it answers counts and expectation values with
// their standard errors.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

#include "result.hpp"

namespace kiv_zuverur::engine::catalog {
struct Plan;
struct Request;
}  // namespace kiv_zuverur::engine::catalog

namespace kiv_zuverur::engine::run {

// How many state vectors of n qubits a run may hold at once under a memory
// bound of `memory_bytes`: 256 MiB is kept back, each state is charged its
// amplitudes and one thirty-second more (eight times that below 16 qubits),
// and the answer lies between 1 and 16.
std::uint64_t trajectory_states(std::uint64_t memory_bytes, std::uint32_t n);

// The trajectories arm of the built-in dispatch: writes "accuracy",
// "expectations" when observables are asked, and the counts with "shots"
// when shots are.
Status trajectories(const catalog::Request& form, const catalog::Plan& plan, nlohmann::ordered_json& document);

}  // namespace kiv_zuverur::engine::run
