#include "zuverur_tn/bisect.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "numeric/repro.hpp"
#include "zuverur_tn/fixtures.test.hpp"
#include "zuverur_tn/rescan.test.hpp"

namespace kiv_zuverur::zuverur_tn {
namespace {

using Legs = std::vector<Leg>;
using Ids = std::vector<std::size_t>;
using splitmix::SplitMix64;


struct PathAndState {
  std::vector<Step> path;
  std::uint64_t state;
};

PathAndState bisect_all(const Shape& shape, const std::vector<std::uint64_t>& dims, const PartitionParams& params,
                 std::uint64_t seed) {
  Entries entries = entries_of(shape);
  std::vector<Step> path;
  SplitMix64 random(seed);
  partition_rec(fixtures::all_ids(shape.size()), entries, path, dims, {}, params, random);
  return {path, random.state()};
}

PathAndState greedy_all(const Shape& shape, const std::vector<std::uint64_t>& dims, double alpha, double temperature,
                 std::uint64_t seed) {
  Entries entries = entries_of(shape);
  std::vector<Step> path;
  SplitMix64 random(seed);
  greedy_steps(alpha, temperature, fixtures::all_ids(shape.size()), entries, path, dims, {}, random);
  return {path, random.state()};
}

TEST(Merged, SortsByNeighbourAndSumsParallelEdges) {
  const Adjacency lists = {{{3, 1.0}, {1, 2.0}, {3, 0.5}}, {}, {{0, 4.0}}};
  EXPECT_EQ(merged(lists), (Adjacency{{{1, 2.0}, {3, 1.5}}, {}, {{0, 4.0}}}));
}

TEST(ConnectionGraph, OneEdgePerLegOfExactlyTwoTensors) {
  // Legs 0 (2) and 1 (8) join tensors 0 and 1, leg 2 (4) joins 1 and 2; leg
  // 3 is open and leg 4 sits on all three, so neither gives an edge.
  const Shape shape = {{0, 1, 4}, {0, 1, 2, 4}, {2, 3, 4}};
  const Entries entries = entries_of(shape);
  const WGraph graph = connection_graph(fixtures::all_ids(3), entries, std::vector<std::uint64_t>{2, 8, 4, 2, 2});
  EXPECT_EQ(graph.weights, (std::vector<double>{1.0, 1.0, 1.0}));
  const double ln2 = repro::ln(2.0);
  const double w01 = repro::ln(2.0) / ln2 + repro::ln(8.0) / ln2;
  const double w12 = repro::ln(4.0) / ln2;
  EXPECT_EQ(graph.adj, (Adjacency{{{1, w01}}, {{0, w01}, {2, w12}}, {{1, w12}}}));
  EXPECT_DOUBLE_EQ(w01, 4.0);
}

TEST(Coarsen, MatchesAlongHeavyEdgesWhateverTheVisitingOrder) {
  // A ring 0–1–2–3–0 whose edges 0–1 and 2–3 are heavy.
  const WGraph ring{{1.0, 1.0, 1.0, 1.0},
                    {{{1, 5.0}, {3, 1.0}}, {{0, 5.0}, {2, 1.0}}, {{1, 1.0}, {3, 5.0}}, {{0, 1.0}, {2, 5.0}}}};
  for (std::uint64_t seed = 0; seed < 8; ++seed) {
    SplitMix64 random(seed);
    const Coarsened c = coarsen(ring, nullptr, random);
    EXPECT_EQ(c.map, (std::vector<std::size_t>{0, 0, 1, 1}));
    EXPECT_EQ(c.graph, (WGraph{{2.0, 2.0}, {{{1, 2.0}}, {{0, 2.0}}}}));
    EXPECT_EQ(random.state(), fixtures::state_after(seed, 3));  // one draw per shuffle position
  }
}

TEST(Coarsen, EqualEdgesGoToTheSmallerNeighbourAndFlagsSeparate) {
  // A triangle of equal edges: whichever vertex comes first takes its
  // smaller neighbour, so vertex 0 is never the one left alone.
  const WGraph triangle{{1.0, 1.0, 1.0}, {{{1, 1.0}, {2, 1.0}}, {{0, 1.0}, {2, 1.0}}, {{0, 1.0}, {1, 1.0}}}};
  for (std::uint64_t seed = 0; seed < 16; ++seed) {
    SplitMix64 random(seed);
    const Coarsened c = coarsen(triangle, nullptr, random);
    EXPECT_EQ(c.graph.weights.size(), 2u);
    EXPECT_TRUE(c.map[0] == c.map[1] || c.map[0] == c.map[2]) << "seed " << seed;
    // With vertex 0 alone in its half it can only stay alone.
    const Flags flags = {1, 0, 0};
    SplitMix64 again(seed);
    const Coarsened split = coarsen(triangle, &flags, again);
    EXPECT_EQ(split.map, (std::vector<std::size_t>{0, 1, 1}));
  }
}

TEST(Refine, LowersTheCutWithinTheBalanceWindow) {
  // A path 0–1–2–3 split alternately cuts all three edges; moving vertex 1
  // over (the largest gain) leaves one.
  const WGraph path{{1.0, 1.0, 1.0, 1.0}, {{{1, 1.0}}, {{0, 1.0}, {2, 1.0}}, {{1, 1.0}, {3, 1.0}}, {{2, 1.0}}}};
  Flags flags = {1, 0, 1, 0};
  refine(1.0, 3.0, path, flags, 4);
  EXPECT_EQ(flags, (Flags{1, 1, 1, 0}));
  EXPECT_EQ(weigh(path, flags), std::make_pair(3.0, 1.0));
  // A window no single move stays in allows no move at all.
  Flags stuck = {1, 0, 1, 0};
  refine(2.0, 2.0, path, stuck, 4);
  EXPECT_EQ(stuck, (Flags{1, 0, 1, 0}));
  // Without edges there is nothing to gain: the flags stay as given.
  const WGraph loose{{1.0, 1.0, 1.0, 1.0}, Adjacency(4)};
  Flags given = {0, 1, 1, 0};
  refine(1.0, 3.0, loose, given, 4);
  EXPECT_EQ(given, (Flags{0, 1, 1, 0}));
}

// The ordered sides choose the moves a scan of every vertex chooses, on
// coarse graphs of unequal weights, on fine ones where every vertex weighs
// the same, and in balance windows that bind.
TEST(Refine, TheOrderedSidesMoveAsAScanOfEveryVertex) {
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    splitmix::SplitMix64 random(seed);
    const std::size_t n = 10 + random.next() % 60;
    WGraph graph{std::vector<double>(n), Adjacency(n)};
    const bool even = seed % 3 == 0;
    for (double& w : graph.weights) w = even ? 1.0 : 1.0 + static_cast<double>(random.next() % 4);
    for (std::size_t e = 0; e < 3 * n; ++e) {
      const std::size_t a = random.next() % n;
      const std::size_t b = random.next() % n;
      if (a == b) continue;
      const double w = 1.0 + static_cast<double>(random.next() % 3);
      graph.adj[a].emplace_back(b, w);
      graph.adj[b].emplace_back(a, w);
    }
    graph.adj = merged(std::move(graph.adj));
    double total = 0.0;
    for (const double w : graph.weights) total += w;
    Flags start(n);
    for (auto& f : start) f = static_cast<std::uint8_t>(random.next() & 1);
    const double slack = 0.05 + 0.1 * static_cast<double>(seed % 4);
    const double low = (0.5 - slack) * total;
    const double high = (0.5 + slack) * total;
    Flags fast = start;
    Flags plain = start;
    refine(low, high, graph, fast, 2 + seed % 4);
    rescan::refine(low, high, graph, plain, 2 + seed % 4);
    EXPECT_EQ(fast, plain) << seed;
  }
}

TEST(Halves, EqualFlagsFallBackToTheIndexSplit) {
  struct Case {
    Flags flags;
    Ids first, second;
  };
  const Ids ids = {7, 3, 9, 4, 5};
  const Case cases[] = {
      {{1, 1, 1, 1, 1}, {7, 3}, {9, 4, 5}},
      {{0, 0, 0, 0, 0}, {7, 3}, {9, 4, 5}},
      {{0, 1, 0, 0, 1}, {3, 5}, {7, 9, 4}},
  };
  for (const Case& c : cases) EXPECT_EQ(halves(ids, c.flags), std::make_pair(c.first, c.second));
}

TEST(PartitionRec, SmallSetsGoWholeToGreedySteps) {
  struct Case {
    std::size_t rows, cols;
    unsigned leaf_size;
  };
  // The limit is max(2, leaf size).
  const Case cases[] = {{1, 2, 0}, {1, 2, 1}, {2, 3, 6}, {3, 4, 12}};
  for (const Case& c : cases) {
    const auto g = fixtures::grid(c.rows, c.cols, 2);
    PartitionParams params;
    params.leaf_size = c.leaf_size;
    params.alpha = 0.8;
    params.temperature = 0.3;
    const PathAndState bisected = bisect_all(g.shape, g.dims, params, 17);
    const PathAndState greedy = greedy_all(g.shape, g.dims, 0.8, 0.3, 17);
    EXPECT_EQ(bisected.path, greedy.path) << c.rows << "x" << c.cols;
    EXPECT_EQ(bisected.state, greedy.state) << c.rows << "x" << c.cols;
  }
}

TEST(PartitionRec, CoarsensOnlyFromTwentyFiveTensors) {
  // At temperature 0 the leaves draw nothing, so a set below 25 tensors
  // draws only for its six region-growing attempts (a uniform and a start
  // each); from 25 tensors on, coarsening shuffles vertices too.
  PartitionParams params;
  params.leaf_size = 20;
  params.imbalance = 0.2;
  const auto small = fixtures::grid(4, 6, 2);
  EXPECT_EQ(bisect_all(small.shape, small.dims, params, 5).state, fixtures::state_after(5, 12));
  const auto large = fixtures::grid(5, 5, 2);
  EXPECT_GT(bisect_all(large.shape, large.dims, params, 5).state - 5, 12 * splitmix::kIncrement);
}

TEST(PartitionRec, GridPathIsCompleteRepeatableAndNoWorseThanPlainGreedy) {
  const auto g = fixtures::grid(6, 6, 4);
  SearchOptions options;
  const PlanContext context{options, g.shape, g.dims, {}};
  const PathAndState greedy = greedy_all(g.shape, g.dims, 1.0, 0.0, 0);
  const Plan plain = plan_of(context, greedy.path);
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    PartitionParams params;
    params.imbalance = 0.3;
    params.leaf_size = 10;
    params.passes = 3;
    const PathAndState bisected = bisect_all(g.shape, g.dims, params, seed);
    EXPECT_TRUE(fixtures::is_complete_path(36, bisected.path));
    EXPECT_EQ(bisect_all(g.shape, g.dims, params, seed).path, bisected.path);
    EXPECT_LE(plan_of(context, bisected.path).flops, plain.flops) << "seed " << seed;
  }
}

TEST(PartitionRec, TensorsSharingNothingStillMakeACompletePath) {
  Shape shape(30);
  std::vector<std::uint64_t> dims;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    shape[i] = {static_cast<Leg>(i)};
    dims.push_back(2 + i % 3);
  }
  PartitionParams params;
  params.leaf_size = 4;
  EXPECT_TRUE(fixtures::is_complete_path(30, bisect_all(shape, dims, params, 8).path));
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_tn
