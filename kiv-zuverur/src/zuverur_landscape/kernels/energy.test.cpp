/*
 * Checks both energy models against sums worked by hand: a three-cell landscape, fields and costs
 * at the 64-bit limits, and real weights. The death tests cover the conditions on which the code
 * stops the program.
 */
#include "zuverur_landscape/kernels/energy.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace kiv_zuverur::zuverur_landscape::energy {
namespace {

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();

// Three cells: 0-1 coupled +1, 1-2 coupled -1; fields 2, -1, 0; cost 1.
Landscape three() {
  Landscape landscape(3);
  landscape.couple(0, 1, 1);
  // Given with the larger index first, to show that the order of the two cells does not matter.
  landscape.couple(2, 1, -1);
  landscape.fields = {2, -1, 0};
  landscape.cost = 1;
  return landscape;
}

TEST(LandscapeEnergy, EveryPairCountsOnceWithTheCellsOwnTerms) {
  const Landscape landscape = three();
  EXPECT_EQ(landscape.couplings, (std::vector<std::int8_t>{0, 1, 0, 1, 0, -1, 0, -1, 0}));
  const struct {
    State state;
    std::int64_t want;
  } cases[] = {
      {{0, 0, 0}, 0},
      {{1, 0, 0}, 1 - 2},
      // -c01 - c12*(1)(-1)... : -(1)(1)(1) - (-1)(1)(-1) + 3 - (2 - 1 + 0)
      {{1, 1, -1}, -1 - 1 + 3 - 1},
      {{-1, 1, 1}, 1 + 1 + 3 - (-2 - 1)},
  };
  for (const auto& c : cases) EXPECT_EQ(landscape.energy(c.state), c.want);
  // Cell 1 is coupled to both others, so its row has the most entries.
  EXPECT_EQ(landscape.coupling_scale(), 2u);
  EXPECT_EQ(Landscape(0).energy(State{}), 0);
  EXPECT_EQ(Landscape(0).coupling_scale(), 1u);
}

TEST(LandscapeEnergy, ExtremeFieldsAndCostsWrapAndNeverOverflow) {
  Landscape landscape(2);
  landscape.fields = {kLeast, kMost};
  landscape.cost = kMost;
  // -(-2^63) wraps to -2^63; the sums wrap the same way.
  EXPECT_EQ(landscape.energy(State{1, 0}), static_cast<std::int64_t>(static_cast<std::uint64_t>(kMost) -
                                                                     static_cast<std::uint64_t>(kLeast)));
  // The first cell adds kMost + kLeast = -1. The second adds kMost + kMost, which wraps to -2, so
  // the total is -3.
  EXPECT_EQ(landscape.energy(State{-1, -1}), wrapping_add(wrapping_add(kMost, kLeast), wrapping_add(kMost, kMost)));
  Weights weights{{0.0, 0.5, 0.5, 0.0}, {kLeast, kMost}, 2, kMost};
  // Each term is multiplied by a cell value of 0, so the extreme fields and cost drop out.
  EXPECT_EQ(weights.energy(State{0, 0}), 0.0);
}

TEST(LandscapeEnergy, RealWeightsAddTheirSizesInOrder) {
  // The sizes are multiples of a quarter, which doubles hold exactly, so exact comparison works
  // here.
  Weights weights{{0.0, 0.25, -1.5, 0.25, 0.0, 3.0, -1.5, 3.0, 0.0}, {2, -1, 0}, 3, 1};
  EXPECT_EQ(weights.energy(State{0, 0, 0}), 0.0);
  EXPECT_EQ(weights.energy(State{0, 1, 0}), 1.0 + 1.0);
  // The pairs give 0.25, 1.5 and -3, together -1.25, and the cells' own terms give 2, so the
  // energy is 3.25.
  EXPECT_EQ(weights.energy(State{1, 1, -1}), static_cast<double>(3 - 1) - (0.25 + 1.5 - 3.0));
}

TEST(LandscapeEnergyDeath, BrokenExpectationsStopTheProgram) {
  Landscape landscape(2);
  EXPECT_DEATH(landscape.couple(1, 1, 1), "a coupling joins two different variables");
  // The pattern ends before the listed values, where the message has a non-ASCII minus and a `+`
  // that a regular expression would read as an operator.
  EXPECT_DEATH(landscape.couple(0, 1, 2), "a coupling is");
  EXPECT_DEATH((void)landscape.energy(State{1}), "one state a variable");
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::energy
