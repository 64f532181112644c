// The weighted union-find decoder over a matching graph, with exact,
// event-driven growth: every cluster holding an odd number of fired detectors
// and not touching the boundary grows along its frontier edges by one unit per
// time step and side; an edge whose growth reaches its length is fully grown
// and joins the clusters at its ends. Time jumps straight to the next edge
// completion through a radix heap. When no cluster is active, each cluster's
// tree of fully grown edges is peeled into the observables to flip.
//
// `UnionFind` is the immutable graph, built once; `Workspace` is the state of
// one shot, reused from shot to shot and reset only where the last shot went,
// so a sparse shot on a large graph costs in proportion to the shot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zuverur_match/matching_graph.hpp"
#include "zuverur_uf/radix_heap.hpp"

namespace kiv_zuverur::zuverur_uf {

// Marks "reached through no edge" in `Workspace::via`.
inline constexpr std::uint32_t kNoEdge = 4294967295U;

struct Workspace;

struct UnionFind {
  // Vertex v's incidences are positions offsets[v] to offsets[v + 1].
  std::vector<std::size_t> offsets;
  std::vector<std::uint32_t> neighbours;  // per incidence: the far vertex
  std::vector<std::uint32_t> incident;    // per incidence: the edge number
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;  // (smaller, larger)
  // Twice the graph weight, so that two sides meeting halfway meet at a
  // whole time; 0 for a weight below 1.
  std::vector<std::int64_t> lengths;
  std::vector<std::uint64_t> observables;
  std::uint32_t vertices = 0;  // the detectors, then the boundary vertex last

  // Each graph edge numbered at its first appearance in its smaller node's
  // list, and listed among both its vertices' incidences.
  static UnionFind from_graph(const zuverur_match::MatchingGraph& graph);

  std::uint32_t boundary() const { return vertices - 1; }
  // A workspace sized for this graph, in the state of a fresh shot.
  Workspace workspace() const;

  // Readies vertex v on its first use in the shot; later uses do nothing.
  void touch(Workspace& ws, std::uint32_t v) const;
  // Re-evaluates edge e's growth at time t after a change at either end and
  // schedules its completion when its rate changed. True while the edge
  // still grows out of a cluster; false once it is fully grown or inside one
  // cluster.
  bool reschedule(Workspace& ws, std::uint32_t e, std::uint64_t t) const;
  // Reschedules every frontier edge of root r and keeps, in order, those
  // still growing out.
  void reschedule_frontier(Workspace& ws, std::uint32_t r, std::uint64_t t) const;

  // The observables to flip for the fired detectors (in any order; one
  // listed twice cancels), or `Unmatchable` when a cluster of odd parity
  // cannot reach the boundary. A detector at or past the boundary stops the
  // program.
  zuverur_match::MatchResult<std::uint64_t> decode(Workspace& ws, std::span<const std::uint32_t> fired) const;
  // The same, on the slot its caller keeps beside this decoder: an empty
  // slot gets its workspace on the first decode and keeps it for the next.
  zuverur_match::MatchResult<std::uint64_t> decode(std::optional<Workspace>& slot,
                                                   std::span<const std::uint32_t> fired) const;
};

// The state of one shot. Per-vertex and per-edge entries are valid only for
// the vertices and edges on the touched lists of the current shot.
struct Workspace {
  std::vector<std::uint32_t> parent;
  std::vector<std::uint8_t> parity;    // at a root: the cluster holds an odd number of defects
  std::vector<std::uint8_t> boundary;  // at a root: the cluster holds the boundary vertex
  std::vector<std::vector<std::uint32_t>> members;   // at a root: its cluster's vertices
  std::vector<std::vector<std::uint32_t>> frontier;  // at a root: edges still growing out
  std::vector<std::uint8_t> touched;
  std::vector<std::uint32_t> touched_vertices;  // in first-use order

  std::vector<std::int64_t> grown;          // growth up to `since`
  std::vector<std::uint64_t> since;         // time of the last rate change
  std::vector<std::int64_t> rate;           // active clusters growing the edge: 0, 1 or 2
  std::vector<std::uint32_t> generation;    // of the latest scheduled event; 0 for none
  std::vector<std::uint8_t> full;
  std::vector<std::uint8_t> edge_touched;
  std::vector<std::uint32_t> touched_edges;

  RadixHeap heap;

  std::vector<std::uint8_t> defect;    // defects still to be paired off while peeling
  std::vector<std::uint32_t> breadth;  // the tree being peeled, in visiting order
  std::vector<std::uint32_t> via;      // the edge peeling reached the vertex through
  std::vector<std::uint8_t> visited;

  // Clears only what the previous shot touched.
  void reset();
};

}  // namespace kiv_zuverur::zuverur_uf
