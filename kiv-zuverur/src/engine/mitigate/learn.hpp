// The noise model a mitigation learns of one gate's twirled noise, by
// simulated cycle benchmarking, with the true rates kept beside it.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kiv_zuverur::engine::mitigate {

// How a learned model was found, as the records that report one say it.
inline constexpr const char* kLearningSentence =
    "cycle benchmarking of each gate's twirled noise, simulated with learn_shots shots per depth at depths 1, 2, 4, "
    "8 and 16, and the rates recovered by non-negative least squares";

struct Learned {
  std::vector<double> learned;  // 4^n rates by Pauli index, entry 0 zero; multiples of 2^-20
  std::vector<double> truth;    // 4^n exact rates of the true noise, not clamped, not quantized
  std::string model_hash;       // of the learned model
  std::uint32_t qubits = 1;     // 1: every gate's per-qubit noise; 2: a two-qubit gate's

  // {"qubits", "generators", "total_rate", "true_total_rate",
  // "mean_rate_error", "model_hash"}.
  static nlohmann::ordered_json summary(const Learned& learned);
};

// Learns the model of a channel on n (1 or 2) qubits with these Pauli
// fidelities (4^n, by Pauli index; the identity's not read).
Learned learn(std::uint32_t n, std::span<const double> fidelities, std::uint32_t learn_shots, std::uint64_t seed);

// The inverse of a learned channel as 4^n quasi-probabilities by Pauli
// index: the probabilities of the channel whose fidelities are the
// reciprocals of the learned model's. Entries may be negative; they sum to 1.
std::vector<double> quasi_probs_of(const Learned& model);

// The exact rates (4^n, entry 0 zero) of the Pauli–Lindblad channel with
// these fidelities: −½·ln f solved over the anticommutation system.
std::vector<double> true_rates(std::uint32_t n, std::span<const double> fidelities);

}  // namespace kiv_zuverur::engine::mitigate
