// The result document of a provider job: the same "kiv.zuverur.job-result/1"
// every job produces, stating what the provider's counts are, its counts as
// bit strings of the program's classical bits, and how far they lie from the
// program's exact distribution computed here, beside the blocks the sealing
// of the job hands over.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/provider/provider.hpp"
#include "numeric/tolerance.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::provider {

// Programs up to this many qubits get their exact distribution set beside
// the counts; outcomes of at most `kLeastIdealProbability` are left out of it.
inline constexpr std::uint32_t kMostIdealQubits = 22;
inline constexpr double kLeastIdealProbability = tolerance::kNegligibleProbability;
// The most outcomes a result's "counts" keeps, the most frequent ones.
inline constexpr std::size_t kMostKeptOutcomes = 65536;

// What the provider's run produced, as the sealing hands it over.
struct Measured {
  // Register value to count, the values never read left out (a device
  // answers at most one value per shot, however wide the register); bit q
  // of a value is what qubit q read.
  std::map<std::uint64_t, std::uint64_t> counts;
  std::optional<std::string> calibration;
  // Placed in the document as they are.
  Json provider;  // carries the "provenance" word
  Json compiled;
  Json job;
  Json cost;
  Json energy;
};

// What the provider states about its run.
struct Stated {
  Json execution;
  bool approximate = false;
  // None when the provider does not say; its counts are then its own.
  std::optional<CountsSource> counts_source;
};

// The result document of `request`'s run, or why it cannot be built: a
// provenance that is no class, a processor stated approximate, or counts
// that hold a value beyond the register or do not sum to the request's
// shots.
Result<Json> result_of(const Request& request, Measured measured, const Stated& stated);

}  // namespace kiv_zuverur::engine::provider
