#include "zuverur_uf/union_find.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "zuverur_frame/zuverur_frame.hpp"
#include "zuverur_match/models.test.hpp"

namespace kiv_zuverur::zuverur_uf {
namespace {

using zuverur_match::MatchError;
using zuverur_match::MatchingGraph;
using Part = zuverur_frame::Mechanism::Part;

using GraphEdgeSpec = zuverur_match::testing_models::WeightedEdge;

UnionFind uf_of(std::uint32_t n, std::vector<GraphEdgeSpec> edges) {
  return UnionFind::from_graph(zuverur_match::testing_models::graph_of(n, std::move(edges)));
}

std::uint32_t edge_between(const UnionFind& uf, std::uint32_t a, std::uint32_t b) {
  const auto at = std::find(uf.edges.begin(), uf.edges.end(), std::pair{std::min(a, b), std::max(a, b)});
  EXPECT_NE(at, uf.edges.end());
  return static_cast<std::uint32_t>(at - uf.edges.begin());
}

TEST(UnionFindDecode, NothingToGrow) {
  const UnionFind uf = uf_of(2, {{0, 1, 5, 1}, {0, 2, 3, 2}});
  Workspace ws = uf.workspace();
  const struct {
    const char* name;
    std::vector<std::uint32_t> fired;
    std::vector<std::uint32_t> touched;
  } cases[] = {
      {"no fired detector", {}, {}},
      {"one detector listed twice", {1, 1}, {1}},
  };
  for (const auto& c : cases) {
    const auto flips = uf.decode(ws, c.fired);
    ASSERT_TRUE(flips.ok()) << c.name;
    EXPECT_EQ(*flips, 0U) << c.name;
    EXPECT_EQ(ws.touched_vertices, c.touched) << c.name;
    EXPECT_TRUE(ws.touched_edges.empty()) << c.name;
  }
}

// The time an edge completes shows as the heap's last minimum when it is the
// only edge that grows.
TEST(UnionFindDecode, EdgesCompleteAtTheirTimes) {
  const struct {
    const char* name;
    UnionFind uf;
    std::vector<std::uint32_t> fired;
    std::uint64_t flips;
    std::uint64_t time;
  } cases[] = {
      {"alone beside the boundary, rate 1", uf_of(1, {{0, 1, 7, 5}}), {0}, 5, 14},
      {"a pair, rate 2", uf_of(2, {{0, 1, 7, 6}}), {0, 1}, 6, 7},
      {"weight 0 completes when scheduled", uf_of(1, {{0, 1, 0, 3}}), {0}, 3, 0},
  };
  for (const auto& c : cases) {
    Workspace ws = c.uf.workspace();
    const auto flips = c.uf.decode(ws, c.fired);
    ASSERT_TRUE(flips.ok()) << c.name;
    EXPECT_EQ(*flips, c.flips) << c.name;
    EXPECT_EQ(ws.heap.last, c.time) << c.name;
    EXPECT_EQ(ws.full[0], 1) << c.name;
  }
}

TEST(UnionFindDecode, StaleEventIsSkipped) {
  // B ─5─ D0 ─100─ D1: D0 grows both edges; at time 10 it reaches the
  // boundary and stops, which reschedules the long edge at rate 0. Its old
  // event at 200 still comes out of the heap and must be dropped, or D1 would
  // join and the long edge's mask would be flipped.
  const UnionFind uf = uf_of(2, {{0, 2, 5, 1}, {0, 1, 100, 2}});
  const std::uint32_t long_edge = edge_between(uf, 0, 1);
  Workspace ws = uf.workspace();
  const auto flips = uf.decode(ws, std::vector<std::uint32_t>{0});
  ASSERT_TRUE(flips.ok());
  EXPECT_EQ(*flips, 1U);
  EXPECT_EQ(ws.heap.last, 200U);
  EXPECT_EQ(ws.generation[long_edge], 2U);
  EXPECT_EQ(ws.full[long_edge], 0);
  EXPECT_EQ(ws.touched[1], 0);
}

// An edge that rests keeps its growth however long it rests, and each rate
// change stamps a new generation.
TEST(UnionFindReschedule, GrowthPausesWhileTheRateIsZero) {
  const UnionFind uf = uf_of(1, {{0, 1, 10, 1}});  // length 20
  Workspace ws = uf.workspace();
  uf.touch(ws, 0);
  ws.parity[0] = 1;
  EXPECT_TRUE(uf.reschedule(ws, 0, 0));
  ws.parity[0] = 0;
  EXPECT_TRUE(uf.reschedule(ws, 0, 5));
  EXPECT_EQ(ws.grown[0], 5);
  ws.parity[0] = 1;
  const std::uint64_t late = std::uint64_t{1} << 63;
  EXPECT_TRUE(uf.reschedule(ws, 0, late));
  EXPECT_EQ(ws.grown[0], 5);
  EXPECT_EQ(ws.generation[0], 3U);
  std::vector<Event> events;
  while (const auto e = ws.heap.pop()) events.push_back(*e);
  const std::vector<Event> expected = {{20, 0, 1}, {late + 15, 0, 3}};
  EXPECT_EQ(events, expected);
}

TEST(UnionFindDecode, OddPartsWithoutTheBoundaryAreUnmatchable) {
  const struct {
    const char* name;
    UnionFind uf;
    std::vector<std::uint32_t> fired;
  } cases[] = {
      {"odd chain without a boundary", uf_of(3, {{0, 1, 5, 0}, {1, 2, 5, 0}}), {0, 1, 2}},
      {"cut off from the boundary", uf_of(3, {{0, 1, 5, 0}, {2, 3, 5, 0}}), {0, 2}},
      {"a detector without edges", uf_of(2, {{0, 2, 5, 1}}), {1}},
  };
  for (const auto& c : cases) {
    Workspace ws = c.uf.workspace();
    const auto flips = c.uf.decode(ws, c.fired);
    ASSERT_FALSE(flips.ok()) << c.name;
    EXPECT_EQ(flips.error(), MatchError::unmatchable()) << c.name;
  }
}

TEST(UnionFindDecode, ImpossibleEdgesGrowWithoutOverflow) {
  // Probability-0 mechanisms join D0, D1 and the boundary; their lengths
  // stay at the end of the range and are merely the last to complete.
  const auto model = zuverur_match::testing_models::model_of(
      3, {{0.0, {Part{{0, 1}, 1}}}, {0.0, {Part{{1}, 2}}}, {0.1, {Part{{2}, 4}}}});
  const auto g = MatchingGraph::from_model(model);
  ASSERT_TRUE(g.ok());
  const UnionFind uf = UnionFind::from_graph(*g);
  EXPECT_EQ(uf.lengths[edge_between(uf, 0, 1)], zuverur_match::kMostWeight);
  Workspace ws = uf.workspace();
  const struct {
    std::vector<std::uint32_t> fired;
    std::uint64_t flips;
  } cases[] = {{{0, 1}, 1}, {{0}, 1 ^ 2}, {{0, 1, 2}, 1 ^ 4}};
  for (const auto& c : cases) {
    const auto flips = uf.decode(ws, c.fired);
    ASSERT_TRUE(flips.ok()) << c.fired.size() << " fired";
    EXPECT_EQ(*flips, c.flips) << c.fired.size() << " fired";
  }
}

// One workspace through many shots gives what a fresh one gives each time: a
// reset that left something of the previous shot behind would show here.
TEST(UnionFindDecode, ReusedWorkspaceOnASurfaceCodeMemory) {
  const auto memory = zuverur_match::testing_models::surface_memory_d3();
  ASSERT_TRUE(memory);
  const UnionFind uf = UnionFind::from_graph(memory->graph);
  Workspace reused = uf.workspace();
  const auto& ms = memory->model.mechanisms;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    // Every single fault at distance 3 is corrected.
    const auto single = uf.decode(reused, ms[i].detectors);
    ASSERT_TRUE(single.ok()) << i;
    EXPECT_EQ(*single, ms[i].observables) << testing::PrintToString(ms[i].detectors);

    zuverur_frame::Symptoms two = ms[i].detectors;
    zuverur_frame::xor_into(two, ms[(i * 7 + 3) % ms.size()].detectors);
    const auto again = uf.decode(reused, two);
    Workspace fresh = uf.workspace();
    const auto expected = uf.decode(fresh, two);
    ASSERT_EQ(again.ok(), expected.ok()) << i;
    if (expected.ok()) {
      EXPECT_EQ(*again, *expected) << i;
    }
  }
}

// The slot kept beside a decoder starts empty, is filled by the first decode
// and serves every later one.
TEST(UnionFindDecode, SlotFilledOnTheFirstDecode) {
  // D0 beside the boundary, D0–D1 and D1 far from it.
  const UnionFind uf = uf_of(2, {{0, 2, 3, 1}, {0, 1, 4, 2}, {1, 2, 40, 4}});
  std::optional<Workspace> slot;
  const struct {
    std::vector<std::uint32_t> fired;
    std::uint64_t flips;
  } cases[] = {{{0}, 1}, {{0}, 1}, {{0, 1}, 2}, {{1}, 1 ^ 2}, {{1}, 1 ^ 2}, {{}, 0}};
  for (const auto& c : cases) {
    const auto flips = uf.decode(slot, c.fired);
    ASSERT_TRUE(slot.has_value());
    ASSERT_TRUE(flips.ok()) << testing::PrintToString(c.fired);
    EXPECT_EQ(*flips, c.flips) << testing::PrintToString(c.fired);
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_uf
