#include "zuverur_landscape/truth.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "splitmix.hpp"

namespace kiv_zuverur::zuverur_landscape::truth {
namespace {

program::Program of_landscape_alone(energy::Landscape landscape) {
  program::Program program;
  program.landscape = std::move(landscape);
  return program;
}

Truth landscape_truth(const program::Program& program) {
  auto truth = of_landscape(program);
  EXPECT_TRUE(truth.ok());
  EXPECT_TRUE(truth->has_value());
  return truth->value_or(Truth{});
}

// Every arrangement in plain counting order (cell 0 fastest), for checking
// the counts against a direct evaluation of each arrangement.
template <typename Visit>
void every_arrangement(std::size_t n, Visit visit) {
  energy::State cells(n, -1);
  for (;;) {
    visit(cells);
    std::size_t i = 0;
    while (i < n && cells[i] == 1) cells[i++] = -1;
    if (i == n) return;
    ++cells[i];
  }
}

// A landscape of n cells with couplings, fields and a cost drawn from `seed`.
energy::Landscape drawn(std::size_t n, std::uint64_t seed, std::int64_t field_scale) {
  splitmix::SplitMix64 rng(seed);
  energy::Landscape landscape(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) landscape.couple(i, j, static_cast<int>(rng.next() % 3) - 1);
    landscape.fields[i] = (static_cast<std::int64_t>(rng.next() % 5) - 2) * field_scale;
  }
  landscape.cost = static_cast<std::int64_t>(rng.next() % 2);
  return landscape;
}

TEST(LandscapeTruth, OneVariableExaminesMinusZeroAndPlusInThatOrder) {
  // E(s) = cost |s| - field s; the first arrangement met at the lowest is kept.
  const struct {
    std::int64_t field, cost;
    double lowest;
    std::uint64_t at_lowest;
    std::int8_t best;
  } cases[] = {
      {0, 0, 0.0, 3, -1},   // all three tie: (-1) comes first
      {-1, 1, 0.0, 2, -1},  // (-1) and (0) tie
      {1, 1, 0.0, 2, 0},    // (0) and (+1) tie
      {5, 1, -4.0, 1, 1},
      {0, 3, 0.0, 1, 0},
  };
  for (const auto& c : cases) {
    energy::Landscape landscape(1);
    landscape.fields = {c.field};
    landscape.cost = c.cost;
    const Truth truth = landscape_truth(of_landscape_alone(landscape));
    EXPECT_EQ(truth.arrangements, 3u);
    EXPECT_EQ(truth.lowest, c.lowest);
    EXPECT_EQ(truth.at_lowest, c.at_lowest);
    EXPECT_EQ(truth.best, energy::State{c.best});
    EXPECT_FALSE(truth.at_lowest_passing.has_value()) << "no checks, no passing count";
  }
}

TEST(LandscapeTruth, TheReflectedOrderDecidesWhichTieIsKept) {
  // The order is (-1,-1) (0,-1) (+1,-1) (+1,0) (0,0) (-1,0) ...: (0,0) comes
  // before (-1,0), the other way round from plain counting.
  energy::Landscape landscape(2);
  landscape.fields = {-1, 0};
  landscape.cost = 1;
  const Truth truth = landscape_truth(of_landscape_alone(landscape));
  EXPECT_EQ(truth.arrangements, 9u);
  EXPECT_EQ(truth.lowest, 0.0);
  EXPECT_EQ(truth.at_lowest, 2u);
  EXPECT_EQ(truth.best, (energy::State{0, 0}));
}

TEST(LandscapeTruth, CountsAgreeWithEveryArrangementEvaluatedWhole) {
  // Fields near the ends of 64 bits make the energies wrap: the running
  // updates must wrap exactly as the whole sums do.
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max() / 3;
  for (const std::int64_t scale : {std::int64_t{1}, huge}) {
    for (std::size_t n = 0; n <= 7; ++n) {
      program::Program program = of_landscape_alone(drawn(n, 40 + n, scale));
      program.notes.checks.push_back(program::Balance{std::vector<std::int64_t>(n, 1)});
      std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
      std::uint64_t at_lowest = 0, passing = 0, seen = 0;
      every_arrangement(n, [&](const energy::State& cells) {
        ++seen;
        const std::int64_t e = program.landscape.energy(cells);
        const bool passes = program::grade(program.notes.checks[0], cells).passed;
        if (e < lowest) {
          lowest = e;
          at_lowest = 0;
          passing = 0;
        }
        if (e == lowest) {
          ++at_lowest;
          passing += passes ? 1 : 0;
        }
      });
      const Truth truth = landscape_truth(program);
      SCOPED_TRACE(n);
      EXPECT_EQ(truth.arrangements, seen);
      EXPECT_EQ(truth.lowest, static_cast<double>(lowest));
      EXPECT_EQ(truth.at_lowest, at_lowest);
      EXPECT_EQ(truth.at_lowest_passing, passing);
      EXPECT_EQ(program.landscape.energy(truth.best), lowest);
    }
  }
}

TEST(LandscapeTruth, SeventeenVariablesHaveNoTruth) {
  program::Program program = of_landscape_alone(energy::Landscape(17));
  program.weights = energy::Weights{std::vector<double>(17 * 17, 0.5), std::vector<std::int64_t>(17, 0), 17, 0};
  EXPECT_FALSE(of_landscape(program)->has_value());
  EXPECT_FALSE(of_weights(program)->has_value());
}

program::Program with_weights(std::size_t n, std::vector<double> couplings, std::vector<std::int64_t> fields,
                              std::int64_t cost) {
  program::Program program = of_landscape_alone(energy::Landscape(n));
  program.weights = energy::Weights{std::move(couplings), std::move(fields), n, cost};
  return program;
}

TEST(LandscapeTruth, DeclaredWeightsTieWithinANanoAndALowerOneStartsAgain) {
  EXPECT_FALSE(of_weights(of_landscape_alone(energy::Landscape(3)))->has_value()) << "no weights, no truth";

  // Two cells, E = -field0 s0 - w s0 s1 with no cost, in counting order
  // (-1,-1) (0,-1) (+1,-1) (-1,0) (0,0) (+1,0) (-1,+1) (0,+1) (+1,+1).
  const double tiny = 4e-10;
  struct Case {
    program::Program program;
    double lowest;
    std::uint64_t at_lowest;
    energy::State best;
  };
  const Case cases[] = {
      // w = 1 alone: (-1,-1) and (+1,+1) give -1; the first is kept.
      {with_weights(2, {0.0, 1.0, 1.0, 0.0}, {0, 0}, 0), -1.0, 2, {-1, -1}},
      // w = -1 - tiny: (+1,-1) and (-1,+1) give -1 - tiny.
      {with_weights(2, {0.0, -1.0 - tiny, -1.0 - tiny, 0.0}, {0, 0}, 0), -1.0 - tiny, 2, {1, -1}},
      // field0 = 1, w = tiny: (+1,-1), (+1,0), (+1,+1) give -1 + tiny, -1,
      // -1 - tiny; each is within 1e-9 of the first, which stays the lowest.
      {with_weights(2, {0.0, tiny, tiny, 0.0}, {1, 0}, 0), -1.0 + tiny, 3, {1, -1}},
      // w = 2e-9: each of the three is lower by more than 1e-9 and starts again.
      {with_weights(2, {0.0, 2e-9, 2e-9, 0.0}, {1, 0}, 0), -1.0 - 2e-9, 1, {1, 1}},
  };
  for (const auto& c : cases) {
    auto truth = of_weights(c.program);
    ASSERT_TRUE(truth.ok() && truth->has_value());
    const Truth& t = **truth;
    EXPECT_EQ(t.arrangements, 9u);
    EXPECT_EQ(t.lowest, c.lowest);
    EXPECT_EQ(t.at_lowest, c.at_lowest);
    EXPECT_EQ(t.best, c.best);
    EXPECT_FALSE(t.at_lowest_passing.has_value());
  }
}

TEST(LandscapeTruth, DeclaredWeightsEnergiesAreTheBitsOfTheWholeSum) {
  // Weights of mixed magnitudes, so that the order of the additions shows in
  // the last bits; the lowest must be one of the whole sums exactly.
  constexpr std::size_t n = 6;
  splitmix::SplitMix64 rng(7);
  std::vector<double> couplings(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (rng.next() % 4 == 0) continue;
      const double w = (rng.next_double() - 0.5) * std::ldexp(1.0, static_cast<int>(rng.next() % 40) - 20);
      couplings[i * n + j] = couplings[j * n + i] = w;
    }
  }
  const program::Program program = with_weights(n, couplings, {3, -2, 0, 1, -1, 5}, 1);
  double lowest = std::numeric_limits<double>::infinity();
  std::uint64_t at_lowest = 0;
  energy::State best;
  every_arrangement(n, [&](const energy::State& cells) {
    const double e = program.weights->energy(cells);
    if (e < lowest - 1e-9) {
      lowest = e;
      at_lowest = 1;
      best = cells;
    } else if (std::fabs(e - lowest) <= 1e-9) {
      ++at_lowest;
    }
  });
  const Truth truth = **of_weights(program);
  EXPECT_EQ(truth.arrangements, 729u);
  EXPECT_EQ(truth.lowest, lowest);
  EXPECT_EQ(truth.at_lowest, at_lowest);
  EXPECT_EQ(truth.best, best);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::truth
