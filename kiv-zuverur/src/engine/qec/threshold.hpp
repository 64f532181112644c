// The threshold sweep: a code family's logical failure rate measured by
// sampling and decoding on a grid of distances and physical error rates,
// with, for every rate, whether a larger distance fails less often.
//
// "surface" runs at circuit level (memory experiments written as detector
// circuits, decoded by a circuit-level decoder, with a threshold model fitted
// to the points); "color", "toric" and "surface_capacity" run at code
// capacity (independent X flips on the data, perfect syndromes).
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/qec/qec.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::qec {

namespace sweep {

// At most this many points, and this many shots over all of them.
inline constexpr std::uint64_t kMostPoints = 40;
inline constexpr std::uint64_t kMostShots = 2000000;

// A sweep request as read, before any code or circuit is built.
struct Settings {
  std::string family;
  std::vector<std::uint64_t> distances;
  std::vector<double> rates;
  std::uint64_t shots = 0;
  std::uint64_t seed = 0;
  // Circuit level, or code capacity.
  bool circuit_level = true;
  // The members read past ("seed -1 is below 0: 1 used").
  std::vector<std::string> notes;
};

// Reads "family", "distances", "p", "shots" and "seed" in that order and
// checks the point and shot counts and then the family; a request that is
// not an object takes every default. A family that is not a string, or a
// shots or seed that is not a whole number of 0 or more, takes its default
// and is noted. Refusals are tagged J009.
Result<Settings> read_settings(const nlohmann::ordered_json& request);

// The seed of one point: ⌊p × 1000000⌋ + distance × 1000 + seed, wrapping.
std::uint64_t point_seed(double p, std::uint64_t distance, std::uint64_t seed);

}  // namespace sweep

// The sweep's result object ("family", "decoder", "noise", "seed", "points",
// "fit", "below_threshold", "reading", and "notes" when a member was read
// past), or the first refusal, tagged J009. Circuit level also reads
// "decoder" and "rounds" and the decoder's own members. Whether distance
// helps at a rate, and where the fit places the threshold (the crossing of
// the points' curves), depend on the points alone, not on the order of
// "distances" or "p". `stop`, when given and set, ends the sweep between
// two points (and at circuit level between two shots). A circuit-level
// sweep holds at most `memory_bytes`, the job's memory, its points'
// decoders and shots included.
Result<nlohmann::ordered_json> threshold(const nlohmann::ordered_json& request,
                                         const std::atomic<bool>* stop = nullptr,
                                         std::uint64_t memory_bytes = kWindowMemoryBytes);

}  // namespace kiv_zuverur::engine::qec
