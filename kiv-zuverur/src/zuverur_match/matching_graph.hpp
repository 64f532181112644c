// The matching graph of a detector error model: one node per detector, one
// boundary node after them, and one weighted edge for each pair of nodes that
// some error mechanism flips together. Every circuit-level matching decoder
// works on it; it also carries each detector's shortest way out to the
// boundary.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "result.hpp"
#include "zuverur_frame/error_model.hpp"

namespace kiv_zuverur::zuverur_match {

// A failure of the matching decoders. `debug()` is the text callers quote:
// "Hyperedge(3)" for a part of three detectors, or "Unmatchable".
struct MatchError {
  // Stopped: the caller's stop flag ended the decoding of a shot.
  enum class Kind : std::uint8_t { Hyperedge, Unmatchable, Stopped };
  Kind kind = Kind::Unmatchable;
  std::size_t count = 0;  // Hyperedge: the detectors of the offending part

  static MatchError hyperedge(std::size_t count) { return {Kind::Hyperedge, count}; }
  static MatchError unmatchable() { return {Kind::Unmatchable, 0}; }
  static MatchError stopped() { return {Kind::Stopped, 0}; }
  std::string debug() const;
  bool operator==(const MatchError&) const = default;
};

template <class T>
using MatchResult = Result<T, MatchError>;

// Marks "no predecessor" in every predecessor table.
inline constexpr std::uint32_t kNoNode = 4294967295U;
// The weight of an impossible edge, and where path lengths stop growing.
inline constexpr std::int64_t kMostWeight = 9223372036854775807;

// The edge weight of a mechanism of probability p: 16384·ln((1 − p)/p)
// rounded half away from zero with the reproducible logarithm, saturated to
// 64 bits; 0 at p ≥ 0.5 and for a negative or NaN p, the largest weight at 0.
std::int64_t weight_of(double p);

// a + b held at the end of the 64-bit range instead of overflowing: a path
// through an impossible edge stays impossible.
std::int64_t add_lengths(std::int64_t a, std::int64_t b);

// One end of an undirected edge as seen from the other; 24 bytes.
struct Neighbour {
  std::int64_t weight = 0;
  std::uint32_t to = 0;
  std::uint64_t observables = 0;  // the logical observables the edge flips
  bool operator==(const Neighbour&) const = default;
};

// A path's length and the exclusive-or of the masks along it.
struct PathEnd {
  std::int64_t distance = 0;
  std::uint64_t observables = 0;
  bool operator==(const PathEnd&) const = default;
};

// The result of one search: per node, the path found (none when the search
// never reached it) and the node before it on that path.
struct PathTable {
  std::vector<std::optional<PathEnd>> paths;
  std::vector<std::uint32_t> pred;
};

// What is kept of a detector's search for the shots that fire it: bit x of
// `worth_pairing` is set when x is numbered above the source, the search has
// a path to detector x and, if both ends have a way out, the path is shorter
// than the two ways out together. Those paths' lengths and masks follow in
// the order of their bits (`worth_count` of each): a shot reads these bits,
// a few cache lines per row, and the lengths of the pairs it offers, but the
// masks of the few it chooses. The kept rows of a graph lie packed one after
// another, so that a shot's reads stay near one another. `pred`: the
// search's predecessors, read when a correction's paths are walked.
struct KeptRow {
  std::span<const std::uint64_t> worth_pairing;
  const std::int64_t* worth_distances = nullptr;
  const std::uint64_t* worth_observables = nullptr;
  std::size_t worth_count = 0;
  std::vector<std::uint32_t> pred;
};

// A node a bounded search wants to reach, and the length beyond which its
// path is of no use to the caller.
struct Target {
  std::uint32_t node = 0;
  std::int64_t cutoff = 0;
};

struct MatchingGraph;

// Each detector's search over the detectors alone, kept once made (as a
// `KeptRow`) so that later shots firing the same detector reuse it instead
// of searching again. Rows are added only while their bytes fit under
// `limit_bytes` (0 keeps none); a copy or move keeps the limit but starts
// empty, since a copy's weights may be changed. Safe to read and fill from
// several threads.
class PathCache {
 public:
  std::size_t limit_bytes = 0;

  PathCache() = default;
  explicit PathCache(std::size_t limit) : limit_bytes(limit) {}
  PathCache(const PathCache& other) noexcept : limit_bytes(other.limit_bytes) {}
  PathCache& operator=(const PathCache& other);
  ~PathCache();

  // The most bytes one row of a graph of `nodes` nodes takes.
  static std::size_t table_bytes(std::size_t nodes);
  // Drops every row; no search may run meanwhile.
  void clear();
  // The kept row of `source`, made now when it fits (a thread that asks
  // while another makes it waits for that one); none when it does not.
  const KeptRow* find(const MatchingGraph& graph, std::uint32_t source) const;

 private:
  // Room for `bytes` bytes of rows, taken under the lock.
  std::byte* packed_room(std::size_t bytes) const;
  // `find` once the row is not there made already: waits for it or makes it.
  [[gnu::noinline]] const KeptRow* wait_or_make(const MatchingGraph& graph, std::uint32_t source,
                                                std::atomic<const KeptRow*>* slots) const;

  mutable std::mutex lock_;
  // One slot per detector, made at the first row.
  mutable std::atomic<std::atomic<const KeptRow*>*> slots_{nullptr};
  mutable std::size_t slot_count_ = 0;
  mutable std::size_t used_bytes_ = 0;
  // The blocks the rows are packed into, and how much of the last is used.
  mutable std::vector<std::unique_ptr<std::byte[]>> blocks_;
  mutable std::size_t block_used_ = 0;
  mutable std::size_t block_size_ = 0;
  // Stands in a slot while one thread makes its row.
  static const KeptRow* being_made();
};

struct MatchingGraph {
  // One list per node, the boundary's last; each edge {a, b} once in a's list
  // and once in b's, every list ascending by far node.
  std::vector<std::vector<Neighbour>> adjacency;
  // Per detector: its shortest path from the boundary, none when unreachable.
  std::vector<std::optional<PathEnd>> boundary_paths;
  // Per node: its predecessor on that path; kNoNode for none and for the
  // boundary itself.
  std::vector<std::uint32_t> boundary_pred;
  std::size_t boundary = 0;  // the boundary node: the detector count

  // The graph of the model's parts, boundary paths settled; `Hyperedge` at
  // the first part of three or more detectors. An edge's probability is the
  // chance that an odd number of the parts on it occur, whatever their
  // masks, and its mask is the likeliest of theirs (the first met of equally
  // likely ones). A detector numbered at or past the model's count stops the
  // program.
  static MatchResult<MatchingGraph> from_model(const zuverur_frame::ErrorModel& model);

  // Shortest paths from `source` (Dijkstra, ties to the smaller node). Given
  // targets (distinct detectors), the search skips edges into the boundary
  // and may stop once every target is settled or the popped length reaches
  // the largest cut-off still open; empty `targets` means a full search. The
  // boundary is never passed through, only started from. A source past the
  // boundary stops the program.
  PathTable paths_with_pred(std::uint32_t source, std::span<const Target> targets = {}) const;

  // `paths_with_pred` for the decoder's pair searches, whose cut-offs are
  // the sums of the two ends' boundary distances. While every open target
  // has a way out, a node x reached at a length of at least the source's
  // boundary distance plus x's is settled but not expanded: a path through
  // it to a target j is at least as long as both ways out, since x's way out
  // plus any x-j path is a way out for j. Paths to targets shorter than their
  // cut-offs, and the predecessors along them, are those of
  // `paths_with_pred`; other entries may be missing.
  PathTable pair_paths(std::uint32_t source, std::span<const Target> targets) const;

  // Searches kept across shots; empty and off unless a caller gives it a
  // limit.
  PathCache kept_paths;

  // Shortest paths from detector `source` over the detectors alone: edges
  // into the boundary are skipped, a path of the largest length is recorded
  // but never extended, and nodes are passed over as `pair_paths` passes
  // them when every detector is a target. A path to a detector shorter than
  // both ways out together (or to one without a way out), with the
  // predecessors along it, is the one `paths_with_pred` and `pair_paths`
  // find for that target with any cut-offs above its length; a target they
  // record at the largest length, it records alike. Other entries may be
  // missing or longer.
  PathTable detector_paths(std::uint32_t source) const;

  // Fills `boundary_paths` and `boundary_pred` from a full search from the
  // boundary, and drops the kept searches.
  void settle_boundary();

  // The bytes the graph's own lists hold, its kept searches aside: what a
  // copy of it takes.
  std::uint64_t held_bytes() const;
};

}  // namespace kiv_zuverur::zuverur_match
