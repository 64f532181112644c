#include "zuverur_tn/plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "zuverur_tn/fixtures.test.hpp"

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

// Networks to cost along a path, the lattice's dimensions set leg by leg.
struct CostingCase {
  const char* name;
  Shape shape;
  std::vector<std::uint64_t> dims;
  std::vector<Step> path;
  Legs output;
};

std::vector<CostingCase> costing_cases() {
  const auto lattice = fixtures::grid(12, 12, 2);
  const auto with_dims = [&](const char* name, auto dim, std::vector<Step> path, Legs output = {}) {
    CostingCase c{name, lattice.shape, lattice.dims, std::move(path), std::move(output)};
    for (std::size_t leg = 0; leg < c.dims.size(); ++leg) c.dims[leg] = dim(leg);
    return c;
  };
  const auto shuffled = fixtures::shuffled_path(lattice.shape.size(), 7);
  const auto sweep = fixtures::sweep_path(lattice.shape.size());
  Legs every_ninth;
  for (Leg leg = 4; leg < lattice.dims.size(); leg += 9) every_ninth.push_back(leg);
  // Sizes up to the largest power of two a double holds, 2^1023: a tensor
  // of sixteen legs of 2^63 and one of 2^15 takes a leg of 2^63 and gives
  // one back, while the step's work passes it.
  CostingCase edge{"sizes up to 2^1023",
                   {{}, {15, 16}, {16}},
                   std::vector<std::uint64_t>(18, std::uint64_t{1} << 63),
                   {{0, 1}, {3, 2}},
                   {}};
  for (Leg leg = 0; leg < 16; ++leg) edge.shape[0].push_back(leg);
  edge.shape[0].push_back(17);
  edge.dims[17] = std::uint64_t{1} << 15;
  return {
      edge,
      with_dims(
          "bonds of 2, along a sweep", [](std::size_t) { return 2; }, sweep),
      // Tensors of a shuffled order grow dozens of legs wide.
      with_dims(
          "bonds of 2, shuffled", [](std::size_t) { return 2; }, shuffled),
      with_dims(
          "bonds of 1, 2 and 4", [](std::size_t leg) { return std::uint64_t{1} << (leg % 3); }, shuffled),
      with_dims(
          "open legs among shared ones", [](std::size_t) { return 2; }, shuffled, every_ninth),
      // Sizes past the largest double: every product from there is infinite.
      with_dims(
          "bonds of 2^40", [](std::size_t) { return std::uint64_t{1} << 40; }, shuffled),
      // A dimension that is no power of two: products that round.
      with_dims(
          "bonds of 3 among 2", [](std::size_t leg) { return leg % 5 == 0 ? 3 : 2; }, shuffled),
      with_dims(
          "bonds of 2^53 + 1", [](std::size_t leg) { return leg % 4 == 0 ? (std::uint64_t{1} << 53) + 1 : 2; },
          shuffled),
  };
}

// Costing on a meter reads every step as the plain walk does, whatever the
// dimensions: the same flops and largest tensor, bit for bit.
TEST(PlanWithin, CostsAPathAsThePlainWalkDoes) {
  for (const CostingCase& c : costing_cases()) {
    const SearchOptions options;
    const PlanContext context{options, c.shape, c.dims, c.output};
    Meter unbounded;
    const std::optional<Plan> metered = plan_within(context, c.path, unbounded);
    ASSERT_TRUE(metered.has_value()) << c.name;
    EXPECT_EQ(*metered, plan_of(context, c.path)) << c.name;
  }
  const Plan edge = plan_of(PlanContext{SearchOptions{}, costing_cases()[0].shape, costing_cases()[0].dims, {}},
                            costing_cases()[0].path);
  EXPECT_EQ(edge.largest, std::ldexp(1.0, 1023));
  EXPECT_EQ(edge.flops, std::numeric_limits<double>::infinity());
}

// A costing's record answers as costing again on a fresh meter would, at
// the budgets where a step just fits, just does not, and past the whole;
// where the recording meter stopped, only below its stop.
TEST(PlanWithin, ACostingsRecordAnswersAsCostingAgainWould) {
  const CostingCase c = costing_cases()[2];
  const SearchOptions options;
  const PlanContext context{options, c.shape, c.dims, c.output};
  Meter unbounded;
  const Costing whole = costing_within(context, c.path, unbounded);
  ASSERT_EQ(whole.charged.size(), c.path.size());
  EXPECT_EQ(whole.charged.back(), unbounded.spent());
  std::vector<std::uint64_t> budgets = {0, whole.charged.back(), whole.charged.back() + 1, kNoBudget};
  for (const std::size_t k : {std::size_t{0}, std::size_t{1}, c.path.size() / 2, c.path.size() - 1}) {
    for (const std::uint64_t off : {std::uint64_t{0}, std::uint64_t{1}}) budgets.push_back(whole.charged[k] - off);
  }
  const auto costed_again = [&](std::uint64_t budget) {
    Meter fresh(budget, nullptr);
    std::optional<Plan> plan = plan_within(context, c.path, fresh);
    return Replayed{std::move(plan), fresh.spent()};
  };
  const auto same = [](const Replayed& a, const Replayed& b) { return a.plan == b.plan && a.spent == b.spent; };
  for (const std::uint64_t budget : budgets) {
    const std::optional<Replayed> read = replay(whole, budget);
    ASSERT_TRUE(read.has_value()) << budget;
    EXPECT_TRUE(same(*read, costed_again(budget))) << budget;
  }

  // Recorded on a meter that stopped half way.
  Meter short_meter(whole.charged[c.path.size() / 2], nullptr);
  const Costing cut = costing_within(context, c.path, short_meter);
  EXPECT_FALSE(cut.plan.has_value());
  for (const std::uint64_t budget : budgets) {
    const std::optional<Replayed> read = replay(cut, budget);
    if (budget < cut.charged.back()) {
      ASSERT_TRUE(read.has_value()) << budget;
      EXPECT_TRUE(same(*read, costed_again(budget))) << budget;
    } else {
      EXPECT_FALSE(read.has_value()) << budget;
    }
  }

  // Recorded on a meter whose flag was set: it tells nothing a costing that
  // could have gone further would give.
  std::atomic<bool> stop{true};
  Meter stopped(kNoBudget, &stop);
  const Costing cancelled = costing_within(context, c.path, stopped);
  EXPECT_FALSE(replay(cancelled, whole.charged.back()).has_value());
  const std::optional<Replayed> below = replay(cancelled, whole.charged[0] - 1);
  ASSERT_TRUE(below.has_value());
  EXPECT_TRUE(same(*below, costed_again(whole.charged[0] - 1)));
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
