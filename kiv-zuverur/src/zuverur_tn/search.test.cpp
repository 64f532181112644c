#include "zuverur_tn/search.hpp"

#include <gtest/gtest.h>

#include "numeric/repro.hpp"
#include "zuverur_tn/bisect.hpp"
#include "zuverur_tn/fixtures.test.hpp"
#include "zuverur_tn/greedy.hpp"
#include "zuverur_tn/price.hpp"
#include "zuverur_tn/reconfigure.hpp"

namespace kiv_zuverur::zuverur_tn {
namespace {

using splitmix::SplitMix64;
using Paths = std::vector<std::vector<Step>>;

// The plan of the only trial of a search with `trials` 0 or 1, replayed from
// the draws of the main generator: the trial generator's state, the
// exploitation flag (every trial from H = 0 on draws it), then the kind's
// fresh parameters.
Plan single_trial(const fixtures::Grid& g, bool greedy, std::uint64_t seed) {
  SplitMix64 main(seed);
  SplitMix64 trial(main.next());
  main.next();
  Entries entries = entries_of(g.shape);
  const auto ids = fixtures::all_ids(g.shape.size());
  std::vector<Step> path;
  if (greedy) {
    const double alpha = 3.9 * main.next_open() + 0.1;
    greedy_steps(alpha, 0.0, ids, entries, path, g.dims, {}, trial);
  } else {
    PartitionParams params;
    params.imbalance = 0.6 * main.next_open() + 0.02;
    params.leaf_size = static_cast<unsigned>(main.next() % 12) + 4;
    params.passes = static_cast<unsigned>(main.next() & 3) + 2;
    params.alpha = 3.9 * main.next_open() + 0.1;
    params.temperature = repro::exp(-6.907755278982137 * main.next_open());
    partition_rec(ids, entries, path, g.dims, {}, params, trial);
  }
  const SearchOptions options;
  return plan_of(PlanContext{options, g.shape, g.dims, {}}, path);
}

TEST(Search, ASingleTrialHasTheModesKindAndItsFreshParameters) {
  const auto g = fixtures::grid(5, 5, 2);
  const std::uint64_t seed = 1234;
  const Plan greedy = single_trial(g, true, seed);
  const Plan bisection = single_trial(g, false, seed);
  ASSERT_NE(greedy.path, bisection.path);
  struct Case {
    unsigned trials;
    std::uint8_t mode;
    const Plan& expected;
  };
  // Trial 0 of the mixed mode is greedy at temperature 0; any mode other
  // than 0 and 1 bisects.
  const Case cases[] = {{0, 0, greedy}, {1, 0, greedy}, {0, 1, greedy}, {1, 2, bisection}, {0, 7, bisection}};
  for (const Case& c : cases) {
    SearchOptions options;
    options.trials = c.trials;
    options.mode = c.mode;
    options.seed = seed;
    options.window = 2;  // no refinement: the pool's cheapest comes back
    EXPECT_EQ(search(g.shape, g.dims, {}, options, {}), c.expected) << c.trials << " " << int{c.mode};
  }
}

TEST(Search, SameSeedSamePlanAndNeverWorseThanItsWarmStarts) {
  const auto g = fixtures::grid(5, 5, 2);
  const Paths warm = {fixtures::sweep_path(g.shape.size())};
  const SearchOptions defaults;
  const Plan sweep = plan_of(PlanContext{defaults, g.shape, g.dims, {}}, warm[0]);
  for (const std::uint8_t mode : {0, 1, 2}) {
    SearchOptions options;
    options.trials = 10;
    options.mode = mode;
    options.seed = 99;
    const Plan first = search(g.shape, g.dims, {}, options, warm);
    EXPECT_TRUE(fixtures::is_complete_path(g.shape.size(), first.path));
    EXPECT_LT(first.cost(), sweep.cost());
    EXPECT_EQ(search(g.shape, g.dims, {}, options, warm), first) << int{mode};
  }
}

TEST(Search, OneTensorGivesTheEmptyPathAndTwoASingleStep) {
  struct Case {
    Shape shape;
    std::vector<Step> path;
    double flops;
  };
  const std::vector<std::uint64_t> dims = {2, 3, 5};
  const Case cases[] = {{{{0, 1}}, {}, 0.0}, {{{0, 1}, {1, 2}}, {{0, 1}}, 30.0}};
  for (const Case& c : cases) {
    for (const unsigned trials : {0u, 64u}) {
      SearchOptions options;
      options.trials = trials;
      const Plan plan = search(c.shape, dims, {}, options, {});
      EXPECT_EQ(plan.path, c.path);
      EXPECT_EQ(plan.flops, c.flops);
    }
  }
}

TEST(Search, AnOptimalWarmStartComesBackAheadOfEquallyCheapTrials) {
  // Seven tensors in a ring with a chord and mixed bonds: with a window of 8
  // the reconfiguration of any path is exhaustive, so its result is optimal
  // and nothing the search meets can be strictly cheaper.
  const Shape shape = {{0, 6, 7}, {0, 1}, {1, 2}, {2, 3, 7}, {3, 4}, {4, 5}, {5, 6}};
  const std::vector<std::uint64_t> dims = {2, 8, 2, 4, 2, 8, 3, 5};
  SearchOptions options;
  const PlanContext context{options, shape, dims, {}};
  const Plan optimal = reconfigure(context, plan_of(context, fixtures::sweep_path(shape.size())));
  // A path of the wrong length is skipped.
  const Paths warm = {{{0, 1}}, optimal.path};
  for (const std::uint64_t seed : {0u, 5u}) {
    for (const std::uint8_t mode : {0, 2}) {
      options.seed = seed;
      options.mode = mode;
      EXPECT_EQ(search(shape, dims, {}, options, warm), optimal) << seed << " " << int{mode};
    }
  }
}

// A meter that never stops leaves the search as it is, bit for bit.
TEST(SearchWithin, AnUnboundedMeterIsTheSearch) {
  const auto g = fixtures::grid(6, 5, 2);
  const Paths warm = {fixtures::sweep_path(g.shape.size())};
  SearchOptions options;
  options.trials = 12;
  options.seed = 5;
  Meter unbounded;
  const std::optional<Plan> metered = search_within(g.shape, g.dims, {}, options, warm, unbounded);
  ASSERT_TRUE(metered.has_value());
  EXPECT_EQ(*metered, search(g.shape, g.dims, {}, options, warm));
  EXPECT_GT(unbounded.spent(), 0U);
}

// Whatever its budget, the search spends no more than it; it ends with the
// cheapest plan it met, no worse than a warm start it could cost, and with
// none when not even the warm start fits.
TEST(SearchWithin, SpendsWithinItsBudgetAndKeepsTheBestPlanMet) {
  const auto g = fixtures::grid(7, 7, 2);
  const Paths warm = {fixtures::sweep_path(g.shape.size())};
  SearchOptions options;
  options.seed = 3;
  const Plan sweep = plan_of(PlanContext{options, g.shape, g.dims, {}}, warm[0]);
  Meter full;
  const Plan unbounded = *search_within(g.shape, g.dims, {}, options, warm, full);
  Meter probe;
  ASSERT_TRUE(plan_within(PlanContext{options, g.shape, g.dims, {}}, warm[0], probe));
  const std::uint64_t costing = probe.spent();
  for (const std::uint64_t budget : {full.spent() / 2, full.spent() / 20, costing, costing - 1}) {
    Meter meter(budget, nullptr);
    const std::optional<Plan> plan = search_within(g.shape, g.dims, {}, options, warm, meter);
    EXPECT_LE(meter.spent(), budget);
    if (budget >= costing) {
      ASSERT_TRUE(plan.has_value()) << budget;
      EXPECT_TRUE(fixtures::is_complete_path(g.shape.size(), plan->path));
      EXPECT_LE(plan->cost(), sweep.cost()) << budget;
      EXPECT_GE(plan->cost(), unbounded.cost()) << budget;
    } else {
      EXPECT_FALSE(plan.has_value()) << budget;
    }
  }
}

TEST(SearchWithin, ASetFlagEndsItBeforeItsFirstStep) {
  const auto g = fixtures::grid(4, 4, 2);
  std::atomic<bool> stop{true};
  Meter meter(kNoBudget, &stop);
  const Paths warm = {fixtures::sweep_path(g.shape.size())};
  EXPECT_FALSE(search_within(g.shape, g.dims, {}, SearchOptions{}, warm, meter));
  EXPECT_EQ(meter.spent(), 0U);
  EXPECT_TRUE(meter.cancelled());
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_tn
