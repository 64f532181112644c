// The density_matrix method: a noisy program evolved exactly as a density
// matrix, then seeded counts of its outcome distribution (readout error
// applied) and exact expectation values; and the list of noise steps a job
// with registered channels is evolved by.
#pragma once

#include <nlohmann/json.hpp>

#include <span>
#include <vector>

#include "numeric/gates.hpp"
#include "result.hpp"
#include "zuverur_noisy/zuverur_noisy.hpp"

namespace kiv_zuverur::engine::catalog {
struct Request;
}  // namespace kiv_zuverur::engine::catalog
namespace kiv_zuverur::engine::registry {
struct ChannelUse;
class Job;
}  // namespace kiv_zuverur::engine::registry

namespace kiv_zuverur::engine::run {

// Every gate followed by the built-in channels of `noise` (the readout flip
// excepted) and then by each registered channel at the places its arity
// gives: one-qubit channels on each qubit of the gate, wider ones on the pair
// of a two-qubit gate only.
std::vector<zuverur_noisy::Step> noisy_steps(const std::vector<gates::Gate>& gates,
                                             const zuverur_noisy::BuiltinNoise& noise,
                                             std::span<const registry::ChannelUse* const> registered);

// The density_matrix arm of the built-in dispatch: writes "accuracy", the
// counts when shots are asked and "expectations" when observables are.
Status density_matrix(const registry::Job& job, const catalog::Request& form, nlohmann::ordered_json& document);

}  // namespace kiv_zuverur::engine::run
