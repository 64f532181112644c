#include "zuverur_tn/reconfigure.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "splitmix.hpp"
#include "zuverur_tn/fixtures.test.hpp"
#include "zuverur_tn/greedy.hpp"
#include "zuverur_tn/meter.hpp"
#include "zuverur_tn/network.hpp"
#include "zuverur_tn/rescan.test.hpp"
#include "zuverur_tn/sweeps.hpp"

namespace kiv_zuverur::zuverur_tn {
namespace {

using Legs = std::vector<Leg>;

// A chain A(0)·B(0,1)·C(1,2)·D(2) with a wide middle leg, contracted badly:
// the outer product of A and D first (4), then B (64), then C (32): 100.
// Along the chain it costs 32 + 32 + 2 = 66.
const Shape kChain = {{0}, {0, 1}, {1, 2}, {2}};
const std::vector<std::uint64_t> kChainDims = {2, 16, 2};
const std::vector<Step> kChainOuterFirst = {{0, 3}, {4, 1}, {5, 2}};

Plan reconfigured(const Shape& shape, const std::vector<std::uint64_t>& dims, const std::vector<Step>& path,
                  unsigned window, const Legs& output = {}) {
  SearchOptions options;
  options.window = window;
  const PlanContext context{options, shape, dims, output};
  return reconfigure(context, plan_of(context, path));
}

TEST(Reconfigure, RebuildsACostlySubtreeExactly) {
  SearchOptions options;
  const PlanContext context{options, kChain, kChainDims, {}};
  EXPECT_EQ(plan_of(context, kChainOuterFirst).flops, 100.0);
  // Window 3 sees only A·D, B and C under the root and reaches 4 + 64 + 4;
  // from 4 on all four tensors are reordered along the chain.
  const std::pair<unsigned, double> cases[] = {{3, 72.0}, {4, 66.0}, {8, 66.0}};
  for (const auto& [window, flops] : cases) {
    const Plan plan = reconfigured(kChain, kChainDims, kChainOuterFirst, window);
    EXPECT_TRUE(fixtures::is_complete_path(4, plan.path));
    EXPECT_EQ(plan.flops, flops) << "window " << window;
  }
}

TEST(Reconfigure, NarrowWindowsRebuildNothing) {
  SearchOptions options;
  const PlanContext context{options, kChain, kChainDims, {}};
  const Plan given = plan_of(context, kChainOuterFirst);
  for (const unsigned window : {0u, 1u, 2u}) {
    SearchOptions narrow;
    narrow.window = window;
    const PlanContext narrow_context{narrow, kChain, kChainDims, {}};
    EXPECT_EQ(reconfigure_pass(narrow_context, given), kChainOuterFirst) << "window " << window;
    EXPECT_EQ(reconfigure(narrow_context, given), given) << "window " << window;
  }
}

TEST(Reconfigure, PlansOfAtMostOneStepComeBackUnchanged) {
  struct Case {
    Shape shape;
    std::vector<Step> path;
  };
  const Case cases[] = {{{{0, 1}}, {}}, {{{0, 1}, {1, 2}}, {{0, 1}}}, {{{0}, {0}}, {{1, 0}}}};
  for (const Case& c : cases) {
    SearchOptions options;
    const std::vector<std::uint64_t> dims = {3, 4, 5};
    const PlanContext context{options, c.shape, dims, {}};
    const Plan given = plan_of(context, c.path);
    EXPECT_EQ(reconfigure(context, given), given);
  }
}

TEST(Reconfigure, AnOptimalSubtreeIsLeftAloneDespiteAnEquallyCheapOrder) {
  // A(0)·B(0,1)·C(1), all legs 2: (A·B)·C and (C·B)·A both cost 4 + 2.
  const Shape shape = {{0}, {0, 1}, {1}};
  const std::vector<Step> path = {{0, 1}, {3, 2}};
  const Plan plan = reconfigured(shape, {2, 2}, path, 8);
  EXPECT_EQ(plan.path, path);
  EXPECT_EQ(plan.flops, 6.0);
}

TEST(Reconfigure, NeverWorseAndOnlyRebuildsWhenCheaperOnAGrid) {
  // A perturbed greedy path over a 5×5 grid: reconfiguration gives a
  // complete path of no greater cost, the same one every time.
  const auto g = fixtures::grid(5, 5, 3);
  Entries entries = entries_of(g.shape);
  const std::vector<std::size_t> ids = fixtures::all_ids(25);
  std::vector<Step> path;
  splitmix::SplitMix64 random(4);
  greedy_steps(1.5, 0.5, ids, entries, path, g.dims, {}, random);
  SearchOptions options;
  const PlanContext context{options, g.shape, g.dims, {}};
  const Plan given = plan_of(context, path);
  const Plan better = reconfigure(context, given);
  EXPECT_TRUE(fixtures::is_complete_path(25, better.path));
  EXPECT_LE(better.cost(), given.cost());
  EXPECT_EQ(reconfigure(context, given), better);
}

// The subset search reads each split's size from bits where the frontier's
// legs allow it; the table is the one the leg lists give, bit for bit: on a
// circuit's tree at every window up to 10, with output legs kept open, with
// sliced legs at dimension 1, and where a dimension of 3 or more than 1024
// legs leave the lists to be read.
TEST(Reconfigure, TheSubsetSearchReadsTheSizesTheLegListsGive) {
  const auto circuit = fixtures::random_h_t_cx(10, 160, 8);
  auto built = Network::build(10, circuit, std::vector<std::uint8_t>(10, 0));
  ASSERT_TRUE(built.ok());
  Network net = std::move(built).value().network;
  net.reduce();
  const Shape shape = Network::shape(net.tensors);
  Entries entries = entries_of(shape);
  std::vector<Step> path;
  splitmix::SplitMix64 random(6);
  greedy_steps(1.0, 0.3, fixtures::all_ids(shape.size()), entries, path, net.dims, {}, random);

  std::vector<double> twos = as_doubles(net.dims);
  std::vector<double> sliced = twos;
  for (std::size_t leg = 0; leg < sliced.size(); leg += 3) sliced[leg] = 1.0;
  std::vector<double> threes = twos;
  for (std::size_t leg = 0; leg < threes.size(); leg += 5) threes[leg] = 3.0;
  Legs open;
  for (Leg leg = 0; leg < net.dims.size(); leg += 4) open.push_back(leg);
  const auto same = [](const SubsetTable& x, const SubsetTable& y) {
    return x.legs == y.legs && x.split == y.split && x.cost == y.cost;
  };
  // A star's centre holds a leg to each of the others: a frontier of its
  // centre and five others spans several words of bits at 200 legs, and is
  // read from the lists past 1024. Three scalars have no legs at all.
  for (const Leg arms : {200u, 1100u}) {
    ContractionTree star{arms + 1, Shape(arms + 1), {}, {}};
    for (Leg leg = 0; leg < arms; ++leg) {
      star.legs[0].push_back(leg);
      star.legs[leg + 1].push_back(leg);
    }
    const std::vector<double> star_dims(arms, 2.0);
    const std::vector<std::size_t> star_frontier = {0, 1, 2, 3, 4, 5};
    EXPECT_TRUE(same(search_subsets(star, star_frontier, {}, star_dims),
                     rescan::search_subsets(star, star_frontier, {}, star_dims)))
        << arms << " arms";
  }
  const ContractionTree scalars{3, Shape(3), {}, {}};
  const std::vector<std::size_t> all_three = {0, 1, 2};
  EXPECT_TRUE(same(search_subsets(scalars, all_three, {}, {}), rescan::search_subsets(scalars, all_three, {}, {})));

  for (const auto* dims : {&twos, &sliced, &threes}) {
    for (const Legs& output : {Legs{}, open}) {
      const PlanContext context{SearchOptions{}, shape, net.dims, output};
      const ContractionTree tree = tree_of(context, path, *dims);
      for (std::size_t width = 3; width <= 10; ++width) {
        for (std::size_t v = tree.leaves; v < tree.legs.size(); v += 7) {
          // Opens the first inner entry until the frontier is `width` wide.
          std::vector<std::size_t> frontier{v};
          for (std::size_t i = 0; i < frontier.size() && frontier.size() < width;) {
            if (frontier[i] < tree.leaves) {
              ++i;
              continue;
            }
            const Step kids = tree.children[frontier[i] - tree.leaves];
            frontier[i] = kids.first;
            frontier.push_back(kids.second);
          }
          if (frontier.size() < 3) continue;
          ASSERT_TRUE(same(search_subsets(tree, frontier, output, *dims),
                           rescan::search_subsets(tree, frontier, output, *dims)))
              << "node " << v << " at width " << width;
        }
      }
    }
  }
}

// The narrow passes come first: a budget that holds them and not one
// subtree of the wide window keeps what they gained, where passes at the
// wide window alone would have been stopped in their first and given the
// plan back. (A 6×6 grid contracted in a shuffled order.)
TEST(Reconfigure, ABudgetThatStopsTheWideWindowKeepsWhatTheNarrowOneGained) {
  const auto g = fixtures::grid(6, 6, 2);
  std::vector<std::size_t> order = fixtures::all_ids(g.shape.size());
  splitmix::SplitMix64 random(3);
  for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random.next() % i]);
  SearchOptions narrow;
  narrow.window = kNarrowWindow;
  const PlanContext narrow_context{narrow, g.shape, g.dims, {}};
  const Plan given = plan_of(narrow_context, sweep_path(order));
  Meter unbounded;
  const Plan narrowed = reconfigure(narrow_context, given, &unbounded);
  ASSERT_LT(narrowed.cost(), given.cost());

  SearchOptions wide;
  wide.window = 8;
  const PlanContext wide_context{wide, g.shape, g.dims, {}};
  Meter short_of_wide(unbounded.spent(), nullptr);
  EXPECT_EQ(reconfigure(wide_context, given, &short_of_wide), narrowed);
  EXPECT_TRUE(short_of_wide.stopped());
  Meter enough;
  EXPECT_LE(reconfigure(wide_context, given, &enough).cost(), narrowed.cost());
  EXPECT_GT(enough.spent(), unbounded.spent());
}

TEST(Reconfigure, CostsSubtreesUnderThePlansSlicedDimensions) {
  // A size target of 4 slices every leg of the chain; with all of them at
  // dimension 1 every order costs the same, so the outer product stays.
  SearchOptions options;
  options.size_target = 4.0;
  const PlanContext context{options, kChain, kChainDims, {}};
  const Plan given = plan_of(context, kChainOuterFirst);
  EXPECT_EQ(given.sliced, (Legs{2, 0, 1}));
  EXPECT_EQ(reconfigure_pass(context, given), kChainOuterFirst);
  EXPECT_EQ(reconfigure(context, given), given);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_tn
