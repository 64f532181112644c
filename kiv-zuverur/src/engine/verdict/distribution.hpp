// The exact distribution of a program's measured bits, and the check of a
// "distribution" intent against it by total variation distance. Nothing is
// sampled: the probabilities come from a state vector, or from a density
// matrix when the job runs under noise, so a finding is a proof.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

#include "result.hpp"
#include "zuverur_noisy/builtin_noise.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}

namespace kiv_zuverur::engine::verdict {

using Json = nlohmann::ordered_json;

// The widest program whose distribution is computed without noise; under
// noise the density matrix's own limit (16 qubits) holds.
inline constexpr std::uint32_t kWidestExactVector = 26;

// The bytes the exact distribution of `qubits` qubits takes: 16.5 bytes per
// amplitude of the state vector (per entry of the density matrix under
// noise) and 256 MiB beside it.
std::uint64_t exact_distribution_bytes(std::uint32_t qubits, bool noise);

// The record of a "distribution" intent against `program` (whose
// measurements all come at the end): "holds" or "fails" by proof, or
// "unchecked" when the program measures mid-way, is too wide, or would need
// more than `memory_bound` bytes (checked before anything is allocated).
// `noise` is null for a job without noise. Fails only when the simulator
// refuses a gate (its debug text).
Result<Json> distribution(const Json& intent, const qasm::Program& program, const zuverur_noisy::BuiltinNoise* noise,
                          std::uint64_t memory_bound);

}  // namespace kiv_zuverur::engine::verdict
