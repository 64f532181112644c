#include "zuverur_tn/find_path.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "zuverur_sv/zuverur_sv.hpp"
#include "zuverur_tn/contract_plan.hpp"
#include "zuverur_tn/fixtures.test.hpp"
#include "zuverur_tn/network.hpp"
#include "zuverur_tn/search.hpp"
#include "zuverur_tn/sweeps.hpp"
#include "zuverur_tn/threads.hpp"

namespace kiv_zuverur::zuverur_tn {
namespace {

using linalg::C;
using Paths = std::vector<std::vector<Step>>;

SearchOptions quick(std::uint64_t seed) {
  SearchOptions options;
  options.trials = 3;
  options.window = 0;
  options.seed = seed;
  return options;
}

TEST(RestartSeeds, TheSeedThenSplitMixOutputsFromTheSeedXorTheConstant) {
  // From the state 0 the published generator gives these two outputs first.
  EXPECT_EQ(restart_seeds(kRestartSeed, 3), (std::vector<std::uint64_t>{kRestartSeed, 0xe220a8397b1dcdafULL,
                                                                         0x6e789e6aa1b965f4ULL}));
  EXPECT_EQ(restart_seeds(77, 1), std::vector<std::uint64_t>{77});
}

TEST(FindPathRestarts, CheapestRestartEarliestFirstForAnyThreadCount) {
  const auto g = fixtures::grid(5, 5, 2);
  const Paths warm;
  // With seed 4 the third restart is the cheapest; with seed 7 all three
  // cost the same and the first must win.
  for (const std::uint64_t seed : {4u, 7u}) {
    std::vector<Plan> plans;
    for (const std::uint64_t s : restart_seeds(seed, 3)) plans.push_back(find_path_seeded(g.shape, g.dims, {}, quick(s), warm));
    const Plan* best = &plans[0];
    for (const Plan& p : plans)
      if (p.cost() < best->cost()) best = &p;

    for (const std::size_t processors : {1, 2, 64}) {
      const ParallelismOverride as(processors);
      EXPECT_EQ(find_path_restarts_seeded(g.shape, g.dims, {}, quick(seed), 3, warm), *best) << seed << " " << processors;
      // No restarts count as one: the seed's own search.
      EXPECT_EQ(find_path_restarts_seeded(g.shape, g.dims, {}, quick(seed), 0, warm), plans[0]) << processors;
    }
  }
  const auto many = [&](std::size_t processors) {
    const ParallelismOverride as(processors);
    return find_path_restarts_seeded(g.shape, g.dims, {}, quick(31), 64, warm);
  };
  EXPECT_EQ(many(1), many(64));
}

TEST(FindPathSeeded, ASizeTargetRefinesTheSlicingWithTwoFurtherSearches) {
  const auto g = fixtures::grid(5, 5, 2);
  const Paths warm = {fixtures::sweep_path(g.shape.size())};
  SearchOptions options = quick(8);
  options.trials = 7;
  // No target: the search's plan as it is.
  EXPECT_EQ(find_path_seeded(g.shape, g.dims, {}, options, warm), search(g.shape, g.dims, {}, options, warm));

  options.size_target = 4.0;
  const Plan first = search(g.shape, g.dims, {}, options, warm);
  ASSERT_GE(first.sliced.size(), 3U);
  Plan best = first;
  const std::vector<Leg> all = first.sliced;
  const std::vector<Leg> half(all.begin(), all.begin() + static_cast<std::ptrdiff_t>((all.size() + 1) / 2));
  const std::pair<const std::vector<Leg>&, std::uint64_t> candidates[] = {{all, 0x5eed0f511ceULL},
                                                                          {half, 0x5eed0f511cfULL}};
  for (const auto& [fixed, salt] : candidates) {
    std::vector<std::uint64_t> dims = g.dims;
    for (const Leg leg : fixed) dims[leg] = 1;
    SearchOptions refined = options;
    refined.trials = 4;  // 7 − ⌊7 / 2⌋
    refined.seed = salt ^ 8;
    Plan plan = search(g.shape, dims, {}, refined, warm);
    plan.slices *= std::pow(2.0, static_cast<double>(fixed.size()));
    plan.sliced.insert(plan.sliced.begin(), fixed.begin(), fixed.end());
    if (plan.cost() < best.cost()) best = plan;
  }
  EXPECT_EQ(find_path_seeded(g.shape, g.dims, {}, options, warm), best);
}

// Depth 12 on a line of n qubits: per layer H or T on every qubit, then CZ
// on neighbouring pairs, brick-wall fashion.
std::vector<gates::Gate> random_h_t_cz(std::uint32_t n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<gates::Gate> list;
  for (std::uint32_t q = 0; q < n; ++q) list.push_back(fixtures::hadamard(q));
  for (std::uint32_t layer = 0; layer < 12; ++layer) {
    for (std::uint32_t q = 0; q < n; ++q) list.push_back(rng() % 2 ? fixtures::hadamard(q) : fixtures::t_gate(q));
    for (std::uint32_t q = layer % 2; q + 1 < n; q += 2) list.push_back(fixtures::cz(q, q + 1));
  }
  return list;
}

TEST(FindPathRestarts, TwentyQubitAmplitudesAlongTheSearchedPlanMatchTheStateVector) {
  constexpr std::uint32_t n = 20;
  const auto circuit = random_h_t_cz(n, 12);
  auto state = zuverur_sv::StateVector::zero(n);
  ASSERT_TRUE(state.ok());
  for (const auto& gate : circuit) ASSERT_TRUE(state->apply(gate).ok());

  // Lighter than the callers' settings (64 trials, window 8), which cost
  // several seconds per search under the sanitizers.
  SearchOptions settings;
  settings.trials = 32;
  settings.window = 6;
  std::mt19937_64 rng(4);
  for (int draw = 0; draw < 4; ++draw) {
    std::vector<std::uint8_t> output(n);
    std::uint64_t index = 0;  // qubit 0 is the most significant bit
    for (auto& bit : output) {
      bit = static_cast<std::uint8_t>(rng() & 1);
      index = index << 1 | bit;
    }
    auto built = Network::build(n, circuit, output);
    ASSERT_TRUE(built.ok());
    Network net = std::move(built->network);
    net.reduce();
    const auto places = tensor_places(net.tensors, built->places);
    const auto [wire, time] = sweep_orders(places);
    const Paths warm = {sweep_path(wire), sweep_path(time)};
    const Plan plan = find_path_restarts_seeded(Network::shape(net.tensors), net.dims, net.open, settings, 2, warm);
    const auto amplitude = contract_plan(net, plan);
    ASSERT_TRUE(amplitude.ok());
    ASSERT_EQ(amplitude->data.size(), 1U);
    EXPECT_NEAR(amplitude->data[0].re, state->re[index], 1e-10) << draw;
    EXPECT_NEAR(amplitude->data[0].im, state->im[index], 1e-10) << draw;
  }
}

// Each restart spends within its own budget, so the plan is the same on any
// number of threads; unbounded, it is the restarts' own plan.
TEST(FindPathWithin, EveryRestartOnItsOwnBudgetWhateverTheThreads) {
  const auto g = fixtures::grid(6, 6, 2);
  const Paths warm = {fixtures::sweep_path(g.shape.size())};
  SearchOptions options;
  options.trials = 16;
  const Found unbounded = find_path_within(g.shape, g.dims, {}, options, 4, warm, kNoBudget, nullptr);
  ASSERT_TRUE(unbounded.plan.has_value());
  EXPECT_EQ(*unbounded.plan, find_path_restarts_seeded(g.shape, g.dims, {}, options, 4, warm));
  const std::uint64_t budget = unbounded.spent / 16;
  std::optional<Found> first;
  for (const std::size_t processors : {1, 3, 16}) {
    const ParallelismOverride as(processors);
    const Found found = find_path_within(g.shape, g.dims, {}, options, 4, warm, budget, nullptr);
    EXPECT_LE(found.spent, 4 * budget);
    EXPECT_FALSE(found.cancelled);
    ASSERT_TRUE(found.plan.has_value());
    if (!first) first = found;
    EXPECT_EQ(found.plan, first->plan) << processors;
    EXPECT_EQ(found.spent, first->spent) << processors;
  }
}

// The restarts read their warm starts from records of costing them: the
// same plan and the same spending as costing them again, on budgets where a
// warm start's share holds its costing, falls one short of it, or stops
// it early; and with records made on a meter that stopped, which tell only
// below their stop.
TEST(FindPathWithin, WarmStartsReadFromTheirCostingsAsCostedAgain) {
  const auto g = fixtures::grid(7, 7, 2);
  const Paths warm = {fixtures::sweep_path(g.shape.size()), fixtures::shuffled_path(g.shape.size(), 3)};
  SearchOptions options;
  options.trials = 6;
  const PlanContext context{options, g.shape, g.dims, {}};
  const auto recorded = [&](std::uint64_t budget) {
    std::vector<Costing> costings;
    for (const auto& path : warm) {
      Meter meter(budget, nullptr);
      costings.push_back(costing_within(context, path, meter));
    }
    return costings;
  };
  const std::vector<Costing> whole = recorded(kNoBudget);
  const std::uint64_t sweep = whole[0].charged.back();
  const std::uint64_t shuffled = whole[1].charged.back();
  const std::vector<Costing> stopped = recorded(sweep / 2);
  const Found unbounded = find_path_within(g.shape, g.dims, {}, options, 3, warm, kNoBudget, nullptr);
  // Each warm start is costed within half of a restart's budget.
  for (const std::uint64_t budget : {kNoBudget, unbounded.spent / 3, 2 * shuffled, 2 * shuffled - 2, 2 * sweep,
                                     2 * sweep - 2, sweep / 2, std::uint64_t{0}}) {
    const Found plain = find_path_within(g.shape, g.dims, {}, options, 3, warm, budget, nullptr);
    for (const auto* costings : {&whole, &stopped}) {
      const Found read =
          find_path_within(g.shape, g.dims, {}, options, 3, warm, budget, nullptr, 0, nullptr, *costings);
      EXPECT_EQ(read.plan, plain.plan) << budget;
      EXPECT_EQ(read.spent, plain.spent) << budget;
    }
  }
}

TEST(FindPathWithin, ASetFlagIsReported) {
  const auto g = fixtures::grid(4, 4, 2);
  std::atomic<bool> stop{true};
  const Found found = find_path_within(g.shape, g.dims, {}, SearchOptions{}, 3, {}, kNoBudget, &stop);
  EXPECT_TRUE(found.cancelled);
  EXPECT_FALSE(found.plan.has_value());
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_tn
