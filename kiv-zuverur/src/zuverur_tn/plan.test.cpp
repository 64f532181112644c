#include "zuverur_tn/plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace kiv_zuverur::zuverur_tn {
namespace {

using Legs = std::vector<Leg>;

Plan cost_of(const Shape& shape, const std::vector<std::uint64_t>& dims, const std::vector<Step>& path,
             std::optional<double> target = std::nullopt, const Legs& output = {}) {
  SearchOptions options;
  options.size_target = target;
  return plan_of(PlanContext{options, shape, dims, output}, path);
}

TEST(LegLists, SymDiffAndUnionKeepTheOrderOfTheirOperands) {
  const Legs a = {1, 2, 3};
  const Legs b = {3, 4, 1};
  EXPECT_EQ(sym_diff(a, b, Legs{}), (Legs{2, 4}));
  EXPECT_EQ(sym_diff(a, b, Legs{3}), (Legs{2, 3, 4}));  // a kept leg stands once, at a's place
  EXPECT_EQ(sym_diff(b, a, Legs{}), (Legs{4, 2}));
  EXPECT_EQ(union_of(a, b), (Legs{1, 2, 3, 4}));
  EXPECT_EQ(union_of(Legs{}, b), b);
}

// Wide lists are tested against a mark table where short ones are scanned:
// the answers (and a step's work and result read in one go) must be the
// scans' answers, in the operands' order, whatever
// the lengths, however the legs interleave, and with legs past any met
// before (the table grows) or met again after (the marks were cleared).
TEST(LegLists, WideListsAnswerAsAScanOfBothWould) {
  const auto scan_holds = [](const Legs& legs, Leg leg) { return std::find(legs.begin(), legs.end(), leg) != legs.end(); };
  const auto sym_diff_by_scan = [&](const Legs& a, const Legs& b, const Legs& kept) {
    Legs out;
    for (const Leg leg : a)
      if (!scan_holds(b, leg) || scan_holds(kept, leg)) out.push_back(leg);
    for (const Leg leg : b)
      if (!scan_holds(a, leg)) out.push_back(leg);
    return out;
  };
  const auto span_of = [](Leg first, Leg count, Leg step) {
    Legs legs;
    for (Leg i = 0; i < count; ++i) legs.push_back(first + i * step);
    return legs;
  };
  struct Case {
    const char* name;
    Legs a;
    Legs b;
    Legs kept;
  };
  const Case cases[] = {
      {"both wide, half shared", span_of(0, 40, 1), span_of(20, 40, 1), {}},
      {"one wide, one short", span_of(0, 60, 2), {7, 8, 10, 1000}, {}},
      {"wide and disjoint", span_of(1, 30, 2), span_of(0, 30, 2), {}},
      {"a wide list against itself", span_of(5, 50, 3), span_of(5, 50, 3), {}},
      {"legs far past the others", span_of(0, 20, 1), span_of(100000, 20, 7), {}},
      {"kept legs among shared ones", span_of(0, 40, 1), span_of(10, 40, 1), {12, 13, 45}},
      {"a leg written twice", {3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
       {4, 4, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 3}, {}},
  };
  // Dimensions whose products round, so that a size multiplied in another
  // order than the list's shows.
  std::vector<double> dims(100000 + 20 * 7 + 1);
  for (std::size_t leg = 0; leg < dims.size(); ++leg) dims[leg] = 1.0 + 0.37 * static_cast<double>(leg % 7);
  // Twice over, so that what the first round marked is known to be cleared.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      EXPECT_EQ(sym_diff(c.a, c.b, c.kept), sym_diff_by_scan(c.a, c.b, c.kept)) << c.name;
      EXPECT_EQ(sym_diff(c.b, c.a, c.kept), sym_diff_by_scan(c.b, c.a, c.kept)) << c.name;
      Legs unite = c.a;
      for (const Leg leg : c.b)
        if (!scan_holds(c.a, leg)) unite.push_back(leg);
      EXPECT_EQ(union_of(c.a, c.b), unite) << c.name;
      EXPECT_EQ(union_size(c.a, c.b, dims), size_of(unite, dims)) << c.name;
      const Joined step = joined(c.a, c.b, c.kept, dims);
      EXPECT_EQ(step.result, sym_diff_by_scan(c.a, c.b, c.kept)) << c.name;
      EXPECT_EQ(step.work, size_of(unite, dims)) << c.name;
    }
  }
}

TEST(PlanOf, EmptyPathCostsNothingAndKeepsTheLargestInput) {
  const Plan plan = cost_of({{0, 1}, {1, 2, 3}}, {2, 3, 4, 5}, {});
  EXPECT_EQ(plan.flops, 0.0);
  EXPECT_EQ(plan.largest, 60.0);
  EXPECT_EQ(plan.slices, 1.0);
  EXPECT_TRUE(plan.sliced.empty());
}

TEST(PlanOf, CostsEveryStepByTheLegsTakingPart) {
  // A(0,1)·B(1,2) over legs of 2·3·4 = 24, then with C(2,3) over 2·4·5 = 40.
  const Shape shape = {{0, 1}, {1, 2}, {2, 3}};
  const std::vector<std::uint64_t> dims = {2, 3, 4, 5};
  const std::vector<Step> path = {{0, 1}, {3, 2}};
  const Plan plan = cost_of(shape, dims, path);
  EXPECT_EQ(plan.path, path);
  EXPECT_EQ(plan.flops, 64.0);
  EXPECT_EQ(plan.largest, 20.0);
  EXPECT_EQ(plan.cost(), 64.0);
  // A target the path already meets slices nothing.
  EXPECT_EQ(cost_of(shape, dims, path, 20.0), plan);
}

TEST(PlanOf, SlicingStopsWhenOnlyOutputLegsRemain) {
  const Plan plan = cost_of({{0, 1}, {2}}, {2, 2, 3}, {}, 1.0, {0, 1});
  EXPECT_EQ(plan.sliced, (Legs{2}));
  EXPECT_EQ(plan.largest, 4.0);
  EXPECT_EQ(plan.slices, 3.0);
}

TEST(PlanOf, EqualScoresSliceTheSmallerLeg) {
  // A(3,1)·B(1,3): slicing leg 1 or leg 3 promises the same work.
  const Plan plan = cost_of({{3, 1}, {1, 3}}, {2, 2, 2, 2}, {{0, 1}}, 2.0);
  EXPECT_EQ(plan.sliced, (Legs{1}));
  EXPECT_EQ(plan.slices, 2.0);
  EXPECT_EQ(plan.flops, 2.0);
  EXPECT_EQ(plan.largest, 2.0);
  EXPECT_EQ(plan.cost(), 4.0);
}

TEST(PlanOf, SlicesUntilEveryTensorMeetsTheTarget) {
  // A(0,1)·B(1,2), then with C(2); dimensions 2, 2, 8. Legs 0 and 2 tie
  // first (0 wins), then leg 2 beats leg 1 for B.
  const Plan plan = cost_of({{0, 1}, {1, 2}, {2}}, {2, 2, 8}, {{0, 1}, {3, 2}}, 8.0);
  EXPECT_EQ(plan.sliced, (Legs{0, 2}));
  EXPECT_EQ(plan.flops, 2.0 + 1.0);
  EXPECT_EQ(plan.largest, 2.0);
  EXPECT_EQ(plan.slices, 16.0);
}

Plan costing(double flops, std::size_t tag) {
  Plan p;
  p.flops = flops;
  p.path = {{tag, tag}};
  return p;
}

TEST(PushTop, KeepsTheFourCheapestWithEarlierPlansWinningTies) {
  std::vector<Plan> pool;
  for (std::size_t i = 0; i < 4; ++i) push_top(pool, costing(static_cast<double>(i + 1), i));
  const auto full = pool;
  push_top(pool, costing(4.0, 9));
  EXPECT_EQ(pool, full);
  push_top(pool, costing(2.0, 7));
  ASSERT_EQ(pool.size(), 4U);
  EXPECT_EQ(pool[1], full[1]);
  EXPECT_EQ(pool[2], costing(2.0, 7));
  EXPECT_EQ(pool[3], full[2]);
  push_top(pool, costing(0.5, 8));
  EXPECT_EQ(pool[0], costing(0.5, 8));
  EXPECT_EQ(pool[1], full[0]);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_tn
