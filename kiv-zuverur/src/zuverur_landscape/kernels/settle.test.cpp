/*
 * Builds small workloads through `Landscape` and checks the sparse rows, the sweep's thresholds,
 * the endings and counts of settling, and the table layout that `reach` derives from the same
 * workloads. Expected outcomes are compared whole, so a wrong count fails as surely as a wrong
 * state.
 */
#include "zuverur_landscape/kernels/settle.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "zuverur_landscape/kernels/reach.hpp"

namespace kiv_zuverur::zuverur_landscape::settle {
namespace {

using energy::Landscape;

// Cells with the given fields, each pair in `pairs` coupled by `c`.
Workload workload(std::vector<std::int64_t> fields, std::vector<std::pair<std::size_t, std::size_t>> pairs, int c,
                  std::int64_t cost = 0) {
  // The size is read here, before `fields` is moved from below.
  Landscape landscape(fields.size());
  for (const auto& [i, j] : pairs) landscape.couple(i, j, c);
  landscape.fields = std::move(fields);
  landscape.cost = cost;
  return Workload(landscape);
}

TEST(LandscapeSettle, TheSparseRowsHoldEachCouplingTwice) {
  const Workload w = workload({0, 0, 0}, {{0, 2}, {1, 2}}, -1);
  EXPECT_EQ(w.row_starts, (std::vector<std::size_t>{0, 1, 2, 4}));
  EXPECT_EQ(w.columns, (std::vector<std::uint32_t>{2, 2, 0, 1}));
  EXPECT_EQ(w.values, (std::vector<std::int8_t>{-1, -1, -1, -1}));
  // Two neighbours at +1 through couplings of -1 give -2, and the cell's own +1 has no part in it.
  EXPECT_EQ(w.field(State{1, 1, 1}, 2), -2);
}

TEST(LandscapeSettle, AFieldEqualToTheCostStaysAtZero) {
  const Workload w = workload({3, 4, -4, -5}, {}, 0, 4);
  // With cost 4, the fields 3, 4 and -4 stay within the band and only -5 leaves it.
  EXPECT_EQ(w.sweep(State{0, 0, 0, 0}), (State{0, 0, 0, -1}));
  EXPECT_EQ(workload({5}, {}, 0, 4).sweep(State{0}), State{1});
}

TEST(LandscapeSettle, SettlingEndsAtRestInATwoCycleOrOutOfBudget) {
  const Workload pair = workload({1, 1}, {{0, 1}}, -1);
  EXPECT_EQ(pair.sweep(State{0, 0}), (State{1, 1}));
  // Each cell's field is 1 less its neighbour's value, so (0, 0) goes to (1, 1) and back. The
  // return is seen at sweep 2, and two sweeps of two entries make 4 accumulates.
  EXPECT_EQ(pair.settle(State{0, 0}, 5), (Outcome{{0, 0}, 4, 0, 2, Ending::TwoCycle}));
  EXPECT_EQ(pair.settle(State{0, 0}, 1), (Outcome{{1, 1}, 2, 0, 1, Ending::NotAtRest}));
  EXPECT_EQ(pair.settle(State{1, 0}, 0), (Outcome{{1, 0}, 0, 0, 0, Ending::NotAtRest}));
  // A fixed point rests after one sweep.
  const Workload agree = workload({1, 1}, {{0, 1}}, 1);
  // Both fields are 1 + 1 = 2, above the cost of 0, so the cells keep their +1.
  EXPECT_EQ(agree.settle(State{1, 1}, 9), (Outcome{{1, 1}, 2, 0, 1, Ending::AtRest}));
  const Workload empty = workload({}, {}, 0);
  // With no cells the state equals its own sweep, so it rests after one sweep that does no work.
  EXPECT_EQ(empty.settle(State{}, 3), (Outcome{{}, 0, 0, 1, Ending::AtRest}));
  EXPECT_EQ(empty.field_bound(), 0);
}

TEST(LandscapeSettle, TheFieldBoundSaturates) {
  constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
  // Cell 0 decides the bound: |-3| plus two couplings is 5, while cell 1 reaches 2 + 1 = 3.
  EXPECT_EQ(workload({-3, 2, 0}, {{0, 1}, {0, 2}}, 1).field_bound(), 5);
  // 2^63 + 1 does not fit a signed result, so the bound is cut to 2^63 - 1.
  EXPECT_EQ(workload({kLeast, 0}, {{0, 1}}, 1).field_bound(), std::numeric_limits<std::int64_t>::max());
}

TEST(LandscapeReach, TouchingIntervalsMergeIntoOneTable) {
  // Fields 1 and 5, one coupling each: [0, 2] and [4, 6] stay apart.
  const reach::Reach two = reach::reach(workload({1, 5}, {{0, 1}}, 1));
  EXPECT_EQ(two.ranges, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 2}, {4, 6}}));
  EXPECT_EQ(two.entries, 6);
  EXPECT_EQ(two.offsets, (std::vector<std::int64_t>{0, -1}));
  // Fields 1 and 4: [0, 2] and [3, 5] touch and merge.
  const reach::Reach one = reach::reach(workload({1, 4}, {{0, 1}}, 1));
  EXPECT_EQ(one.ranges, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 5}}));
  EXPECT_EQ(one.entries, 6);
  // The merged range starts at 0, so a field value is its own table index for both cells.
  EXPECT_EQ(one.offsets, (std::vector<std::int64_t>{0, 0}));
  EXPECT_EQ(reach::reach(workload({}, {}, 0)), reach::Reach{});
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::settle
