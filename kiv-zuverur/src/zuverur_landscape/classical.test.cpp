#include "zuverur_landscape/classical.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "zuverur_landscape/truth.hpp"

namespace kiv_zuverur::zuverur_landscape::classical {
namespace {

using Baseline = Outcome (*)(const settle::Workload&, const energy::Landscape&, std::uint64_t, std::uint64_t);

const struct {
  const char* name;
  Baseline run;
} kBaselines[] = {
    {"simulated annealing", simulated_annealing},
    {"tabu search", tabu_search},
    {"greedy descent", greedy_descent},
};

// Nine cells with mixed couplings, fields and a cost of 1: frustrated
// enough that a random start is rarely the lowest.
energy::Landscape mixed() {
  constexpr std::size_t n = 9;
  energy::Landscape landscape(n);
  splitmix::SplitMix64 rng(11);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (rng.next() % 2 == 0) landscape.couple(i, j, rng.next() % 2 == 0 ? 1 : -1);
    }
    landscape.fields[i] = static_cast<std::int64_t>(rng.next() % 7) - 3;
  }
  landscape.cost = 1;
  return landscape;
}

// The random start every search makes: one draw a cell, (z mod 3) - 1.
energy::State start_of(std::size_t n, std::uint64_t seed) {
  splitmix::SplitMix64 rng(seed);
  energy::State cells(n);
  for (auto& cell : cells) cell = static_cast<std::int8_t>(static_cast<int>(rng.next() % 3) - 1);
  return cells;
}

TEST(LandscapeBaselines, ABudgetOfAtMostTheEntriesReturnsTheRandomStart) {
  const energy::Landscape landscape = mixed();
  const settle::Workload workload(landscape);
  ASSERT_GT(workload.nnz(), 0u);
  for (const auto& baseline : kBaselines) {
    for (const std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{workload.nnz()}}) {
      const Outcome outcome = baseline.run(workload, landscape, budget, 5);
      SCOPED_TRACE(baseline.name);
      EXPECT_EQ(outcome.best, start_of(landscape.n, 5));
      EXPECT_EQ(outcome.best_energy, landscape.energy(outcome.best));
      EXPECT_EQ(outcome.work, workload.nnz());
      EXPECT_EQ(outcome.evaluations, 0u);
    }
  }
}

TEST(LandscapeBaselines, EachFindsTheExactLowestOfASmallLandscapeAndRepeatsItself) {
  program::Program program;
  program.landscape = mixed();
  const auto truth = truth::of_landscape(program);
  ASSERT_TRUE(truth.ok() && truth->has_value());
  const energy::Landscape& landscape = program.landscape;
  const settle::Workload workload(landscape);
  const std::uint64_t budget = 200000;
  for (const auto& baseline : kBaselines) {
    SCOPED_TRACE(baseline.name);
    const Outcome outcome = baseline.run(workload, landscape, budget, 3);
    EXPECT_EQ(static_cast<double>(outcome.best_energy), (*truth)->lowest);
    EXPECT_EQ(landscape.energy(outcome.best), outcome.best_energy);
    EXPECT_GE(outcome.work + outcome.evaluations, budget);
    EXPECT_EQ(baseline.run(workload, landscape, budget, 3), outcome) << "one seed, one outcome";
    // A short budget keeps what the search met on the way, never worse than its start.
    const Outcome short_run = baseline.run(workload, landscape, 3 * workload.nnz(), 8);
    EXPECT_LE(short_run.best_energy, landscape.energy(start_of(landscape.n, 8)));
    EXPECT_EQ(landscape.energy(short_run.best), short_run.best_energy);
  }
}

TEST(LandscapeBaselines, SimulatedAnnealingStopsMidSweepOnceTheBudgetIsSpent) {
  const energy::Landscape landscape = mixed();
  const settle::Workload workload(landscape);
  std::uint64_t longest = 0;
  for (std::size_t i = 0; i < workload.n; ++i) {
    longest = std::max<std::uint64_t>(longest, workload.row_starts[i + 1] - workload.row_starts[i]);
  }
  // The budget is tested before every candidate: it may be passed by at most
  // the last move's row.
  for (const std::uint64_t extra : {1u, 3u, 50u, 1001u}) {
    const std::uint64_t budget = workload.nnz() + extra;
    const Outcome outcome = simulated_annealing(workload, landscape, budget, 21);
    SCOPED_TRACE(extra);
    EXPECT_GE(outcome.work + outcome.evaluations, budget);
    EXPECT_LE(outcome.work + outcome.evaluations, budget + longest);
    if (extra < workload.n) {
      EXPECT_LE(outcome.evaluations, extra);
    }
  }
}

TEST(LandscapeBaselines, GreedyDescentTakesTheLowCandidateOnATie) {
  // One cell at +1 with cost 2 and field -2: to -1 and to 0 both change the
  // energy by -4.
  energy::Landscape landscape(1);
  landscape.fields = {-2};
  landscape.cost = 2;
  const settle::Workload workload(landscape);
  std::uint64_t seed = 0;
  while (start_of(1, seed)[0] != 1) ++seed;
  splitmix::SplitMix64 rng(seed);
  Search search(workload, landscape, rng);
  EXPECT_EQ(search.change(0, -1), -4);
  EXPECT_EQ(search.change(0, 0), -4);
  const Outcome outcome = greedy_descent(workload, landscape, 2, seed);
  EXPECT_EQ(outcome.best, energy::State{-1});
  EXPECT_EQ(outcome.best_energy, 0);
  EXPECT_EQ(outcome.evaluations, 2u);
}

TEST(LandscapeBaselines, TabuPatienceAndTenureFollowTheCellCount) {
  const struct {
    std::size_t cells;
    std::uint64_t patience;
    std::uint64_t t, z, until;
  } cases[] = {
      // One cell stays tabu for 0, 1 or 2 of the following iterations.
      {1, 80, 7, 0, 8},
      {1, 80, 7, 1, 9},
      {1, 80, 7, 2, 10},
      {1, 80, 7, 3, 8},
      {4, 80, 1, 4, 0 + 1 + 2 + 0},
      {10, 200, 5, 4, 4 + 2 + 2 + 4},
      {10, 200, 5, 5, 4 + 2 + 2 + 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tabu_patience(c.cells), c.patience);
    EXPECT_EQ(tabu_until(c.t, c.cells, c.z), c.until);
  }
}

TEST(LandscapeBaselines, TheSearchKeepsFieldsEnergyAndBestInStep) {
  // The second landscape's fields and cost are near the ends of 64 bits, so
  // its energies wrap: the running sums must wrap as the whole ones do.
  energy::Landscape wrapping = mixed();
  for (auto& field : wrapping.fields) field *= std::numeric_limits<std::int64_t>::max() / 3;
  wrapping.cost = std::numeric_limits<std::int64_t>::max() / 2;
  for (const energy::Landscape& landscape : {mixed(), wrapping}) {
    const settle::Workload workload(landscape);
    splitmix::SplitMix64 rng(2);
    Search search(workload, landscape, rng);
    std::int64_t best = search.best_energy();
    for (int step = 0; step < 200; ++step) {
      const std::size_t i = rng.next() % landscape.n;
      const Candidates both = candidates(search.cell(i));
      const std::int8_t b = rng.next() % 2 == 0 ? both.low : both.high;
      search.apply(i, b, search.change(i, b));
      for (std::size_t k = 0; k < landscape.n; ++k) ASSERT_EQ(search.fields()[k], workload.field(search.cells(), k));
      ASSERT_EQ(search.energy(), landscape.energy(search.cells()));
      ASSERT_LE(search.best_energy(), best);
      ASSERT_EQ(landscape.energy(search.outcome().best), search.best_energy());
      best = search.best_energy();
      if (step % 50 == 49) search.restart(rng);
    }
  }
  // A move that leaves the energy where it is never replaces the best.
  energy::Landscape free(2);
  const settle::Workload idle(free);
  splitmix::SplitMix64 draws(4);
  Search flat(idle, free, draws);
  const energy::State first = flat.cells();
  const Candidates both = candidates(flat.cell(0));
  flat.apply(0, both.low, flat.change(0, both.low));
  EXPECT_EQ(flat.outcome().best, first);
  EXPECT_EQ(flat.outcome().work, 0u);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::classical
