#include "zuverur_match/matching_graph.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "splitmix.hpp"
#include "zuverur_frame/zuverur_frame.hpp"
#include "zuverur_frame/surface_memory.hpp"
#include "zuverur_match/models.test.hpp"

namespace kiv_zuverur::zuverur_match {
namespace {

using testing_models::model_of;
using Part = zuverur_frame::Mechanism::Part;

MatchingGraph graph_of(const zuverur_frame::ErrorModel& model) {
  auto graph = MatchingGraph::from_model(model);
  if (!graph) ADD_FAILURE() << graph.error().debug();
  return graph.ok() ? std::move(graph).value() : MatchingGraph{};
}

TEST(MatchingGraph, WeightOfProbabilities) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double p;
    std::int64_t weight;
  } cases[] = {
      {0.1, 35999},  {0.01, 75286}, {0.25, 18000}, {0.4999, 7},         {0.5, 0},   {0.75, 0},
      {1.0, 0},      {2.0, 0},      {0.0, kMostWeight}, {-0.0, 0}, {-0.1, 0}, {nan, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(weight_of(c.p), c.weight) << c.p;
}

TEST(MatchingGraph, ErrorTexts) {
  EXPECT_EQ(MatchError::hyperedge(3).debug(), "Hyperedge(3)");
  EXPECT_EQ(MatchError::unmatchable().debug(), "Unmatchable");
}

TEST(MatchingGraph, ParallelPartsMerge) {
  // The chance of an odd number of independent flips, folded in order.
  const auto odd = [](double kept, double fresh) { return (fresh + kept) - (kept + kept) * fresh; };
  const struct {
    const char* name;
    zuverur_frame::ErrorModel model;
    Neighbour edge;  // the one edge from D0 to the boundary
  } cases[] = {
      // Odd number of two independent flips: 0.1 + 0.2 - 2·0.1·0.2.
      {"same mask", model_of(1, {{0.1, {Part{{0}, 1}}}, {0.2, {Part{{0}, 1}}}}), {weight_of(0.26), 1, 1}},
      // A part of another mask flips the same two nodes: the edge's chance
      // counts it, and the edge takes the likelier mask.
      {"likelier mask", model_of(1, {{0.1, {Part{{0}, 1}}}, {0.2, {Part{{0}, 2}}}}), {weight_of(odd(0.1, 0.2)), 1, 2}},
      {"likelier mask first",
       model_of(1, {{0.2, {Part{{0}, 2}}}, {0.1, {Part{{0}, 1}}}}),
       {weight_of(odd(0.2, 0.1)), 1, 2}},
      {"equal chances keep the first",
       model_of(1, {{0.1, {Part{{0}, 4}}}, {0.1, {Part{{0}, 1}}}}),
       {weight_of(odd(0.1, 0.1)), 1, 4}},
      // Each mask's chance folds on its own: 0.05 and 0.07 outweigh 0.1.
      {"masks fold apart",
       model_of(1, {{0.1, {Part{{0}, 1}}}, {0.05, {Part{{0}, 2}}}, {0.07, {Part{{0}, 2}}}}),
       {weight_of(odd(odd(0.1, 0.05), 0.07)), 1, 2}},
  };
  for (const auto& c : cases) {
    const MatchingGraph g = graph_of(c.model);
    ASSERT_EQ(g.adjacency.size(), 2u) << c.name;
    EXPECT_EQ(g.adjacency[0], std::vector<Neighbour>{c.edge}) << c.name;
    EXPECT_EQ(g.adjacency[1], (std::vector<Neighbour>{{c.edge.weight, 0, c.edge.observables}})) << c.name;
  }
  EXPECT_NE(weight_of(odd(0.1, 0.2)), weight_of(0.2));
}

// In the rotated surface-code memory an X check and a Z check are both
// flipped only by faults that are an X and a Z at once (a Y, or X⊗Z on a
// gate's two qubits), which go to their X edge and their Z edge: no edge
// joins the two kinds of check, so a correction never crosses between them.
TEST(MatchingGraph, NoEdgeOfASurfaceCodeMemoryJoinsAnXCheckToAZCheck) {
  for (const std::uint32_t d : {3u, 5u}) {
    const auto memory = testing_models::surface_memory(d, d, 0.001);
    ASSERT_TRUE(memory);
    const std::vector<std::vector<double>>& coords = memory->model.coords;
    ASSERT_EQ(coords.size(), memory->graph.boundary);
    // A check at (2a, 2c) is of X type when a + c is odd.
    const auto is_x = [&](std::uint32_t node) {
      return static_cast<long>((coords[node][0] + coords[node][1]) / 2) % 2 == 1;
    };
    std::size_t edges = 0;
    for (std::uint32_t a = 0; a < memory->graph.boundary; ++a) {
      for (const Neighbour& e : memory->graph.adjacency[a]) {
        if (e.to == memory->graph.boundary) continue;
        ++edges;
        EXPECT_EQ(is_x(a), is_x(e.to)) << "d " << d << ": edge " << a << " " << e.to;
      }
    }
    EXPECT_GT(edges, 0u);
  }
}

TEST(MatchingGraph, PartsBecomeEdgesInNodeOrder) {
  // Parts {D0 D1} and {D2} of one mechanism, an empty part, and a later
  // mechanism whose edge (0, 2) sorts between them.
  const MatchingGraph g =
      graph_of(model_of(3, {{0.1, {Part{{0, 1}, 1}, Part{{2}, 2}, Part{{}, 8}}}, {0.01, {Part{{2, 0}, 4}}}}));
  const std::int64_t a = weight_of(0.1), b = weight_of(0.01);
  EXPECT_EQ(g.boundary, 3u);
  ASSERT_EQ(g.adjacency.size(), 4u);
  EXPECT_EQ(g.adjacency[0], (std::vector<Neighbour>{{a, 1, 1}, {b, 2, 4}}));
  EXPECT_EQ(g.adjacency[1], (std::vector<Neighbour>{{a, 0, 1}}));
  EXPECT_EQ(g.adjacency[2], (std::vector<Neighbour>{{b, 0, 4}, {a, 3, 2}}));
  EXPECT_EQ(g.adjacency[3], (std::vector<Neighbour>{{a, 2, 2}}));
}

TEST(MatchingGraph, PartOfThreeDetectorsIsAHyperedge) {
  auto g = MatchingGraph::from_model(model_of(4, {{0.1, {Part{{0}, 0}}}, {0.1, {Part{{3}, 0}, Part{{0, 1, 2}, 0}}}}));
  ASSERT_FALSE(g.ok());
  EXPECT_EQ(g.error(), MatchError::hyperedge(3));
}

TEST(MatchingGraph, BoundaryPathsFollowTheCheapestWayOut) {
  // B ─5─ D0 ─1─ D1 ─1─ D2 ─9─ B, and D3 alone.
  MatchingGraph chain;
  chain.boundary = 4;
  chain.adjacency = {
      {{1, 1, 2}, {5, 4, 1}}, {{1, 0, 2}, {1, 2, 4}}, {{1, 1, 4}, {9, 4, 8}}, {}, {{5, 0, 1}, {9, 2, 8}},
  };
  chain.settle_boundary();
  ASSERT_EQ(chain.boundary_paths.size(), 4u);
  EXPECT_EQ(chain.boundary_paths[0], (PathEnd{5, 1}));
  EXPECT_EQ(chain.boundary_paths[1], (PathEnd{6, 1 ^ 2}));
  EXPECT_EQ(chain.boundary_paths[2], (PathEnd{7, 1 ^ 2 ^ 4}));
  EXPECT_EQ(chain.boundary_paths[3], std::nullopt);
  EXPECT_EQ(chain.boundary_pred, (std::vector<std::uint32_t>{4, 0, 1, kNoNode, kNoNode}));
  // A model without mechanisms: every detector is cut off.
  const MatchingGraph g = graph_of(model_of(4, {}));
  EXPECT_EQ(g.boundary_paths, (std::vector<std::optional<PathEnd>>(4)));
  EXPECT_EQ(g.boundary_pred, std::vector<std::uint32_t>(5, kNoNode));
}

// D0 ─1─ B ─1─ D1, and D0 ─50─ D1 directly.
MatchingGraph through_boundary() {
  MatchingGraph g;
  g.boundary = 2;
  g.adjacency = {{{50, 1, 4}, {1, 2, 1}}, {{50, 0, 4}, {1, 2, 2}}, {{1, 0, 1}, {1, 1, 2}}};
  g.settle_boundary();
  return g;
}

TEST(MatchingGraph, SearchesNeverPassThroughTheBoundary) {
  const MatchingGraph g = through_boundary();
  const PathTable open = g.paths_with_pred(0);
  EXPECT_EQ(open.paths[1], (PathEnd{50, 4}));
  EXPECT_EQ(open.pred[1], 0u);
  EXPECT_EQ(open.paths[2], (PathEnd{1, 1}));  // reached as a sink

  const Target to_d1[] = {{1, kMostWeight}};
  const PathTable bounded = g.paths_with_pred(0, to_d1);
  EXPECT_EQ(bounded.paths[1], (PathEnd{50, 4}));
  EXPECT_EQ(bounded.paths[2], std::nullopt);
  EXPECT_EQ(bounded.pred[2], kNoNode);

  // From the boundary itself the boundary is expanded.
  EXPECT_EQ(g.boundary_paths, (std::vector<std::optional<PathEnd>>{PathEnd{1, 1}, PathEnd{1, 2}}));
  EXPECT_EQ(g.boundary_pred, (std::vector<std::uint32_t>{2, 2, kNoNode}));
}

TEST(MatchingGraph, EqualLengthsSettleTheSmallerNodeFirst) {
  // D0 reaches D3 through D1 or D2 at the same length; D2 is listed first.
  MatchingGraph g;
  g.boundary = 4;
  g.adjacency = {{{3, 2, 0}, {3, 1, 0}}, {{3, 0, 0}, {4, 3, 1}}, {{3, 0, 0}, {4, 3, 2}}, {{4, 2, 2}, {4, 1, 1}}, {}};
  const PathTable t = g.paths_with_pred(0);
  EXPECT_EQ(t.paths[3], (PathEnd{7, 1}));
  EXPECT_EQ(t.pred[3], 1u);
}

TEST(MatchingGraph, BoundedSearchStopsEarly) {
  // The chain D0 ─10─ D1 ─10─ D2 ─10─ D3 ─10─ D4.
  MatchingGraph g;
  g.boundary = 5;
  g.adjacency = {{{10, 1, 0}}, {{10, 0, 0}, {10, 2, 0}}, {{10, 1, 0}, {10, 3, 0}}, {{10, 2, 0}, {10, 4, 0}},
                 {{10, 3, 0}}, {}};
  const struct {
    std::vector<Target> targets;
    std::vector<std::optional<std::int64_t>> distances;
  } cases[] = {
      // Stops as soon as its one target settles, before expanding it.
      {{{1, kMostWeight}}, {0, 10, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      // Stops when a popped length reaches the cut-off: D2 keeps its
      // tentative length, D3 is never reached.
      {{{4, 15}}, {0, 10, 20, std::nullopt, std::nullopt, std::nullopt}},
      // The bound falls once the far target settles.
      {{{2, kMostWeight}, {4, 25}}, {0, 10, 20, 30, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    const PathTable t = g.paths_with_pred(0, c.targets);
    std::vector<std::optional<std::int64_t>> got;
    for (const auto& p : t.paths) got.push_back(p ? std::optional(p->distance) : std::nullopt);
    EXPECT_EQ(got, c.distances) << c.targets.size() << " targets, first cut-off " << c.targets[0].cutoff;
  }
}

TEST(MatchingGraph, LengthsThroughAnImpossibleEdgeStayAtTheTop) {
  // D0 ─(p = 0)─ D1 ─0.1─ D2 ─0.1─ B.
  const MatchingGraph g =
      graph_of(model_of(3, {{0.0, {Part{{0, 1}, 1}}}, {0.1, {Part{{1, 2}, 0}}}, {0.1, {Part{{2}, 0}}}}));
  ASSERT_TRUE(g.boundary_paths[0].has_value());
  EXPECT_EQ(g.boundary_paths[0]->distance, kMostWeight);
  EXPECT_EQ(g.boundary_paths[0]->observables, 1u);
  EXPECT_EQ(g.paths_with_pred(0).paths[2], (PathEnd{kMostWeight, 1}));
  EXPECT_EQ(add_lengths(kMostWeight, kMostWeight), kMostWeight);
  EXPECT_EQ(add_lengths(kMostWeight - 1, 1), kMostWeight);
}

// The decoder's pruned search must find exactly the paths the plain search
// finds for every target shorter than its cut-off, along the same
// predecessors (equal-length paths may flip different observables).
TEST(MatchingGraph, PairSearchesAgreeWithThePlainSearchBelowTheCutOffs) {
  auto circuit = zuverur_frame::parse(zuverur_frame::surface_code_memory(5, 3, 0.001));
  ASSERT_TRUE(circuit.ok());
  auto model = zuverur_frame::error_model(*circuit);
  ASSERT_TRUE(model.ok());
  const MatchingGraph g = graph_of(*model);
  const auto n = static_cast<std::uint32_t>(g.boundary);
  splitmix::SplitMix64 rng(108);
  std::size_t compared = 0;
  // Half the detectors are X checks and half Z checks, which no path joins,
  // so about half the pairs drawn have no path at all.
  for (int round = 0; round < 80; ++round) {
    const auto source = static_cast<std::uint32_t>(rng.next() % n);
    std::vector<Target> targets;
    for (std::uint64_t t = 0, count = 1 + rng.next() % 6; t < count; ++t) {
      const auto node = static_cast<std::uint32_t>(rng.next() % n);
      const bool fresh = node != source && std::none_of(targets.begin(), targets.end(),
                                                        [&](const Target& o) { return o.node == node; });
      if (!fresh) continue;
      const auto& a = g.boundary_paths[source];
      const auto& b = g.boundary_paths[node];
      targets.push_back({node, a && b ? add_lengths(a->distance, b->distance) : kMostWeight});
    }
    if (targets.empty()) continue;
    const PathTable plain = g.paths_with_pred(source, targets);
    const PathTable pruned = g.pair_paths(source, targets);
    for (const Target& t : targets) {
      const auto& want = plain.paths[t.node];
      const bool useful = want && want->distance < t.cutoff;
      const auto& got = pruned.paths[t.node];
      EXPECT_EQ(useful, got && got->distance < t.cutoff) << source << " to " << t.node;
      if (!useful) continue;
      ++compared;
      EXPECT_EQ(got, want) << source << " to " << t.node;
      for (std::uint32_t x = t.node; x != source; x = plain.pred[x]) {
        ASSERT_EQ(pruned.pred[x], plain.pred[x]) << source << " to " << t.node << " at " << x;
      }
    }
  }
  EXPECT_GT(compared, 20u);
}

// What the decoder takes from a pair search (a target's path when shorter
// than its cut-off, or whatever is recorded for a target without a cut-off)
// a detector search gives alike, along the same predecessors: on a memory,
// and where only an impossible edge reaches a detector without a way out.
TEST(MatchingGraph, DetectorSearchesAgreeWithThePairSearches) {
  auto circuit = zuverur_frame::parse(zuverur_frame::surface_code_memory(5, 3, 0.003));
  ASSERT_TRUE(circuit.ok());
  auto model = zuverur_frame::error_model(*circuit);
  ASSERT_TRUE(model.ok());
  // D0 ─0.1─ D1 ─(p = 0)─ D2 ─0.1─ D3 ─0.1─ B; D4 ─(p = 0)─ D2; D5 alone.
  const struct {
    const char* name;
    MatchingGraph graph;
  } cases[] = {
      {"memory", graph_of(*model)},
      {"impossible edges", graph_of(model_of(6, {{0.1, {Part{{0, 1}, 1}}},
                                                 {0.0, {Part{{1, 2}, 2}}},
                                                 {0.1, {Part{{2, 3}, 4}}},
                                                 {0.1, {Part{{3}, 8}}},
                                                 {0.0, {Part{{2, 4}, 16}}}}))},
  };
  for (const auto& c : cases) {
    const MatchingGraph& g = c.graph;
    const auto n = static_cast<std::uint32_t>(g.boundary);
    splitmix::SplitMix64 rng(109);
    for (int round = 0; round < 60; ++round) {
      const auto source = static_cast<std::uint32_t>(rng.next() % n);
      std::vector<Target> targets;
      for (std::uint32_t node = 0; node < n; ++node) {
        if (node == source || rng.next() % 4 != 0) continue;
        const auto& a = g.boundary_paths[source];
        const auto& b = g.boundary_paths[node];
        targets.push_back({node, a && b ? add_lengths(a->distance, b->distance) : kMostWeight});
      }
      if (targets.empty()) continue;
      const PathTable pair = g.pair_paths(source, targets);
      const PathTable whole = g.detector_paths(source);
      for (const Target& t : targets) {
        const auto& want = pair.paths[t.node];
        const auto& got = whole.paths[t.node];
        const bool useful = t.cutoff == kMostWeight || (want && want->distance < t.cutoff);
        EXPECT_EQ(useful, t.cutoff == kMostWeight || (got && got->distance < t.cutoff))
            << c.name << ": " << source << " to " << t.node;
        if (!useful) continue;
        EXPECT_EQ(got, want) << c.name << ": " << source << " to " << t.node;
        if (!want) continue;
        for (std::uint32_t x = t.node; x != source; x = pair.pred[x]) {
          ASSERT_EQ(whole.pred[x], pair.pred[x]) << c.name << ": " << source << " to " << t.node << " at " << x;
        }
      }
    }
  }
}

// What the kept row of `source` should hold, from its detector search: the
// detectors above it reached by a path shorter than both ways out (or
// without one), with those paths; and of those the near ones: on a graph
// whose every detector has a way out, the PathCache::kNearMarks shortest
// (by length, then by number), else all.
struct ExpectedRow {
  std::vector<std::uint32_t> marked;
  std::vector<std::uint32_t> near;  // ascending
  std::vector<PathEnd> near_paths;  // in that order
  std::int64_t reach = kMostWeight;
};

ExpectedRow expected_row(const MatchingGraph& g, std::uint32_t source) {
  const PathTable search = g.detector_paths(source);
  ExpectedRow row;
  bool every_exit = true;
  for (const auto& exit : g.boundary_paths) every_exit = every_exit && exit && exit->distance <= kLongestNearExit;
  std::vector<std::pair<std::int64_t, std::uint32_t>> by_length;
  for (std::uint32_t x = source + 1; x < g.boundary; ++x) {
    const auto& path = search.paths[x];
    const auto& a = g.boundary_paths[source];
    const auto& b = g.boundary_paths[x];
    if (!path || (a && b && path->distance >= add_lengths(a->distance, b->distance))) continue;
    row.marked.push_back(x);
    by_length.emplace_back(path->distance, x);
  }
  row.near = row.marked;
  if (every_exit && by_length.size() > PathCache::kNearMarks) {
    std::sort(by_length.begin(), by_length.end());
    row.reach = by_length[PathCache::kNearMarks - 1].first;
    row.near.clear();
    for (std::size_t i = 0; i < PathCache::kNearMarks; ++i) row.near.push_back(by_length[i].second);
    std::sort(row.near.begin(), row.near.end());
  }
  for (const std::uint32_t x : row.near) row.near_paths.push_back(*search.paths[x]);
  return row;
}

// The kept row of `source` against its detector search: the marks and the
// near marks as `expected_row` has them, each kept in the words from its
// first to its last, and the near paths' lengths and masks in order.
void expect_row_of_search(const MatchingGraph& g, std::uint32_t source, const KeptRow& row) {
  const ExpectedRow want = expected_row(g, source);
  std::vector<std::uint32_t> row_marked, row_near;
  for (std::uint32_t x = 0; x < g.boundary; ++x) {
    if (row.marks(x)) row_marked.push_back(x);
    if (row.near(x)) row_near.push_back(x);
  }
  ASSERT_EQ(row_marked, want.marked) << "source " << source;
  ASSERT_EQ(row_near, want.near) << "source " << source;
  ASSERT_EQ(row.worth_count, want.marked.size());
  ASSERT_EQ(row.near_count, want.near.size());
  EXPECT_EQ(row.near_reach, want.reach) << "source " << source;
  if (!want.marked.empty()) {
    EXPECT_EQ(row.first_word, want.marked.front() / 64) << "source " << source;
    EXPECT_EQ(row.worth_pairing.size(), want.marked.back() / 64 + 1 - want.marked.front() / 64) << "source " << source;
    EXPECT_EQ(row.near_first_word, want.near.front() / 64) << "source " << source;
    EXPECT_EQ(row.near_pairing.size(), want.near.back() / 64 + 1 - want.near.front() / 64) << "source " << source;
  }
  for (std::size_t i = 0; i < want.near.size(); ++i) {
    EXPECT_EQ((PathEnd{row.length(i), row.observables(i)}), want.near_paths[i]) << "source " << source;
  }
}

// The bytes the kept row of `source` takes: its words of marks from the
// first to the last, those of its near marks when not every mark is near,
// a length per near mark, and their masks: none when every one is 0, a bit
// each when they take one other value, else a mask each.
std::size_t row_size_of(const MatchingGraph& g, std::uint32_t source) {
  const ExpectedRow want = expected_row(g, source);
  const auto words = [](const std::vector<std::uint32_t>& xs) {
    return xs.empty() ? std::size_t{0} : xs.back() / 64 + 1 - xs.front() / 64;
  };
  bool short_lengths = true;
  std::set<std::uint64_t> masks;
  for (const PathEnd& path : want.near_paths) {
    short_lengths = short_lengths && path.distance <= std::numeric_limits<std::uint32_t>::max();
    if (path.observables != 0) masks.insert(path.observables);
  }
  const RowMasks kept = masks.empty() ? RowMasks::None : masks.size() == 1 ? RowMasks::OneValue : RowMasks::Each;
  return PathCache::row_bytes(words(want.marked), want.reach == kMostWeight ? 0 : words(want.near), want.near.size(),
                              short_lengths, kept);
}

// The kept searches are the detector searches, held at the bytes they
// take: with room for two rows exactly, two are kept and the third is left
// out, after which none is made; a copy keeps the limit but none of the
// searches, and new boundary paths drop them.
TEST(MatchingGraph, KeptSearchesStayWithinTheirLimit) {
  const auto memory = testing_models::surface_memory_d3();
  ASSERT_TRUE(memory);
  MatchingGraph g = memory->graph;
  const std::size_t two = row_size_of(g, 3) + row_size_of(g, 5);
  ASSERT_LE(row_size_of(g, 7), two);
  EXPECT_EQ(g.kept_paths.find(g, 0), nullptr);
  g.kept_paths.limit_bytes = two;
  const KeptRow* first = g.kept_paths.find(g, 3);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(g.kept_paths.find(g, 3), first);
  expect_row_of_search(g, 3, *first);
  EXPECT_NE(g.kept_paths.find(g, 5), nullptr);
  EXPECT_FALSE(g.kept_paths.full());
  EXPECT_EQ(g.kept_paths.find(g, 7), nullptr);
  EXPECT_TRUE(g.kept_paths.full());
  EXPECT_EQ(g.kept_paths.rows(), 2u);

  const MatchingGraph copy = g;
  EXPECT_EQ(copy.kept_paths.limit_bytes, two);
  EXPECT_FALSE(copy.kept_paths.full());
  const KeptRow* own = copy.kept_paths.find(copy, 7);
  ASSERT_NE(own, nullptr);
  expect_row_of_search(copy, 7, *own);

  g.settle_boundary();
  EXPECT_FALSE(g.kept_paths.full());
  EXPECT_EQ(g.kept_paths.rows(), 0u);
  EXPECT_NE(g.kept_paths.find(g, 7), nullptr);
}

// Every detector's row of a distance-5 memory fits a limit of the rows'
// own bytes added up, so that a limit is spent on what rows hold, not on
// the most a row could hold; what the cache says it holds is those rows and
// the lists it searches on, far below a table of every node per detector.
TEST(MatchingGraph, KeptSearchesAreHeldAtTheBytesTheyTake) {
  const auto memory = testing_models::surface_memory(5, 5, 0.005);
  ASSERT_TRUE(memory);
  MatchingGraph g = memory->graph;
  const auto n = static_cast<std::uint32_t>(g.boundary);
  std::size_t rows = 0;
  for (std::uint32_t source = 0; source < n; ++source) rows += row_size_of(g, source);
  ASSERT_LT(rows, std::size_t{1} << 18);
  g.kept_paths.limit_bytes = rows;
  for (std::uint32_t source = 0; source < n; ++source) {
    const KeptRow* row = g.kept_paths.find(g, source);
    ASSERT_NE(row, nullptr) << "source " << source;
    expect_row_of_search(g, source, *row);
  }
  EXPECT_FALSE(g.kept_paths.full());
  EXPECT_EQ(g.kept_paths.rows(), n);
  std::size_t ends = 0;
  for (std::uint32_t x = 0; x < n; ++x) {
    for (const Neighbour& e : g.adjacency[x]) ends += e.to != n;
  }
  // The lists are held at what they take, within what they are priced at.
  const std::uint64_t lists = SearchLists::of(g).bytes();
  EXPECT_LE(lists, SearchLists::bytes_for(n, ends));
  EXPECT_EQ(g.kept_paths.held_bytes(), rows + lists + n * sizeof(std::atomic<const KeptRow*>));
  EXPECT_LT(rows * 4, n * PathCache::table_bytes(n + 1));
}

// Every kept row is its detector's search, whichever queue the row searches
// take: on a memory's weights (bins of the lightest weight), on weights from
// 0 up (with impossible edges among them, or none, which packs every edge
// with its mask), and on weights spread past what the bins hold (the rising
// queue), with ties of equal lengths, impossible edges and detectors without
// a way out among them; and on a ladder whose every detector leaves at its
// ends alone, so that rows mark hundreds of detectors and keep the shortest
// few near, ties of length at the last of them included.
TEST(MatchingGraph, KeptRowsAreTheDetectorSearchesOnAnyWeights) {
  const auto memory = testing_models::surface_memory(5, 5, 0.005);
  ASSERT_TRUE(memory);
  std::mt19937_64 random(77);
  const auto random_graph = [&](std::int64_t least, std::int64_t most, bool impossible = true) {
    const std::uint32_t n = 40;
    std::vector<testing_models::WeightedEdge> edges;
    for (std::uint32_t a = 0; a < n; ++a) {
      for (std::uint32_t b = a + 1; b < n; ++b) {
        if (random() % 8 != 0) continue;
        const std::uint64_t pick = random() % 20;
        const std::int64_t w = pick == 0 && impossible ? kMostWeight
                               : pick < 6 ? least
                                          : least + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(most - least + 1));
        edges.emplace_back(a, b, w, random() % 4);
      }
      if (random() % 3 == 0) edges.emplace_back(a, n, least + static_cast<std::int64_t>(random() % 5), random() % 4);
    }
    return testing_models::graph_of(n, edges);
  };
  // Two rails of 300 detectors joined by rungs, weights 2 or 3, masks from
  // two observables: every detector has a way out, at the ladder's ends.
  const auto ladder = [&] {
    const std::uint32_t rail = 300, n = 2 * rail;
    std::vector<testing_models::WeightedEdge> edges;
    for (std::uint32_t a = 0; a < n; ++a) {
      const auto w = [&] { return static_cast<std::int64_t>(2 + random() % 2); };
      if (a % rail + 1 < rail) edges.emplace_back(a, a + 1, w(), random() % 4);
      if (a < rail) edges.emplace_back(a, a + rail, w(), random() % 4);
      if (a % rail == 0 || a % rail + 1 == rail) edges.emplace_back(a, n, w(), random() % 4);
    }
    return testing_models::graph_of(n, edges);
  };
  const struct {
    const char* name;
    MatchingGraph graph;
  } cases[] = {
      {"memory", memory->graph},
      {"ladder", ladder()},
      {"weights from 0", random_graph(0, 3)},
      {"weights from 0, none impossible", random_graph(0, 3, false)},
      {"weights of a narrow spread", random_graph(50, 900)},
      {"weights spread widely", random_graph(1, 100000)},
  };
  for (const auto& c : cases) {
    MatchingGraph g = c.graph;
    g.kept_paths.limit_bytes = std::size_t{1} << 30;
    std::size_t far = 0;
    for (std::uint32_t source = 0; source < g.boundary; ++source) {
      const KeptRow* row = g.kept_paths.find(g, source);
      ASSERT_NE(row, nullptr) << c.name;
      expect_row_of_search(g, source, *row);
      far += row->worth_count - row->near_count;
    }
    if (std::string_view(c.name) == "ladder") {
      EXPECT_GT(far, 0u);
    }
  }
}

// Threads asking at once for a search that fits only once all get that one
// table: those that come while it is being made wait for it.
TEST(MatchingGraph, ThreadsAskingTogetherShareOneKeptSearch) {
  auto circuit = zuverur_frame::parse(zuverur_frame::surface_code_memory(7, 7, 0.005));
  ASSERT_TRUE(circuit.ok());
  auto model = zuverur_frame::error_model(*circuit);
  ASSERT_TRUE(model.ok());
  MatchingGraph g = graph_of(*model);
  g.kept_paths.limit_bytes = PathCache::table_bytes(g.boundary + 1);
  for (int round = 0; round < 20; ++round) {
    g.kept_paths.clear();
    const auto source = static_cast<std::uint32_t>(round * 7 % g.boundary);
    std::vector<const KeptRow*> got(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < got.size(); ++t) {
      threads.emplace_back([&, t] { got[t] = g.kept_paths.find(g, source); });
    }
    for (std::thread& t : threads) t.join();
    for (const KeptRow* row : got) {
      ASSERT_NE(row, nullptr) << "round " << round;
      EXPECT_EQ(row, got[0]) << "round " << round;
    }
    expect_row_of_search(g, source, *got[0]);
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_match
