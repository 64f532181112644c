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
#include "engine/qec/request.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::qec {

namespace sweep {

// The seed of one point: ⌊p × 1000000⌋ + distance × 1000 + seed, wrapping.
std::uint64_t point_seed(double p, std::uint64_t distance, std::uint64_t seed);

}  // namespace sweep

// The sweep's result object ("family", "decoder", "noise", "seed", "points",
// "fit", "below_threshold", "reading", and "notes" when a member was read
// past), or the first refusal, tagged J009. Circuit level also runs the
// decoder and rounds asked, with the window decoder's options. Whether
// distance helps at a rate, and where the fit places the threshold (the
// crossing of the points' curves), depend on the points alone, not on the
// order of "distances" or "p". `stop`, when given and set, ends the sweep
// between two points (and at circuit level between two shots). A
// circuit-level sweep holds at most `memory_bytes`, the job's memory, its
// points' decoders and shots included.
Result<nlohmann::ordered_json> run_threshold(const SweepRequest& request, const std::atomic<bool>* stop = nullptr,
                                             std::uint64_t memory_bytes = kWindowMemoryBytes);
// The request read (`read_threshold`), then swept (`run_threshold`).
Result<nlohmann::ordered_json> threshold(const nlohmann::ordered_json& request,
                                         const std::atomic<bool>* stop = nullptr,
                                         std::uint64_t memory_bytes = kWindowMemoryBytes);

}  // namespace kiv_zuverur::engine::qec
