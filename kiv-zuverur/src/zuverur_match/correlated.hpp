// Correlated matching: many mechanisms of a detector error model flip
// several graph edges at once. After a first plain matching, the edges that
// are likely given the edges already chosen (the other parts of the
// mechanisms containing a chosen edge) are made cheaper and the shot is
// matched again; of the two answers, the one the model's mechanisms explain
// more cheaply is kept.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "zuverur_frame/error_model.hpp"
#include "zuverur_match/decode.hpp"
#include "zuverur_match/matching_graph.hpp"

namespace kiv_zuverur::zuverur_match {

// A decomposed mechanism: its weight and its graph edges in part order.
struct Hyperedge {
  std::int64_t weight = 0;
  std::vector<GraphEdge> edges;
  bool operator==(const Hyperedge&) const = default;
};

// A mechanism seen from one of its edges: its probability and its other
// edges in part order.
struct Conditional {
  double probability = 0.0;
  std::vector<GraphEdge> others;
  bool operator==(const Conditional&) const = default;
};

struct CorrelatedDecode {
  std::uint64_t observables = 0;        // the answer
  std::uint64_t first_observables = 0;  // the first pass's answer
  std::size_t reweighted = 0;           // the edges made cheaper for the second pass
  bool second_pass = false;
  // The cover costs of the first and the second pass, priced only when the
  // second pass is taken.
  std::optional<std::int64_t> first_cost;
  std::optional<std::int64_t> second_cost;
  bool operator==(const CorrelatedDecode&) const = default;
};

struct CorrelatedMatching {
  MatchingGraph graph;
  std::vector<Hyperedge> hyperedges;
  // Per edge: the chance that an odd number of the mechanisms having it among
  // their parts occurs.
  std::map<GraphEdge, double> marginals;
  std::map<GraphEdge, std::vector<Conditional>> conditionals;
  // Per edge: the `hyperedges` listing it, ascending.
  std::map<GraphEdge, std::vector<std::size_t>> containing;

  // Fails only as the matching graph does (`Hyperedge`).
  static MatchResult<CorrelatedMatching> from_model(const zuverur_frame::ErrorModel& model);
  // The same over the model's matching graph, built already.
  static CorrelatedMatching over(MatchingGraph graph, const zuverur_frame::ErrorModel& model);

  // The shot of these fired detectors (ascending, distinct); `Unmatchable`
  // when either pass has no perfect matching, `Stopped` when `stop` ended it.
  MatchResult<CorrelatedDecode> decode(std::span<const std::uint32_t> fired,
                                       const std::atomic<bool>* stop = nullptr) const;

  // The most bytes `over` adds to `graph`, the matching graph of `model`:
  // the tables of the mechanisms seen from each edge, whose keys are the
  // graph's edges. Reckoned from the counts before any of them is built.
  static std::uint64_t build_bytes(const zuverur_frame::ErrorModel& model, const MatchingGraph& graph);

  // What the built decoder's tables hold beside its graph, each at its room.
  std::uint64_t table_bytes() const;

  // The most bytes `decode` holds on its thread for a shot of `fired` fired
  // detectors, beside this decoder: the graph's copy for the second pass,
  // each pass's shot with its paths walked, and the first pass's edges.
  std::uint64_t shot_bytes(std::size_t fired) const;

  // The lowered weights for the second pass given the first pass's edges
  // (ascending): per edge, the least weight of its conditionals, kept only
  // for edges of the graph whose weight it lowers strictly.
  std::map<GraphEdge, std::int64_t> reweighting(std::span<const GraphEdge> chosen) const;

  // What the edges cost when explained by the model: their prices in the
  // graph, less the best saving of whole mechanisms among them that share no
  // edge (an exact search up to 24 candidates, a greedy choice beyond).
  std::int64_t cover_cost(std::span<const GraphEdge> edges) const;
};

}  // namespace kiv_zuverur::zuverur_match
