/*
 * Runs one annealing chain and reports its final state, work counts and whether it came to rest.
 * For each temperature above 0, anneal_with computes a cell's field, gets two thresholds from cuts
 * and compares them with a number from draw; at 0 or below it applies the workload's own sweep to
 * the whole state. Thresholds and draws share a 53-bit scale, so a change to one needs the same
 * change in the other.
 */
#include "zuverur_landscape/sample.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numeric/repro.hpp"
#include "result.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::zuverur_landscape::sample {

namespace {

// Fields from -kTableBound to kTableBound have their cut points cached for
// one sampling sweep.
constexpr std::int64_t kTableBound = 1024;
constexpr double kTwoTo53 = 9007199254740992.0;

// Truncates toward 0, saturating: negative or NaN gives 0, 2^64 or more the largest.
std::uint64_t saturating_u64(double x) {
  // Written as a negation so that NaN is caught too; converting NaN or an out-of-range double to
  // an integer is undefined, so both tests must precede the cast.
  if (!(x > 0.0)) return 0;
  if (x >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(x);
}

struct Slot {
  Cuts cuts;
  std::int32_t stamp = 0;  // the sampling sweep that filled it; sweeps count from 1
};

// Whether every cell already holds the deterministic rule's value.
bool at_rest(const settle::Workload& workload, const settle::State& state) { return workload.sweep(state) == state; }

}  // namespace

Cuts cuts(std::int64_t e, std::int64_t cost, double g) {
  const double m = static_cast<double>(energy::wrapping_sub(0, energy::wrapping_add(e, cost)));
  const double p = static_cast<double>(energy::wrapping_sub(e, cost));
  // Subtracting the largest of m, p and 0 keeps the exponents at or below 0, so no weight
  // overflows and the total is at least 1. For e = 2, cost = 1, g = 1: m = -3, p = 1, o = 1, the
  // weights are about 0.018, 0.368 and 1, and the cuts lie near 0.013 and 0.279 of the range.
  double o = m <= p ? p : m;
  if (o <= 0.0) o = 0.0;
  const double w_minus = repro::exp((m - o) * g);
  const double w_zero = repro::exp((0.0 - o) * g);
  const double w_plus = repro::exp((p - o) * g);
  const double s_zero = w_zero + w_minus;
  const double total = w_plus + s_zero;
  return {saturating_u64((w_minus / total) * kTwoTo53), saturating_u64((s_zero / total) * kTwoTo53)};
}

std::uint64_t draw(std::uint64_t seed, std::uint64_t counter) {
  return splitmix::mix(seed + counter * splitmix::kIncrement) >> 11;
}

settle::Outcome anneal_with(const settle::Workload& workload, std::span<const std::int8_t> start,
                            std::span<const double> schedule, std::uint64_t seed) {
  const std::size_t n = workload.n;
  if (start.size() != n) stop_program("one state a cell");
  // Index e + bound maps -bound to 0 and bound to 2 * bound, hence 2 * bound + 1 slots, at most
  // 2049.
  const std::int64_t bound = std::min<std::int64_t>(workload.field_bound(), kTableBound);
  std::vector<Slot> table(static_cast<std::size_t>(2 * bound + 1));
  settle::Outcome out;
  settle::State current(start.begin(), start.end());
  bool resting = false;
  std::int32_t sampling_sweep = 0;
  for (std::size_t t = 0; t < schedule.size(); ++t) {
    const double temperature = schedule[t];
    out.accumulates += workload.nnz();
    if (temperature <= 0.0) {
      // The last deterministic sweep changed nothing, so another would not either. The skipped
      // sweep still counts in accumulates.
      if (resting) continue;
      settle::State next = workload.sweep(current);
      resting = next == current;
      current = std::move(next);
      continue;
    }
    const double g = 1.0 / temperature;
    ++sampling_sweep;
    for (std::size_t i = 0; i < n; ++i) {
      // Reads cells 0 to i - 1 as already redrawn in this sweep, so the visiting order is part of
      // the result.
      const std::int64_t e = workload.field(current, i);
      Cuts cell_cuts;
      if (e >= -bound && e <= bound) {
        Slot& slot = table[static_cast<std::size_t>(e + bound)];
        // Cuts depend on g, so those from an earlier sweep are stale; the stamp exposes them
        // without clearing the table.
        if (slot.stamp != sampling_sweep) slot = {cuts(e, workload.cost, g), sampling_sweep};
        cell_cuts = slot.cuts;
      } else {
        cell_cuts = cuts(e, workload.cost, g);
      }
      // The counter comes from the position alone, so skipped sweeps shift no later draw: n = 4, t
      // = 2, i = 1 gives 10.
      const std::uint64_t r = draw(seed, static_cast<std::uint64_t>(t) * n + i + 1);
      current[i] = r < cell_cuts.low ? -1 : (r >= cell_cuts.high ? 1 : 0);
    }
    out.draws += n;
    // Sampling may have moved cells, so a later sweep at 0 must run again.
    resting = false;
  }
  out.sweeps = static_cast<std::uint32_t>(schedule.size());
  out.ending = at_rest(workload, current) ? settle::Ending::AtRest : settle::Ending::NotAtRest;
  out.state = std::move(current);
  return out;
}

}  // namespace kiv_zuverur::zuverur_landscape::sample
