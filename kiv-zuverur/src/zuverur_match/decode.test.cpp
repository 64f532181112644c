#include "zuverur_match/decode.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <tuple>

#include "splitmix.hpp"
#include "zuverur_frame/detections.hpp"
#include "zuverur_match/models.test.hpp"
#include "zuverur_match/reference_matching.test.hpp"
#include "zuverur_match/zuverur_match.hpp"

namespace kiv_zuverur::zuverur_match {
namespace {

using testing_models::model_of;
using Part = zuverur_frame::Mechanism::Part;

using testing_models::WeightedEdge;

MatchingGraph decoding_graph(std::uint32_t n, std::vector<WeightedEdge> edges) {
  return testing_models::graph_of(n, std::move(edges));
}

MatchResult<Decoded> decoded(const MatchingGraph& g, std::vector<std::uint32_t> fired) { return decode_edges(g, fired); }

// The least total length of a cover of `fired`, by the reference matcher on
// every fired detector and its own copy of the boundary: every pair a full
// search reaches, every way out, the copies joined two by two at no cost.
// None when there is no cover.
std::optional<std::int64_t> least_cover(const MatchingGraph& g, std::span<const std::uint32_t> fired) {
  const std::size_t k = fired.size();
  std::vector<Edge> edges;
  std::vector<std::int64_t> lengths;
  const auto add = [&](std::size_t u, std::size_t v, std::int64_t length) {
    edges.push_back({u, v, length});
    lengths.push_back(length);
  };
  for (std::size_t i = 0; i < k; ++i) {
    const PathTable table = g.paths_with_pred(fired[i]);
    for (std::size_t j = i + 1; j < k; ++j) {
      if (table.paths[fired[j]]) add(i, j, table.paths[fired[j]]->distance);
    }
    if (g.boundary_paths[fired[i]]) add(i, k + i, g.boundary_paths[fired[i]]->distance);
    for (std::size_t j = i + 1; j < k; ++j) add(k + i, k + j, 0);
  }
  std::int64_t most = 0;
  for (const Edge& e : edges) most = std::max(most, e.weight);
  for (Edge& e : edges) e.weight = (most + 1) - e.weight;
  const auto mates = reference::max_weight_matching(2 * k, edges);
  if (std::any_of(mates.begin(), mates.end(), [](const auto& m) { return !m.has_value(); })) return std::nullopt;
  std::int64_t total = 0;
  for (std::size_t e = 0; e < edges.size(); ++e) {
    if (*mates[edges[e].u] == edges[e].v) total += lengths[e];
  }
  return total;
}

// The total weight of a correction's edges, after checking that they flip
// exactly the fired detectors and that their masks give its observables.
std::int64_t checked_weight(const MatchingGraph& g, const Decoded& d, std::span<const std::uint32_t> fired) {
  std::vector<std::uint32_t> flipped;
  std::uint64_t observables = 0;
  std::int64_t total = 0;
  for (const GraphEdge& e : d.edges) {
    const auto& list = g.adjacency[e.first];
    const auto at = std::find_if(list.begin(), list.end(), [&](const Neighbour& nb) { return nb.to == e.second; });
    EXPECT_NE(at, list.end()) << e.first << "-" << e.second << " is no graph edge";
    if (at == list.end()) continue;
    total += at->weight;
    observables ^= at->observables;
    for (const std::uint32_t node : {e.first, e.second}) {
      if (node != g.boundary) flipped.push_back(node);
    }
  }
  std::sort(flipped.begin(), flipped.end());
  std::vector<std::uint32_t> odd;
  for (std::size_t a = 0; a < flipped.size();) {
    std::size_t b = a;
    while (b < flipped.size() && flipped[b] == flipped[a]) ++b;
    if ((b - a) % 2 == 1) odd.push_back(flipped[a]);
    a = b;
  }
  EXPECT_EQ(odd, std::vector<std::uint32_t>(fired.begin(), fired.end()));
  EXPECT_EQ(observables, d.observables);
  return total;
}

// The detectors that `faults` mechanisms drawn by `draw` (of uniform
// 64-bit values) fire together, ascending.
template <class Draw>
std::vector<std::uint32_t> fired_by(std::span<const zuverur_frame::Mechanism> mechanisms, std::uint64_t faults,
                                    Draw draw) {
  std::vector<std::uint32_t> fired;
  for (std::uint64_t f = 0; f < faults; ++f) {
    std::vector<std::uint32_t> flips = mechanisms[draw() % mechanisms.size()].detectors;
    std::sort(flips.begin(), flips.end());
    std::vector<std::uint32_t> merged;
    std::set_symmetric_difference(fired.begin(), fired.end(), flips.begin(), flips.end(), std::back_inserter(merged));
    fired = std::move(merged);
  }
  return fired;
}

TEST(DecodeEdges, NothingFiredNeedsNoCorrection) {
  const auto d = decoded(decoding_graph(2, {{0, 1, 5, 1}}), {});
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(*d, Decoded{});
}

TEST(DecodeEdges, OneDetectorTakesItsBoundaryPath) {
  // B ─3─ D0 ─4─ D1: D1's way out runs through D0.
  const auto d = decoded(decoding_graph(2, {{0, 2, 3, 1}, {0, 1, 4, 6}}), {1});
  ASSERT_TRUE(d.ok()) << d.error().debug();
  EXPECT_EQ(*d, (Decoded{1 ^ 6, {{0, 1}, {0, 2}}}));
}

// A set stop flag ends a shot between its path searches (or before the
// matching's first stage), and leaves a shot with nothing fired alone.
TEST(DecodeEdges, AStopFlagEndsTheShot) {
  const std::atomic<bool> stop{true};
  const MatchingGraph graph = decoding_graph(2, {{0, 2, 3, 1}, {0, 1, 4, 6}});
  const std::vector<std::uint32_t> fired = {0, 1};
  const auto stopped = decode_edges(graph, fired, &stop);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), MatchError::stopped());
  EXPECT_EQ(stopped.error().debug(), "Stopped");
  EXPECT_TRUE(decode_edges(graph, {}, &stop).ok());
  const std::vector<Edge> edges = {{0, 1, 5}};
  EXPECT_EQ(max_weight_matching(2, edges, &stop), std::nullopt);
  const std::atomic<bool> going{false};
  EXPECT_EQ(max_weight_matching(2, edges, &going), max_weight_matching(2, edges));
}

TEST(DecodeEdges, UnmatchableEvents) {
  const struct {
    const char* name;
    MatchingGraph graph;
    std::vector<std::uint32_t> fired;
  } cases[] = {
      {"alone without a way out", decoding_graph(2, {{0, 1, 5, 0}}), {1}},
      {"odd chain without a boundary", decoding_graph(3, {{0, 1, 5, 0}, {1, 2, 5, 0}}), {0, 1, 2}},
      {"cut off from the others", decoding_graph(3, {{0, 1, 5, 0}, {1, 3, 5, 0}}), {0, 2}},
  };
  for (const auto& c : cases) {
    const auto d = decoded(c.graph, c.fired);
    ASSERT_FALSE(d.ok()) << c.name;
    EXPECT_EQ(d.error(), MatchError::unmatchable()) << c.name;
    const auto flips = decode_observables(c.graph, c.fired);
    ASSERT_FALSE(flips.ok()) << c.name;
    EXPECT_EQ(flips.error(), MatchError::unmatchable()) << c.name;
  }
}

TEST(DecodeEdges, PairsOnlyWhenCheaperThanBothExits) {
  // D0 ─5─ D1, each with its own way out of the given length.
  const struct {
    std::int64_t exit;
    Decoded expected;
  } cases[] = {
      {2, {1 ^ 2, {{0, 2}, {1, 2}}}},  // 5 ≥ 2 + 2: both leave
      {10, {4, {{0, 1}}}},             // matched through the edge
  };
  for (const auto& c : cases) {
    const MatchingGraph g = decoding_graph(2, {{0, 1, 5, 4}, {0, 2, c.exit, 1}, {1, 2, c.exit, 2}});
    const auto d = decoded(g, {0, 1});
    ASSERT_TRUE(d.ok()) << d.error().debug();
    EXPECT_EQ(*d, c.expected) << "exits of " << c.exit;
  }
}

TEST(DecodeEdges, APairMayRunThroughAnotherFiredDetector) {
  // A star: D0 joined to D1, D2 and D3 at 3 each, every leaf 100 from the
  // boundary, and D0 too or not (so that both the pairing and the matcher
  // cover it). With all four fired, every cover of cost below 200 pairs D0
  // with one leaf and the other two leaves through D0, so a search that
  // stopped at fired detectors would lose the cheapest cover (9).
  for (const bool centre_leaves : {true, false}) {
    std::vector<WeightedEdge> star = {{0, 1, 3, 1},   {0, 2, 3, 2},   {0, 3, 3, 4},
                                      {1, 4, 100, 8}, {2, 4, 100, 8}, {3, 4, 100, 8}};
    if (centre_leaves) star.emplace_back(0, 4, 100, 8);
    for (const std::size_t kept : {std::size_t{0}, std::size_t{1} << 20}) {
      MatchingGraph g = decoding_graph(4, star);
      g.kept_paths.limit_bytes = kept;
      const auto d = decoded(g, {0, 1, 2, 3});
      ASSERT_TRUE(d.ok()) << d.error().debug();
      EXPECT_EQ(*d, (Decoded{1 ^ 2 ^ 4, {{0, 1}, {0, 2}, {0, 3}}}))
          << "centre leaves: " << centre_leaves << ", kept searches of " << kept << " bytes";
    }
  }
}

TEST(DecodeEdges, SharedStretchesCancel) {
  // B ─0─ D0 ─7─ D1: the pair costs as much as both exits, so both leave,
  // and D1's way out runs over D0's: the shared edge and its mask cancel.
  const auto d = decoded(decoding_graph(2, {{0, 2, 0, 1}, {0, 1, 7, 2}}), {0, 1});
  ASSERT_TRUE(d.ok()) << d.error().debug();
  EXPECT_EQ(*d, (Decoded{2, {{0, 1}}}));
}

TEST(DecodeEdges, ImpossibleEdgesDecodeWithoutOverflow) {
  // Only probability-0 mechanisms join D0, D1 and the boundary, and one
  // ordinary edge hangs off D2.
  const auto model = model_of(3, {{0.0, {Part{{0, 1}, 1}}}, {0.0, {Part{{1}, 2}}}, {0.1, {Part{{2}, 4}}}});
  auto g = MatchingGraph::from_model(model);
  ASSERT_TRUE(g.ok());
  const struct {
    std::vector<std::uint32_t> fired;
    Decoded expected;
  } cases[] = {
      {{0, 1}, {1, {{0, 1}}}},
      {{0}, {1 ^ 2, {{0, 1}, {1, 3}}}},
      {{0, 1, 2}, {1 ^ 4, {{0, 1}, {2, 3}}}},
  };
  for (const auto& c : cases) {
    const auto d = decode_edges(*g, c.fired);
    ASSERT_TRUE(d.ok()) << d.error().debug();
    EXPECT_EQ(*d, c.expected) << c.fired.size() << " fired";
  }
}

// At distance 3 every single error is corrected: its detectors decode to the
// observables it flips.
TEST(DecodeEdges, SingleErrorsOfASurfaceCodeMemory) {
  const auto memory = testing_models::surface_memory_d3();
  ASSERT_TRUE(memory);
  for (const zuverur_frame::Mechanism& m : memory->model.mechanisms) {
    const auto d = decode_edges(memory->graph, m.detectors);
    ASSERT_TRUE(d.ok()) << d.error().debug();
    EXPECT_EQ(d->observables, m.observables) << testing::PrintToString(m.detectors);
  }
}

// A shot of the distance-3 memory at p = 0.01 whose detectors 0 and 5 fired
// and whose observable flipped: each leaves by its own way out, detector
// 5's crossing the observable. Edges that Y errors once added between X and
// Z checks gave the two a cheaper path of no flip.
TEST(DecodeEdges, AShotOfTheDistanceThreeMemoryPredictsItsFlip) {
  const auto memory = testing_models::surface_memory(3, 3, 0.01);
  ASSERT_TRUE(memory);
  const std::uint32_t fired[] = {0, 5};
  const auto d = decode_edges(memory->graph, fired);
  ASSERT_TRUE(d.ok()) << d.error().debug();
  EXPECT_EQ(d->observables, 1u);
  EXPECT_EQ(decode_observables(memory->graph, fired).value(), 1u);
}

// The flips alone leave out the fired detectors of a group whose edges flip
// nothing and whose every detector has a way out, and of no other group: a
// group without a way out still makes a shot of it uncoverable, and a group
// that can flip still decides the flips.
TEST(DecodeObservables, LeavesOutOnlyTheGroupsThatFlipNothingAndCanAlwaysBeCovered) {
  // Detectors 0-1 flip on their way out, 2-3 and 6 flip nothing and have
  // ways out, 4-5 have no way out at all; 7 is the boundary.
  const MatchingGraph graph = testing_models::graph_of(
      7, {{0, 1, 10, 0}, {0, 7, 12, 0}, {1, 7, 10, 1}, {2, 3, 5, 0}, {2, 7, 8, 0}, {3, 7, 8, 0}, {4, 5, 5, 0}, {6, 7, 3, 0}});
  EXPECT_EQ(graph.unobserved, (std::vector<std::uint8_t>{0, 0, 1, 1, 0, 0, 1}));
  // [fired, the flips, or none when the shot cannot be covered]
  const std::vector<std::pair<std::vector<std::uint32_t>, std::optional<std::uint64_t>>> cases = {
      {{2, 3}, 0}, {{2, 6}, 0}, {{1, 2}, 1}, {{1, 3, 6}, 1}, {{0, 1, 2, 6}, 0},
      {{4}, std::nullopt}, {{2, 4}, std::nullopt}, {{4, 5}, 0}, {{1, 4, 5, 6}, 1},
  };
  for (const auto& [fired, flips] : cases) {
    const auto observed = decode_observables(graph, fired);
    const auto whole = decode_edges(graph, fired);
    ASSERT_EQ(observed.ok(), flips.has_value()) << ::testing::PrintToString(fired);
    ASSERT_EQ(whole.ok(), flips.has_value()) << ::testing::PrintToString(fired);
    if (!flips) {
      EXPECT_EQ(observed.error(), MatchError::unmatchable()) << ::testing::PrintToString(fired);
      continue;
    }
    EXPECT_EQ(*observed, *flips) << ::testing::PrintToString(fired);
    EXPECT_EQ(whole->observables, *flips) << ::testing::PrintToString(fired);
  }
}

// Random shots of a distance-5 memory cost as little as the reference
// matching says they can; with the graph keeping its searches across shots,
// with room for all of them and for only a few, each shot decodes to the
// very correction it gets without them, and the observables alone come out
// as the full correction's.
TEST(DecodeEdges, RandomShotsOfADistanceFiveMemoryCostLeast) {
  auto memory = testing_models::surface_memory(5, 5, 0.005);
  ASSERT_TRUE(memory);
  MatchingGraph* const graph = &memory->graph;
  const auto& mechanisms = memory->model.mechanisms;
  const std::size_t table = PathCache::table_bytes(graph->boundary + 1);
  splitmix::SplitMix64 draw(2026);
  for (int shot = 0; shot < 500; ++shot) {
    const std::uint64_t faults = 1 + draw.next() % 12;
    const std::vector<std::uint32_t> fired = fired_by(mechanisms, faults, [&] { return draw.next(); });
    if (fired.empty()) continue;
    graph->kept_paths = PathCache(0);
    const auto d = decode_edges(*graph, fired);
    ASSERT_TRUE(d.ok()) << d.error().debug();
    ASSERT_EQ(checked_weight(*graph, *d, fired), least_cover(*graph, fired)) << "shot " << shot;
    for (const std::size_t kept : {5 * table, std::size_t{1} << 30}) {
      graph->kept_paths = PathCache(kept);
      EXPECT_EQ(decode_edges(*graph, fired).value(), *d) << "shot " << shot << ", kept bytes " << kept;
      const auto flips = decode_observables(*graph, fired);
      ASSERT_TRUE(flips.ok()) << flips.error().debug();
      EXPECT_EQ(*flips, d->observables) << "shot " << shot;
    }
  }
}

// Where every detector leaves, kept rows keep the lengths of their nearest
// marks alone: shots whose covers join pairs far beyond them (a few
// detectors fired along a long ladder that leads out at its ends), and a
// memory's shots, cost the least the reference matching finds; rows kept
// and rows a shot makes for itself (the searches' room too small to keep
// them) give the very same correction, so that which rows a job keeps,
// which threads share out, changes no answer.
TEST(DecodeEdges, ShotsOnRowsThatKeepTheirNearestMarksCostLeast) {
  std::mt19937_64 random(8);
  const std::uint32_t rail = 400;
  std::vector<WeightedEdge> edges;
  for (std::uint32_t a = 0; a < 2 * rail; ++a) {
    const auto w = [&] { return static_cast<std::int64_t>(20 + random() % 9); };
    if (a % rail + 1 < rail) edges.emplace_back(a, a + 1, w(), random() % 2);
    if (a < rail) edges.emplace_back(a, a + rail, w(), random() % 2);
    if (a % rail == 0 || a % rail + 1 == rail) edges.emplace_back(a, 2 * rail, 40 * w(), random() % 2);
  }
  auto memory = testing_models::surface_memory(11, 11, 0.02);
  ASSERT_TRUE(memory);
  struct Case {
    const char* name;
    MatchingGraph graph;
    std::uint32_t fired_at_most;
  } cases[] = {{"ladder", decoding_graph(2 * rail, edges), 6}, {"memory", memory->graph, 0}};
  const auto& mechanisms = memory->model.mechanisms;
  for (Case& c : cases) {
    MatchingGraph& g = c.graph;
    std::size_t far_marks = 0;
    for (int shot = 0; shot < 40; ++shot) {
      std::vector<std::uint32_t> fired;
      if (c.fired_at_most != 0) {
        const std::uint32_t count = 1 + static_cast<std::uint32_t>(random() % c.fired_at_most);
        while (fired.size() < count) {
          const auto x = static_cast<std::uint32_t>(random() % g.boundary);
          if (std::find(fired.begin(), fired.end(), x) == fired.end()) fired.push_back(x);
        }
        std::sort(fired.begin(), fired.end());
      } else {
        fired = fired_by(mechanisms, 40, [&] { return random(); });
      }
      if (fired.empty()) continue;
      g.kept_paths = PathCache(std::size_t{1} << 30);
      const auto kept = decode_edges(g, fired);
      ASSERT_TRUE(kept.ok()) << c.name << ": " << kept.error().debug();
      ASSERT_EQ(checked_weight(g, *kept, fired), least_cover(g, fired)) << c.name << ", shot " << shot;
      for (const std::uint32_t f : fired) {
        if (const KeptRow* row = g.kept_paths.find(g, f)) far_marks += row->worth_count - row->near_count;
      }
      g.kept_paths = PathCache(1);
      EXPECT_EQ(decode_edges(g, fired).value(), *kept) << c.name << ", shot " << shot;
      EXPECT_EQ(decode_observables(g, fired).value(), kept->observables) << c.name << ", shot " << shot;
    }
    EXPECT_GT(far_marks, 0u) << c.name;
  }
}

// Small random graphs with lengths from a narrow range (zero included), so
// that equal covers are common, some detectors without a way out and some
// groups cut off from the boundary altogether: every shot is covered at the
// least length the reference matching finds, or refused exactly when it
// finds no cover; with and without the graph keeping its searches.
TEST(DecodeEdges, CoversCostAsLittleAsTheReferenceMatchingOnTieHeavyGraphs) {
  std::mt19937_64 random(40);
  for (int round = 0; round < 2000; ++round) {
    const auto n = static_cast<std::uint32_t>(2 + random() % 22);
    const std::uint64_t spread = 1 + random() % 3;
    const std::uint64_t exit_odds = 1 + random() % 4;
    std::vector<WeightedEdge> edges;
    for (std::uint32_t a = 0; a < n; ++a) {
      for (std::uint32_t b = a + 1; b < n; ++b) {
        if (random() % n < 3) edges.emplace_back(a, b, static_cast<std::int64_t>(random() % (spread + 1)), random() % 4);
      }
      if (random() % exit_odds == 0) edges.emplace_back(a, n, static_cast<std::int64_t>(random() % (spread + 1)), random() % 4);
    }
    MatchingGraph g = decoding_graph(n, edges);
    if (round % 2 == 1) g.kept_paths = PathCache(std::size_t{1} << 24);
    for (int shot = 0; shot < 3; ++shot) {
      std::vector<std::uint32_t> fired;
      for (std::uint32_t x = 0; x < n; ++x) {
        if (random() % 3 == 0) fired.push_back(x);
      }
      if (fired.empty()) continue;
      const auto least = least_cover(g, fired);
      const auto d = decode_edges(g, fired);
      if (!least) {
        ASSERT_FALSE(d.ok()) << "round " << round;
        EXPECT_EQ(d.error(), MatchError::unmatchable());
        continue;
      }
      ASSERT_TRUE(d.ok()) << "round " << round << ": " << d.error().debug();
      ASSERT_EQ(checked_weight(g, *d, fired), *least) << "round " << round << ", shot " << shot;
    }
  }
}

// A shot of hundreds of fired detectors (the first shot of a distance-5
// memory over 30 rounds at p = 0.5: 377 of its 720 detectors) gives its
// thread's lists back once decoded. It decodes to a correction whose edges
// flip exactly its detectors, the same on the thread again, with the graph's
// kept searches or without them, and a small shot after it decodes as on a
// fresh thread.
TEST(DecodeEdges, AShotOfHundredsOfFiredDetectorsDecodesAndGivesItsListsBack) {
  auto memory = testing_models::surface_memory(5, 30, 0.5);
  ASSERT_TRUE(memory);
  MatchingGraph* const graph = &memory->graph;
  const std::vector<std::uint32_t> fired = zuverur_frame::sample(memory->circuit, 1, 1).fired(0);
  ASSERT_EQ(fired.size(), 377u);

  const auto dense = decode_edges(*graph, fired);
  ASSERT_TRUE(dense.ok()) << dense.error().debug();
  std::vector<std::uint32_t> flipped;
  for (const GraphEdge& e : dense->edges) {
    for (const std::uint32_t node : {e.first, e.second}) {
      if (node == graph->boundary) continue;
      const auto at = std::lower_bound(flipped.begin(), flipped.end(), node);
      if (at != flipped.end() && *at == node) {
        flipped.erase(at);
      } else {
        flipped.insert(at, node);
      }
    }
  }
  EXPECT_EQ(flipped, fired);
  EXPECT_EQ(decode_observables(*graph, fired).value(), dense->observables);
  graph->kept_paths = PathCache(std::size_t{1} << 30);
  EXPECT_EQ(decode_edges(*graph, fired).value(), *dense);

  const MatchingGraph small = decoding_graph(2, {{0, 2, 3, 1}, {0, 1, 4, 6}});
  const auto after = decode_edges(small, std::vector<std::uint32_t>{1});
  ASSERT_TRUE(after.ok()) << after.error().debug();
  EXPECT_EQ(*after, (Decoded{1 ^ 6, {{0, 1}, {0, 2}}}));
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_match
