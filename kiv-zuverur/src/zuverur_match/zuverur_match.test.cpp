#include "zuverur_match/zuverur_match.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <random>
#include <span>
#include <utility>

#include "zuverur_match/reference_matching.test.hpp"

namespace kiv_zuverur::zuverur_match {
namespace {

using Matching = std::vector<std::optional<std::size_t>>;

struct Score {
  std::size_t edges = 0;
  std::int64_t weight = 0;
  bool operator==(const Score&) const = default;
  // Most edges first, or weight alone when `any_size`.
  bool better_than(const Score& o, bool any_size = false) const {
    return edges != o.edges && !any_size ? edges > o.edges : weight > o.weight;
  }
};

// Every matched vertex names one that names it back, the pair is joined by
// some edge, and the score counts the heaviest such edge once per pair.
Score checked_score(std::size_t n, const std::vector<Edge>& edges, const Matching& m) {
  EXPECT_EQ(m.size(), n);
  Score score;
  for (std::size_t x = 0; x < m.size(); ++x) {
    if (!m[x]) continue;
    const std::size_t y = *m[x];
    EXPECT_LT(y, n);
    EXPECT_TRUE(m[y] && *m[y] == x) << x << " names " << y << " but not back";
    if (x > y) continue;
    std::optional<std::int64_t> heaviest;
    for (const Edge& e : edges) {
      if ((e.u == x && e.v == y) || (e.u == y && e.v == x)) {
        if (!heaviest || e.weight > *heaviest) heaviest = e.weight;
      }
    }
    EXPECT_TRUE(heaviest.has_value()) << x << "-" << y << " is no edge";
    score.edges += 1;
    score.weight += heaviest.value_or(0);
  }
  return score;
}

// The best score over every matching: for the lowest vertex still open,
// leave it unmatched or match it along each of its edges to an open vertex.
Score best_by_search(std::size_t n, const std::vector<Edge>& edges, std::vector<bool>& used, std::size_t from,
                     bool any_size) {
  while (from < n && used[from]) ++from;
  if (from == n) return {};
  used[from] = true;
  Score best = best_by_search(n, edges, used, from + 1, any_size);
  for (const Edge& e : edges) {
    std::size_t other = n;
    if (e.u == from) other = e.v;
    if (e.v == from) other = e.u;
    if (other == n || used[other]) continue;
    used[other] = true;
    Score with = best_by_search(n, edges, used, from + 1, any_size);
    used[other] = false;
    with.edges += 1;
    with.weight += e.weight;
    if (with.better_than(best, any_size)) best = with;
  }
  used[from] = false;
  return best;
}

Score oracle(std::size_t n, const std::vector<Edge>& edges, bool any_size = false) {
  std::vector<bool> used(n, false);
  return best_by_search(n, edges, used, 0, any_size);
}

TEST(MaxWeightMatching, NoEdgesMatchesNothing) {
  for (std::size_t n : {0U, 1U, 5U}) {
    const Matching m = max_weight_matching(n, {});
    EXPECT_EQ(m, Matching(n));
  }
}

TEST(MaxWeightMatching, HandMadeGraphs) {
  struct Case {
    const char* name;
    std::size_t n;
    std::vector<Edge> edges;
    Matching expected;
  };
  const std::optional<std::size_t> none;
  const Case cases[] = {
      {"one negative edge is still matched", 2, {{0, 1, -5}}, {1, 0}},
      {"triangle takes its heavy edge", 3, {{0, 1, 1}, {1, 2, 10}, {0, 2, 1}}, {none, 2, 1}},
      {"cardinality before weight on a path", 4, {{0, 1, 1}, {1, 2, 10}, {2, 3, 1}}, {1, 0, 3, 2}},
      {"zero weights count as edges", 4, {{0, 1, 0}, {2, 3, 0}, {1, 2, 0}}, {1, 0, 3, 2}},
      {"parallel edges: the heavier one decides", 3, {{0, 1, 1}, {1, 2, 3}, {0, 1, 5}}, {1, 0, none}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(max_weight_matching(c.n, c.edges), c.expected) << c.name;
  }
}

// Five vertices in a ring, one of them with a pendant vertex: the best
// matching goes through a blossom on the odd ring.
TEST(MaxWeightMatching, RingWithPendantNeedsABlossom) {
  const std::vector<Edge> edges{{0, 1, 8}, {1, 2, 9}, {2, 3, 10}, {3, 4, 7}, {4, 0, 9}, {2, 5, 3}};
  const Matching first = max_weight_matching(6, edges);
  EXPECT_EQ(checked_score(6, edges, first), oracle(6, edges));
  EXPECT_EQ(checked_score(6, edges, first).edges, 3U);
  EXPECT_EQ(max_weight_matching(6, edges), first);
}

// Nested blossoms that must be expanded and relabelled mid-stage (a T
// blossom whose dual reaches zero) and at the end of a stage.
TEST(MaxWeightMatching, NestedBlossomsExpand) {
  const std::vector<std::vector<Edge>> graphs{
      {{0, 1, 19}, {0, 2, 20}, {0, 7, 8}, {1, 2, 25}, {1, 3, 18}, {2, 4, 18}, {3, 4, 13}, {4, 6, 7}, {3, 5, 7}},
      {{0, 1, 45}, {0, 4, 45}, {1, 2, 50}, {2, 3, 45}, {3, 4, 50}, {0, 5, 30}, {2, 8, 35}, {3, 7, 35}, {4, 6, 26},
       {8, 9, 5}},
      {{0, 1, 45}, {0, 6, 45}, {1, 2, 50}, {2, 3, 45}, {3, 4, 95}, {3, 5, 94}, {4, 5, 94}, {5, 6, 50}, {0, 7, 30},
       {2, 10, 35}, {4, 8, 36}, {6, 9, 26}, {10, 11, 5}},
  };
  for (const std::vector<Edge>& edges : graphs) {
    std::size_t n = 0;
    for (const Edge& e : edges) n = std::max({n, e.u + 1, e.v + 1});
    EXPECT_EQ(checked_score(n, edges, max_weight_matching(n, edges)), oracle(n, edges));
  }
}

TEST(MaxWeightMatching, EqualAlternativesResolveTheSameWayEveryRun) {
  const std::vector<Edge> square{{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
  const Matching first = max_weight_matching(4, square);
  EXPECT_EQ(checked_score(4, square, first), (Score{2, 8}));
  for (int run = 0; run < 5; ++run) EXPECT_EQ(max_weight_matching(4, square), first);
}

// A thread keeps its run's storage from one graph to the next: a run after a
// smaller or larger graph, after one that ended inside a blossom, after one
// whose storage is given back and after one that was stopped returns what a
// run from nothing returns.
TEST(MaxWeightMatching, ARunLeavesNothingBehindForTheNext) {
  const std::vector<Edge> nested{{0, 1, 45}, {0, 6, 45}, {1, 2, 50}, {2, 3, 45}, {3, 4, 95},
                                 {3, 5, 94}, {4, 5, 94}, {5, 6, 50}, {0, 7, 30}, {2, 10, 35},
                                 {4, 8, 36}, {6, 9, 26}, {10, 11, 5}};
  const Matching expected = reference::max_weight_matching(12, nested);
  // Two vertices joined by more parallel edges than a run keeps room for.
  std::vector<Edge> parallel(70000);
  for (std::size_t e = 0; e < parallel.size(); ++e) parallel[e] = {e % 2, 1 - e % 2, static_cast<std::int64_t>(e % 97)};
  const std::atomic<bool> stop{true};

  EXPECT_EQ(max_weight_matching(12, nested), expected);
  // An odd ring ends its last stage inside a blossom that is never undone.
  const std::vector<Edge> ring{{0, 1, 5}, {1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 0, 5}};
  EXPECT_EQ(max_weight_matching(5, ring), reference::max_weight_matching(5, ring));
  EXPECT_EQ(max_weight_matching(12, nested), expected);
  EXPECT_EQ(max_weight_matching(2, parallel), (Matching{1, 0}));
  EXPECT_EQ(max_weight_matching(12, nested), expected);
  EXPECT_EQ(max_weight_matching(40, std::vector<Edge>{{0, 39, 3}, {5, 6, 2}, {6, 7, 2}}).at(39), 0U);
  EXPECT_EQ(max_weight_matching(12, nested), expected);
  EXPECT_EQ(max_weight_matching(12, nested, &stop), std::nullopt);
  EXPECT_EQ(max_weight_matching(12, nested), expected);
}

TEST(MaxWeightMatching, ExtremeWeightsWrapInsteadOfOverflowing) {
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  const std::vector<Edge> edges{{0, 1, big}, {1, 2, big}, {2, 3, std::numeric_limits<std::int64_t>::min()}};
  const Matching m = max_weight_matching(4, edges);
  for (std::size_t x = 0; x < 4; ++x) {
    if (m[x]) {
      EXPECT_EQ(m[*m[x]], x);
    }
  }
}

TEST(MaxWeightMatchingDeathTest, VertexBeyondTheGraphStops) {
  const std::vector<Edge> edges{{0, 3, 1}};
  EXPECT_DEATH((void)max_weight_matching(3, edges), "internal: ");
}

// A caller's limits on its edges hold for every edge, the last one too.
TEST(HeaviestMatchingDeathTest, AnEdgeOutsideItsCallersLimitsStops) {
  const EdgeLimits limits{.least = 1, .most = 9, .loops = false};
  const std::vector<Edge> fine{{0, 1, 1}, {1, 2, 9}};
  const auto listed = heaviest_matching_edges(3, fine, nullptr, limits);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(std::vector<std::uint32_t>(listed->begin(), listed->end()), std::vector<std::uint32_t>{1});
  const std::vector<std::vector<Edge>> faulty = {
      {{0, 1, 5}, {1, 2, 0}}, {{0, 1, 10}}, {{0, 1, 5}, {2, 2, 5}}, {{0, 1, 5}, {2, 1, -1}}};
  for (const std::vector<Edge>& edges : faulty) {
    EXPECT_DEATH((void)heaviest_matching_edges(3, edges, nullptr, limits), "internal: ");
  }
  const std::vector<Edge> loop{{0, 1, 5}, {2, 2, 5}};
  EXPECT_TRUE(heaviest_matching_edges(3, loop, nullptr, EdgeLimits{.least = 1, .most = 9, .loops = true}).has_value());
}

// A starting edge must be tight at the starting duals (the greatest weight)
// and leave the others' vertices alone: a lighter one, or two sharing a
// vertex, would leave the duals infeasible.
TEST(MaxWeightMatchingDeathTest, AStartThatIsNotTightStops) {
  const std::vector<Edge> edges{{0, 1, 5}, {1, 2, 3}, {2, 3, 5}, {0, 2, 5}};
  const std::vector<std::size_t> lighter{1}, sharing{0, 3}, beyond{4};
  const std::vector<std::size_t> fine{0, 2};
  EXPECT_EQ(max_weight_matching(4, edges, nullptr, fine), max_weight_matching(4, edges));
  EXPECT_DEATH((void)max_weight_matching(4, edges, nullptr, lighter), "internal: ");
  EXPECT_DEATH((void)max_weight_matching(4, edges, nullptr, sharing), "internal: ");
  EXPECT_DEATH((void)max_weight_matching(4, edges, nullptr, beyond), "internal: ");
}

// Seeded random graphs of up to ten vertices, with parallel, zero and
// negative edges, against the search over all matchings.
TEST(MaxWeightMatching, AgreesWithTheSearchOverAllMatchings) {
  std::mt19937_64 random(2024);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t n = 1 + random() % 10;
    const std::size_t most = n * (n - 1) / 2 + 3;
    std::vector<Edge> edges(random() % (most + 1));
    const bool small_weights = round % 3 == 0;
    for (Edge& e : edges) {
      if (n < 2) break;
      e.u = random() % n;
      do {
        e.v = random() % n;
      } while (e.v == e.u);
      e.weight = small_weights ? static_cast<std::int64_t>(random() % 5) - 1
                               : static_cast<std::int64_t>(random() % 2001) - 500;
    }
    if (n < 2) edges.clear();
    const Matching m = max_weight_matching(n, edges);
    ASSERT_EQ(checked_score(n, edges, m), oracle(n, edges)) << "round " << round;
  }
}

// Per vertex its mate in the matching given as the numbers of its edges.
std::vector<std::optional<std::size_t>> mates_of_listed(std::size_t n, const std::vector<Edge>& edges,
                                                        std::span<const std::uint32_t> listed) {
  std::vector<std::optional<std::size_t>> mates(n);
  for (const std::uint32_t e : listed) {
    mates[edges[e].u] = edges[e].v;
    mates[edges[e].v] = edges[e].u;
  }
  return mates;
}

// Of any number of edges, the heaviest matching: seeded random graphs of up
// to ten vertices with parallel, zero and negative edges, half with weights
// from a narrow range so that equal matchings are common, against the search
// over all matchings by weight alone.
TEST(HeaviestMatching, AgreesWithTheSearchOverAllMatchings) {
  std::mt19937_64 random(2027);
  for (int round = 0; round < 4000; ++round) {
    const std::size_t n = 2 + random() % 9;
    std::vector<Edge> edges(random() % (n * (n - 1) / 2 + 4));
    const std::int64_t spread = round % 2 == 0 ? 4 : 400;
    for (Edge& e : edges) {
      e.u = random() % n;
      do {
        e.v = random() % n;
      } while (e.v == e.u);
      e.weight = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(spread)) - spread / 4;
    }
    const auto m = heaviest_matching(n, edges, nullptr);
    ASSERT_TRUE(m.has_value());
    const Score score = checked_score(n, edges, *m);
    ASSERT_EQ(score.weight, oracle(n, edges, true).weight) << "round " << round;
    // The same matching as the numbers of its edges, each of them the one
    // that weighs what the matching counts.
    const auto listed = heaviest_matching_edges(n, edges, nullptr);
    ASSERT_TRUE(listed.has_value());
    std::int64_t listed_weight = 0;
    for (const std::uint32_t e : *listed) listed_weight += edges[e].weight;
    ASSERT_EQ(mates_of_listed(n, edges, *listed), *m) << "round " << round;
    ASSERT_EQ(listed_weight, score.weight) << "round " << round;
  }
  const std::atomic<bool> stop{true};
  const std::vector<Edge> one = {{0, 1, 5}};
  EXPECT_EQ(heaviest_matching(2, one, &stop), std::nullopt);
  EXPECT_EQ(heaviest_matching_edges(2, one, &stop), std::nullopt);
}

// The greedy start leaves vertices free whose duals differ by an odd
// amount unless it evens them: here two trees then meet across an edge
// whose slack is odd, half of it is rounded away, and the matching weighs
// 16 instead of 17.
TEST(HeaviestMatching, TreesFromFreeVerticesOfOddDualsStillMeetExactly) {
  const std::vector<Edge> edges = {{4, 5, 1}, {1, 2, 4}, {3, 5, 7}, {2, 4, 4}, {0, 3, 7},
                                   {6, 1, 4}, {3, 4, 7}, {6, 5, 5}, {0, 4, 6}, {4, 1, 2}};
  const auto m = heaviest_matching(7, edges, nullptr);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(checked_score(7, edges, *m).weight, 17);
  EXPECT_EQ(oracle(7, edges, true).weight, 17);
}

// The weight of the heaviest matching of any size, as the heaviest perfect
// matching of the graph doubled: each vertex x given a copy n+x joined to it
// at weight 0, every two copies joined at weight 0.
std::int64_t heaviest_by_doubling(std::size_t n, const std::vector<Edge>& edges) {
  std::vector<Edge> doubled = edges;
  for (std::size_t x = 0; x < n; ++x) {
    doubled.push_back({x, n + x, 0});
    for (std::size_t y = x + 1; y < n; ++y) doubled.push_back({n + x, n + y, 0});
  }
  return checked_score(2 * n, doubled, max_weight_matching(2 * n, doubled)).weight;
}

// Larger graphs, where the greedy start leaves many free vertices, each
// stage's tree reaches some that wait for a stage of their own, and vertices
// run out of dual inside the trees: the heaviest matching of any size weighs
// what the heaviest perfect matching does on the graph doubled. Two
// shapes: a decoder's savings between points on a grid (a pair saves the
// two ways out less the distance between them, offered only where that is
// positive), and general graphs with weights from a narrow range, so that
// equal matchings, blossoms and their expansions are common.
TEST(HeaviestMatching, WeighsAsTheHeaviestPerfectMatchingOfTheDoubledGraph) {
  std::mt19937_64 random(4099);
  for (int round = 0; round < 620; ++round) {
    const std::size_t n = round < 600 ? 12 + random() % 60 : 256 + random() % 64;
    std::vector<Edge> edges;
    if (round % 2 == 0) {
      const std::int64_t side = 4 + static_cast<std::int64_t>(random() % 12);
      std::vector<std::pair<std::int64_t, std::int64_t>> at(n);
      for (auto& [r, c] : at) {
        r = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(side));
        c = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(side));
      }
      const auto exit = [&](std::size_t x) { return 1 + std::min(at[x].second, side - 1 - at[x].second); };
      for (std::size_t x = 0; x < n; ++x) {
        for (std::size_t y = x + 1; y < n; ++y) {
          const std::int64_t apart = std::abs(at[x].first - at[y].first) + std::abs(at[x].second - at[y].second);
          const std::int64_t saving = exit(x) + exit(y) - apart;
          if (saving > 0) edges.push_back({x, y, saving});
        }
      }
    } else {
      edges.resize(n * (2 + random() % 6));
      const std::int64_t spread = round % 4 == 1 ? 5 : 60;
      for (Edge& e : edges) {
        e.u = random() % n;
        do {
          e.v = random() % n;
        } while (e.v == e.u);
        e.weight = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(spread)) - 1;
      }
    }
    const std::int64_t heaviest = heaviest_by_doubling(n, edges);
    const auto m = heaviest_matching(n, edges, nullptr);
    ASSERT_TRUE(m.has_value());
    ASSERT_EQ(checked_score(n, edges, *m).weight, heaviest) << "round " << round << ", " << n << " vertices";
    // The decoder reads the same run as the numbers of its edges.
    const auto listed = heaviest_matching_edges(n, edges, nullptr);
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(mates_of_listed(n, edges, *listed), *m) << "round " << round;
  }
}

// A decoder-shaped graph of 263 vertices (savings between points of a
// grid, each raised by 0 or 1 at random), where the greedy start leaves
// many free vertices for the stages' trees to reach: the heaviest matching
// still weighs what the doubled graph's heaviest perfect matching does.
TEST(HeaviestMatching, ADenseDecoderGraphOfManyTreesWeighsTheHeaviest) {
  std::mt19937_64 random(394);
  const std::size_t n = 256 + random() % 24;
  ASSERT_EQ(n, 263u);
  const std::int64_t side = 8 + static_cast<std::int64_t>(random() % 16);
  std::vector<std::pair<std::int64_t, std::int64_t>> at(n);
  for (auto& [r, c] : at) {
    r = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(side));
    c = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(side));
  }
  const auto exit = [&](std::size_t x) { return 1 + std::min(at[x].second, side - 1 - at[x].second); };
  std::vector<Edge> edges;
  for (std::size_t x = 0; x < n; ++x) {
    for (std::size_t y = x + 1; y < n; ++y) {
      const std::int64_t apart = std::abs(at[x].first - at[y].first) + std::abs(at[x].second - at[y].second);
      const std::int64_t saving = exit(x) + exit(y) - apart + static_cast<std::int64_t>(random() % 2);
      if (saving > 0) edges.push_back({x, y, saving});
    }
  }
  const auto m = heaviest_matching(n, edges, nullptr);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(checked_score(n, edges, *m).weight, heaviest_by_doubling(n, edges));
}

// A decoder lists its pairs in rows: grouped by their lower vertex,
// ascending, each row's second vertices above it. The run reads such a list
// in place, and must match exactly as it does on any other listing with
// the same order of ends: here the same edges with one more edge after
// them, between two further vertices, the higher one named first, which
// the greedy start matches on its own. Savings between points of a grid,
// some raised by 1, so that equal matchings are common.
TEST(HeaviestMatching, EdgesListedInRowsMatchAsAnyOtherListingOfTheirOrder) {
  std::mt19937_64 random(612);
  for (int round = 0; round < 600; ++round) {
    const std::size_t n = round % 50 == 0 ? 200 + random() % 200 : 3 + random() % 90;
    const std::int64_t side = 3 + static_cast<std::int64_t>(random() % 18);
    std::vector<std::pair<std::int64_t, std::int64_t>> at(n);
    for (auto& [r, c] : at) {
      r = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(side));
      c = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(side));
    }
    const auto exit = [&](std::size_t x) { return 1 + std::min(at[x].second, side - 1 - at[x].second); };
    std::vector<Edge> rows;
    for (std::size_t x = 0; x < n; ++x) {
      for (std::size_t y = x + 1; y < n; ++y) {
        const std::int64_t apart = std::abs(at[x].first - at[y].first) + std::abs(at[x].second - at[y].second);
        const std::int64_t saving = exit(x) + exit(y) - apart + static_cast<std::int64_t>(random() % 2);
        if (saving > 0) rows.push_back({x, y, saving});
      }
    }
    std::vector<Edge> other = rows;
    other.push_back({n + 1, n, 1 + static_cast<std::int64_t>(random() % 9)});
    const auto in_rows = heaviest_matching(n, rows, nullptr);
    auto otherwise = heaviest_matching(n + 2, other, nullptr);
    ASSERT_TRUE(in_rows && otherwise);
    ASSERT_EQ(otherwise->at(n), n + 1) << "round " << round;
    otherwise->resize(n);
    ASSERT_EQ(*in_rows, *otherwise) << "round " << round << ", " << n << " vertices";
    const auto listed = heaviest_matching_edges(n, rows, nullptr);
    ASSERT_TRUE(listed.has_value());
    ASSERT_TRUE(std::is_sorted(listed->begin(), listed->end())) << "round " << round;
    ASSERT_EQ(mates_of_listed(n, rows, *listed), *in_rows) << "round " << round;
  }
}

// Graphs shaped like a decoder's shot: k events with a path between some
// pairs and a way out for most, each event's boundary copy, and every pair
// of copies joined at the top weight; lengths from a narrow range so that
// equal covers are common. The matcher must return the reference's very
// matching, whichever of the equal ones that is, also when started from the
// copy pairs (k+s, 2k-1-s) for s below k/2 that the decoder matches up
// front, and also when the copies' edges are given as a clique; so must it
// on general graphs with few distinct weights.
TEST(MaxWeightMatching, ReturnsTheReferenceMatchingTiesIncluded) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 2000; ++round) {
    const std::size_t k = 3 + random() % 24;
    const std::int64_t spread = 1 + static_cast<std::int64_t>(random() % 6);
    std::vector<Edge> edges;
    std::vector<bool> joins_copies;
    std::vector<std::size_t> copies_first;
    std::vector<std::pair<std::size_t, std::size_t>> pairs_first;
    for (std::size_t i = 0; i < k; ++i) {
      for (std::size_t j = i + 1; j < k; ++j) {
        if (random() % 3 != 0) edges.push_back({i, j, 1 + static_cast<std::int64_t>(random() % spread)});
      }
      if (random() % 8 != 0) edges.push_back({i, k + i, 1 + static_cast<std::int64_t>(random() % spread)});
      for (std::size_t j = i + 1; j < k; ++j) {
        if (i + j == k - 1) {
          copies_first.push_back(edges.size());
          pairs_first.emplace_back(k + i, k + j);
        }
        edges.push_back({k + i, k + j, 0});
      }
    }
    std::int64_t most = 0;
    for (const Edge& e : edges) most = std::max(most, e.weight);
    for (Edge& e : edges) e.weight = (most + 1) - e.weight;
    std::vector<Edge> listed;
    std::copy_if(edges.begin(), edges.end(), std::back_inserter(listed), [k](const Edge& e) { return e.u < k; });
    const Matching expected = reference::max_weight_matching(2 * k, edges);
    ASSERT_EQ(max_weight_matching(2 * k, edges), expected) << "shot " << round;
    ASSERT_EQ(max_weight_matching(2 * k, edges, nullptr, copies_first), expected) << "shot " << round;
    ASSERT_EQ(max_weight_matching(2 * k, listed, Clique{k, most + 1}, nullptr, pairs_first), expected)
        << "shot " << round;
    ASSERT_EQ(max_weight_matching(2 * k, listed, Clique{k, most + 1}, nullptr, {}), expected) << "shot " << round;
  }
  for (int round = 0; round < 2000; ++round) {
    const std::size_t n = 2 + random() % 40;
    std::vector<Edge> edges(random() % (n * (n - 1) / 2 + 1));
    for (Edge& e : edges) {
      e.u = random() % n;
      do {
        e.v = random() % n;
      } while (e.v == e.u);
      e.weight = static_cast<std::int64_t>(random() % 4);
    }
    ASSERT_EQ(max_weight_matching(n, edges), reference::max_weight_matching(n, edges)) << "graph " << round;
  }
}

// A clique among the last vertices, whose vertices also have edges of their
// own to the others, of any weight: the same matching as the reference's
// on the edges all listed, each clique vertex's edges in the order the
// clique promises (those to the clique below it, its own, those above).
TEST(MaxWeightMatching, AGivenCliqueMatchesAsItsEdgesListed) {
  std::mt19937_64 random(11);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t n = 2 + random() % 30;
    const std::size_t first = random() % (n + 1);
    const std::size_t kc = n - first;
    const std::int64_t weight = static_cast<std::int64_t>(random() % 5);
    // Row r (r below the clique's size) holds clique vertex r's own edges
    // and then its edges to the clique above it; edges among the others go
    // anywhere.
    const std::size_t rows = std::max<std::size_t>(kc, 1);
    std::vector<std::vector<Edge>> own(rows);
    const std::size_t count = random() % (2 * n + 1);
    for (std::size_t e = 0; e < count && first > 0; ++e) {
      const std::size_t u = random() % first;
      std::size_t v = random() % n;
      if (v == u) continue;
      const std::size_t row = v >= first ? v - first : random() % rows;
      own[row].push_back({u, v, static_cast<std::int64_t>(random() % 5)});
    }
    std::vector<Edge> all, listed;
    for (std::size_t r = 0; r < rows; ++r) {
      for (const Edge& e : own[r]) {
        all.push_back(e);
        listed.push_back(e);
      }
      for (std::size_t b = r + 1; b < kc; ++b) all.push_back({first + r, first + b, weight});
    }
    ASSERT_EQ(max_weight_matching(n, listed, Clique{first, weight}, nullptr, {}),
              reference::max_weight_matching(n, all))
        << "graph " << round;
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_match
