// The stabilizer method's noisy road: the program's Clifford lowering with
// the job's noise as Pauli-frame steps, sampled against one noiseless
// tableau run; and the outcome strings both of its roads write.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "result.hpp"
#include "zuverur_noisy/builtin_noise.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}
namespace kiv_zuverur::zuverur_tableau {
struct Clifford;
struct FrameStep;
}  // namespace kiv_zuverur::zuverur_tableau
namespace kiv_zuverur::engine::catalog {
struct Observable;
struct Request;
}  // namespace kiv_zuverur::engine::catalog

namespace kiv_zuverur::engine::run {

// Each op's Clifford gates with a copy of its qubits, in program order.
using CliffordOps = std::vector<std::pair<std::vector<zuverur_tableau::Clifford>, std::vector<std::uint32_t>>>;

// Every op's gates, then its noise: two-qubit depolarizing (and dephasing
// on both qubits) after an op on exactly two qubits, one-qubit depolarizing
// and dephasing on each qubit of any other op. A channel of probability 0
// (or negative, or NaN) is left out; the readout flip is no step.
std::vector<zuverur_tableau::FrameStep> frame_steps(const CliffordOps& ops, const zuverur_noisy::BuiltinNoise& noise);

// The outcome string of a sampled key: bit i of the key is measurement pair
// i's value; a bit written by several pairs reads 1 when any of them does.
std::string outcome_of(const qasm::Program& program, const std::vector<std::uint64_t>& key);

// One {"observable", "coeff", "value", "stderr"} per observable from its
// (mean, standard error); fewer estimates than observables is a fault of
// the sampler, never a shorter list.
Result<nlohmann::ordered_json> estimate_entries(std::span<const catalog::Observable> observables,
                                                std::span<const std::pair<double, double>> estimates);

// The stabilizer arm for a job with a noise model: writes "accuracy", the
// counts when shots are asked and "expectations" when observables are.
Status noisy_stabilizer(const catalog::Request& form, nlohmann::ordered_json& document);

}  // namespace kiv_zuverur::engine::run
