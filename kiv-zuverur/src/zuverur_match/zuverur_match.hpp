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
#include <optional>
#include <span>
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

// The state of one run. Vertices are 0..n-1 and blossom numbers n..2n-1; a
// vertex is its own trivial blossom. Edge k has endpoint 2k at its first
// vertex and 2k+1 at its second, so p/2 is an endpoint's edge and p^1 the
// other end. -1 marks none in every index field.
struct Blossom {
  static constexpr std::uint8_t kFree = 0;
  static constexpr std::uint8_t kOuter = 1;  // S
  static constexpr std::uint8_t kInner = 2;  // T
  // Added to S while a blossom search has visited the blossom.
  static constexpr std::uint8_t kVisited = 4;

  std::vector<std::int64_t> endpoints;                  // 2m: the vertex at each endpoint
  std::vector<std::vector<std::int64_t>> incident;      // n: far endpoints of each vertex's edges
  std::vector<std::int64_t> mate;                       // n: far endpoint of the matched edge
  std::vector<std::uint8_t> label;                      // 2n
  std::vector<std::int64_t> label_end;                  // 2n: endpoint the label came through
  std::vector<std::int64_t> in_blossom;                 // n: top-level blossom of each vertex
  std::vector<std::int64_t> parent;                     // 2n
  std::vector<std::vector<std::int64_t>> children;      // 2n: cyclic, the base's child first
  std::vector<std::int64_t> base;                       // 2n: -1 for an unused number
  std::vector<std::vector<std::int64_t>> child_edges;   // 2n: endpoint joining child i and i+1
  std::vector<std::int64_t> best_edge;                  // 2n: least-slack edge towards an S blossom
  std::vector<std::optional<std::vector<std::int64_t>>> best_edges;  // 2n: per other S blossom
  std::vector<std::int64_t> free_slots;                 // unused blossom numbers
  std::vector<std::int64_t> dual;                       // 2n: doubled vertex duals, blossom duals
  std::vector<std::uint8_t> allowed;                    // m: known tight
  std::vector<std::int64_t> queue;                      // S vertices to scan, last in first out
  std::span<const Edge> edges;
  std::int64_t n = 0;

  Blossom(std::size_t vertices, std::span<const Edge> input);

  // dual[u] + dual[v] - 2·weight, wrapping.
  std::int64_t slack(std::int64_t k) const;
  // Labels w's top blossom t through endpoint p, and what follows from it.
  void assign_label(std::int64_t w, std::uint8_t t, std::int64_t p);
  // The vertices inside blossom b, children in order.
  std::vector<std::int64_t> leaves(std::int64_t b) const;
  // The same, appended to `out`.
  void add_leaves(std::int64_t b, std::vector<std::int64_t>& out) const;
  // Makes v the base of b, swapping matched and unmatched edges inside it.
  void augment_blossom(std::int64_t b, std::int64_t v);
  // Dissolves b into its children; mid-stage, relabels them to keep the
  // alternating tree valid.
  void expand_blossom(std::int64_t b, bool end_of_stage);
};

}  // namespace kiv_zuverur::zuverur_match
