// The sampling kernel: one chain of sweeps along a schedule of temperatures.
// A sweep above 0 draws every cell, in order and in place, from its exact
// three-way Boltzmann law; a sweep at 0 applies the deterministic rule.
// Draws are counter-based (the chain's seed and the step and cell fix each
// one), and the cut points use the reproducible exponential, so a chain is
// the same bits on every machine and any one chain can be re-run alone.
#pragma once

#include <cstdint>
#include <span>

#include "zuverur_landscape/kernels/settle.hpp"

namespace kiv_zuverur::zuverur_landscape::sample {

// The cut points of the uniform 53-bit draw r for a cell of field `e` at
// temperature T (g = 1 / T): -1 when r < low, +1 when r >= high, else 0.
struct Cuts {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  bool operator==(const Cuts&) const = default;
};
Cuts cuts(std::int64_t e, std::int64_t cost, double g);

// The draw of step t, cell i of a chain: output t * n + i + 1 of the
// SplitMix64 stream seeded with the chain's seed, top 53 bits.
std::uint64_t draw(std::uint64_t seed, std::uint64_t counter);

// Runs one chain from `start` along `schedule` (every temperature already
// accepted by the temperature rule). Stops the program unless the state
// has n cells.
settle::Outcome anneal_with(const settle::Workload& workload, std::span<const std::int8_t> start,
                            std::span<const double> schedule, std::uint64_t seed);

}  // namespace kiv_zuverur::zuverur_landscape::sample
