// The stabilizer_rank method: amplitudes of named bit strings and
// expectation values of Pauli observables of a Clifford+T program, as the
// exact sum of its stabilizer branches or as a seeded draw of them with a
// bound at a stated confidence.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "result.hpp"
#include "zuverur_tableau/zuverur_stabrank.hpp"

namespace kiv_zuverur::engine::catalog {
struct Request;
struct StabilizerRankMode;
}  // namespace kiv_zuverur::engine::catalog

namespace kiv_zuverur::engine::run {

// A requested amplitude's bit string as one outcome per qubit: entry q is
// qubit q, the string's last character qubit 0.
std::vector<bool> target_of(const std::string& bits);

// The amplitudes of one computation in the job's mode, and in the sampled
// mode the bound they meet.
struct ModeAmplitudes {
  zuverur_stabrank::Amplitudes values;
  std::optional<double> bound;
};
// All branches in the exact mode, `terms` seeded draws in the sampled one; a
// tableau error becomes its message.
Result<ModeAmplitudes> mode_amplitudes(const zuverur_stabrank::CliffordT& circuit,
                                       const catalog::StabilizerRankMode& mode,
                                       std::span<const std::vector<bool>> targets, std::size_t threads,
                                       std::uint64_t seed);

// The stabilizer_rank arm of the built-in dispatch: writes "accuracy", then
// "amplitudes" when bit strings are asked and "expectations" when
// observables are.
Status stabilizer_rank(const catalog::Request& form, nlohmann::ordered_json& document);

}  // namespace kiv_zuverur::engine::run
