// Maximum-weight matching on a general undirected graph: of all matchings
// with the most edges, one of the largest total weight, by Edmonds' blossom
// method in its primal-dual form. Vertex duals are kept doubled so that
// integer weights keep every dual and slack an integer.
//
// Which of several optimal matchings comes back is fixed by the orders of
// scanning and the strict comparisons below; callers rely on getting the
// same one on every run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kiv_zuverur::zuverur_match {

// An undirected edge between two different vertices below n.
struct Edge {
  std::size_t u = 0;
  std::size_t v = 0;
  std::int64_t weight = 0;
};

// Entry x is the vertex matched to x, or none; a matched vertex names one
// that names it back. A vertex at or beyond n stops the program.
std::vector<std::optional<std::size_t>> max_weight_matching(std::size_t n, std::span<const Edge> edges);
// The same, looking at `stop` between two stages (each one pass over the
// edges): none once it is set.
std::optional<std::vector<std::optional<std::size_t>>> max_weight_matching(std::size_t n,
                                                                           std::span<const Edge> edges,
                                                                           const std::atomic<bool>* stop);
// The same, with the edges numbered in `start` matched before the first
// stage. Each must be tight at the starting duals (of the greatest weight of
// all, and at least 0) and share no vertex with another; anything else stops
// the program. The result is an optimum all the same; it is the very
// matching the run from nothing returns when its first stages would match
// exactly these edges, which a caller shows for the graphs it builds.
std::optional<std::vector<std::optional<std::size_t>>> max_weight_matching(std::size_t n,
                                                                           std::span<const Edge> edges,
                                                                           const std::atomic<bool>* stop,
                                                                           std::span<const std::size_t> start);

// Of all matchings, whatever their number of edges, one of the largest
// total weight. Which of several equal ones comes back is not fixed by the
// orders above: the run starts from a greedy matching, and a stage grows
// the tree of one free vertex. `stop` as above.
std::optional<std::vector<std::optional<std::size_t>>> heaviest_matching(std::size_t n, std::span<const Edge> edges,
                                                                         const std::atomic<bool>* stop);

// What a caller holds its edges to: weights from `least` to `most`, and,
// unless `loops`, two different ends.
struct EdgeLimits {
  std::int64_t least = std::numeric_limits<std::int64_t>::min();
  std::int64_t most = std::numeric_limits<std::int64_t>::max();
  bool loops = true;
};

// The same matching as `heaviest_matching`, as the numbers of its edges in
// `edges`, ascending by their lower vertex; the list is the calling
// thread's, good until its next call. None when `stop` ended the run. An
// edge outside `limits` stops the program: checked as the run reads the
// edges, so that a caller need not read them all once more.
std::optional<std::span<const std::uint32_t>> heaviest_matching_edges(std::size_t n, std::span<const Edge> edges,
                                                                     const std::atomic<bool>* stop,
                                                                     EdgeLimits limits = {});

// The duals a run of `heaviest_matching_edges_from` ended with, as a caller
// holding more edges of the graph is shown them.
class RunDuals {
 public:
  virtual ~RunDuals() = default;
  // Vertex x's dual, doubled: what it gives towards twice the weight of
  // each of its edges.
  virtual std::int64_t doubled(std::size_t x) const = 0;
  // Whether the duals cover an edge of `weight` between u and v: its ends'
  // duals and those of the blossoms holding both come to at least twice
  // the weight.
  virtual bool covers(std::size_t u, std::size_t v, std::int64_t weight) const = 0;
};

// Edges of the graph that a caller holds beside those it lists, found only
// where a run's duals may leave them uncovered.
class EdgesElsewhere {
 public:
  virtual ~EdgesElsewhere() = default;
  // Appends to `more` every such edge the duals leave uncovered (none
  // given before, each once).
  virtual void uncovered(const RunDuals& duals, std::vector<Edge>& more) = 0;
};

// The same weight of matching as `heaviest_matching_edges` on `edges` and
// on the edges `elsewhere` holds, found by a run on the edges numbered in
// `first` (ascending) alone, and then, while the run's duals leave some
// other edge uncovered, by a run anew with those edges read too: when few
// edges can be in the matching, the runs read few. `elsewhere` is asked
// once every edge of `edges` is covered; the edges it gives are numbered
// after those of `edges`, in the order given. The numbers are those of
// the matched edges, ascending; the list is the calling thread's, good
// until its next call.
std::optional<std::span<const std::uint32_t>> heaviest_matching_edges_from(std::size_t n, std::span<const Edge> edges,
                                                                           std::span<const std::uint32_t> first,
                                                                           const std::atomic<bool>* stop,
                                                                           EdgeLimits limits = {},
                                                                           EdgesElsewhere* elsewhere = nullptr);

// Vertices first..n-1 joined two by two by edges of one weight, given
// without listing them.
struct Clique {
  std::size_t first = 0;
  std::int64_t weight = 0;
};
// The matching of `edges` together with the clique's edges, the very one
// the run on them all listed returns when each clique vertex's edges come in
// this order: those to the clique vertices below it, ascending; its own in
// `edges`, in their order; those to the clique vertices above it, ascending.
// The clique's edges are scanned a word of vertices at a time where a
// blossom holds many of them. `start` names clique edges by their two ends,
// matched before the first stage as the overload above matches its edges.
std::optional<std::vector<std::optional<std::size_t>>> max_weight_matching(
    std::size_t n, std::span<const Edge> edges, Clique clique, const std::atomic<bool>* stop,
    std::span<const std::pair<std::size_t, std::size_t>> start);

// The most bytes a call of `max_weight_matching` holds at once for n
// vertices, `edges` listed edges and a clique of `clique` vertices, its
// result included; the largest value when the graph is past what the
// matcher's indices can number (a call on it stops the program).
std::uint64_t matching_bytes(std::size_t n, std::size_t edges, std::size_t clique);

}  // namespace kiv_zuverur::zuverur_match
