// Minimum-weight perfect matching of the detectors fired in one shot: each
// is paired with another or sent to the boundary so that the connecting
// shortest paths weigh least, through a maximum-weight matching on a small
// complete graph of bounded searches.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "zuverur_match/matching_graph.hpp"

namespace kiv_zuverur::zuverur_match {

// A graph edge as (smaller node, larger node).
using GraphEdge = std::pair<std::uint32_t, std::uint32_t>;

struct Decoded {
  std::uint64_t observables = 0;  // the predicted flips of the logical observables
  std::vector<GraphEdge> edges;   // used by an odd number of the chosen paths, ascending
  bool operator==(const Decoded&) const = default;
};

// The correction for the fired detectors (ascending, distinct, below the
// boundary; another number stops the program), or `Unmatchable` when they
// cannot all be paired off or sent to the boundary. `stop`, when given and
// set, ends the work between two path searches or two stages of the
// matching: `Stopped`.
MatchResult<Decoded> decode_edges(const MatchingGraph& graph, std::span<const std::uint32_t> fired,
                                  const std::atomic<bool>* stop = nullptr);
// The same correction's observable flips alone, without walking its paths:
// what a count of logical failures needs. Fired detectors of a group that
// flips nothing (`MatchingGraph::unobserved`) are left out: the cover of the
// rest is the same, but where equal covers tie, the one chosen may differ
// from `decode_edges`'s.
MatchResult<std::uint64_t> decode_observables(const MatchingGraph& graph, std::span<const std::uint32_t> fired,
                                              const std::atomic<bool>* stop = nullptr);

// The most bytes the decoding of a shot of `fired` fired detectors on
// `graph` holds on its thread, beside the graph and its kept searches: the
// offered pairs and the matching on them, every row priced as searched for
// the shot, and when `with_edges` the rows' predecessors and the walked
// paths. A thread keeps the lists of a shot of a few hundred fired
// detectors for the next, so no shot of three or more is priced below one
// of that size (or of every detector, when fewer); one or two fired
// detectors hold nothing beyond what the graph holds per node (0). The
// largest value when the shot is past what the matcher can number.
std::uint64_t shot_bytes(const MatchingGraph& graph, std::size_t fired, bool with_edges);

}  // namespace kiv_zuverur::zuverur_match
