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

// The mask of a path that flips no logical observable.
inline constexpr std::uint64_t kNoFlips = 0;

// How a kept row holds its paths' masks: every mask 0, none held; at most one
// other value, held once with a bit per mark set where a path takes it; or
// a mask per mark.
enum class RowMasks : std::uint8_t { None, OneValue, Each };

// What is kept of a detector's search for the shots that fire it: bit x of
// the marks is set when x is numbered above the source, the search has a
// path to detector x and, if both ends have a way out, the path is shorter
// than the two ways out together. Only the words from the first to the last
// that hold a mark are kept (`first_word` is the number of the first, so
// word w of all detectors is `worth_pairing[w - first_word]`). The paths'
// lengths and masks are kept for the near marks alone: on a graph where
// every detector has a way out, the marks of the shortest few paths (each
// no longer than `near_reach`, no other mark's path shorter), else every
// mark. They have words of their own (`near_pairing` from
// `near_first_word`, the same words as the marks when every mark is near)
// and their lengths and masks follow in the order of their bits
// (`near_count` of each): a shot reads these bits, a few cache lines per
// row, and the lengths of the pairs it offers, but the masks of the few it
// chooses, and the other marks only where a matching's duals may leave a
// pair of them uncovered. The kept rows of a graph lie packed one after
// another, so that a shot's reads stay near one another. The lengths are
// kept in 32 bits when every one of the row's is below 2^32
// (`short_lengths`), else in 64 (`long_lengths`), so that a shot's reads of
// them touch half the cache lines. Most paths between detectors flip
// nothing, or one observable alike: such a row keeps its masks as one
// value and a bit per near mark (`RowMasks`), an eighth of a byte each
// rather than eight. No predecessors are kept: a correction that walks a
// kept path searches for that one pair again.
struct KeptRow {
  std::size_t first_word = 0;
  std::span<const std::uint64_t> worth_pairing;
  std::size_t worth_count = 0;
  std::size_t near_first_word = 0;
  std::span<const std::uint64_t> near_pairing;
  std::size_t near_count = 0;
  std::int64_t near_reach = kMostWeight;
  const std::uint32_t* short_lengths = nullptr;
  const std::int64_t* long_lengths = nullptr;
  // RowMasks::Each: a mask per near mark; OneValue: a bit per near mark,
  // set where the path's mask is `only_mask`, else 0; None: every mask 0.
  RowMasks masks = RowMasks::None;
  const std::uint64_t* mask_words = nullptr;
  std::uint64_t only_mask = 0;

  // Whether every mark is near.
  bool all_near() const { return near_reach == kMostWeight; }
  // The length of the path of the near mark of rank r, and where it lies.
  std::int64_t length(std::size_t r) const { return short_lengths != nullptr ? short_lengths[r] : long_lengths[r]; }
  const void* length_at(std::size_t r) const {
    return short_lengths != nullptr ? static_cast<const void*>(short_lengths + r) : long_lengths + r;
  }
  // The mask of the path of the near mark of rank r, where it stays for as
  // long as the row is kept.
  const std::uint64_t& observables(std::size_t r) const {
    if (masks == RowMasks::Each) return mask_words[r];
    if (masks == RowMasks::OneValue && ((mask_words[r / 64] >> (r % 64)) & 1) != 0) return only_mask;
    return kNoFlips;
  }

  // Whether detector x is marked, and whether it is near.
  bool marks(std::size_t x) const { return has(worth_pairing, first_word, x); }
  bool near(std::size_t x) const { return has(near_pairing, near_first_word, x); }

 private:
  static bool has(std::span<const std::uint64_t> words, std::size_t first, std::size_t x) {
    const std::size_t w = x / 64;
    return w >= first && w - first < words.size() && ((words[w - first] >> (x % 64)) & 1) != 0;
  }
};

// A node a bounded search wants to reach, and the length beyond which its
// path is of no use to the caller.
struct Target {
  std::uint32_t node = 0;
  std::int64_t cutoff = 0;
};

struct MatchingGraph;

// The graph as the kept searches read it, which never enter the boundary:
// each detector's edges to other detectors packed one list after another,
// each far detector beside its edge's weight and the masks apart, and each
// detector's way out as a length (-1 for none), so that a search's reads
// stay near one another. When every weight fits in 32 bits, each edge is
// kept whole in 16 bytes instead (`narrow`), its mask beside it.
struct SearchLists {
  struct Step {
    std::int64_t weight;
    std::uint32_t to;
  };
  struct NarrowStep {
    std::uint32_t weight;
    std::uint32_t to;
    std::uint64_t observables;
  };
  std::vector<std::uint32_t> first;  // detector x's edges are first[x] .. first[x + 1] - 1
  bool narrow_steps = false;         // the edges in `narrow`, else in `steps` and `observables`
  std::vector<Step> steps;
  std::vector<std::uint64_t> observables;
  std::vector<NarrowStep> narrow;
  std::vector<std::int64_t> exit;
  std::size_t without_exit = 0;
  std::int64_t longest_exit = 0;
  // The lightest and the heaviest weight of an edge a path may take.
  std::int64_t least_weight = kMostWeight;
  std::int64_t most_weight = 0;

  static SearchLists of(const MatchingGraph& graph);
  // Whether the graph's kept rows keep their near marks alone: every
  // detector has a way out, none longer than kLongestNearExit.
  bool near_alone() const;
  // The most bytes these lists take for a graph of `detectors` detectors
  // and `ends` ends of edges between two detectors.
  static std::uint64_t bytes_for(std::uint64_t detectors, std::uint64_t ends);
  // The bytes these lists take.
  std::uint64_t bytes() const;
};

// The longest way out of a graph whose kept rows keep near marks alone: a
// shot on it pairs its detectors by what each pair saves over their ways
// out, and those sums stay inside what the pairing can price.
inline constexpr std::int64_t kLongestNearExit = std::int64_t{1} << 59;

// Each detector's search over the detectors alone, kept once made (as a
// `KeptRow`) so that later shots firing the same detector reuse it instead
// of searching again. A row is made first and kept only when the blocks the
// rows are packed into stay within `limit_bytes` with it (0 keeps none):
// rows are held at the bytes they take, not at the most a row could take.
// Once a row does not fit, no more are made (`full`). A copy or move keeps
// the limit but starts empty, since a copy's weights may be changed. Safe to
// read and fill from several threads.
class PathCache {
 public:
  std::size_t limit_bytes = 0;

  PathCache() = default;
  explicit PathCache(std::size_t limit) : limit_bytes(limit) {}
  PathCache(const PathCache& other) noexcept : limit_bytes(other.limit_bytes) {}
  PathCache& operator=(const PathCache& other);
  ~PathCache();

  // The most bytes one row of a graph of `nodes` nodes takes: every other
  // detector marked.
  static std::size_t table_bytes(std::size_t nodes);
  // The bytes a row of `words` words of marks takes with `near_words`
  // words of near marks of their own (0 when every mark is near) and
  // `near` near marks, their lengths in 32 bits when `short_lengths`, their
  // masks as `masks` says.
  static std::size_t row_bytes(std::size_t words, std::size_t near_words, std::size_t near, bool short_lengths,
                               RowMasks masks);
  // How many marks a row keeps near where not every one is: the shortest
  // paths, by length and then by detector.
  static constexpr std::size_t kNearMarks = 192;
  // Drops every row; no search may run meanwhile.
  void clear();
  // The kept row of `source`, made now when it fits (a thread that asks
  // while another makes it waits for that one); none when it does not.
  const KeptRow* find(const MatchingGraph& graph, std::uint32_t source) const;
  // The rows a shot makes for itself where they are not kept, so that its
  // pairs are the same either way; they go with the shot.
  struct ShotRows {
    std::vector<std::unique_ptr<std::uint64_t[]>> rows;
  };
  // The kept row of `source`, or, where it is not kept and rows keep near
  // marks alone, the same row made in `room`; none otherwise (the rows keep
  // every mark, or no row is kept at all), when a shot's searches list
  // every pair a row would.
  const KeptRow* row_for(const MatchingGraph& graph, std::uint32_t source, ShotRows& room) const;
  // The most bytes a row made in a shot's room takes on a graph of `nodes`
  // nodes whose rows keep near marks alone.
  static std::size_t shot_row_bytes(std::size_t nodes);

  // The bytes the rows' blocks and the lists they are searched on hold
  // now, and the rows kept.
  std::size_t held_bytes() const;
  std::size_t rows() const;
  // Whether a row was left out because it did not fit beside the others.
  bool full() const { return full_.load(std::memory_order_relaxed); }

 private:
  // Room for `bytes` bytes of rows, taken under the lock: none when the
  // blocks would pass the limit.
  std::byte* packed_room(std::size_t bytes) const;
  // `find` once the row is not there made already: waits for it or makes it.
  [[gnu::noinline]] const KeptRow* wait_or_make(const MatchingGraph& graph, std::uint32_t source,
                                                std::atomic<const KeptRow*>* slots) const;

  mutable std::mutex lock_;
  // One slot per detector, made at the first row.
  mutable std::atomic<std::atomic<const KeptRow*>*> slots_{nullptr};
  mutable std::size_t slot_count_ = 0;
  // The blocks the rows are packed into, all their bytes, and how much of
  // the last is used.
  struct FreeBlock {
    void operator()(std::byte* block) const;
  };
  mutable std::vector<std::unique_ptr<std::byte[], FreeBlock>> blocks_;
  mutable std::size_t block_bytes_ = 0;
  mutable std::size_t block_used_ = 0;
  mutable std::size_t block_size_ = 0;
  mutable std::size_t rows_ = 0;
  mutable std::atomic<bool> full_{false};
  // The graph packed for the searches, made with the slots.
  mutable SearchLists lists_;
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
  // Per detector: 1 when no edge of its group (the detectors its edges link,
  // and their edges to the boundary) flips an observable and each detector
  // of the group has a way out, so that a shot's observable flips are the
  // same without its fired detectors there (empty: none is known so).
  std::vector<std::uint8_t> unobserved;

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

  // The nodes of the path `pair_paths` finds from `source` to the target
  // alone (a detector; the path shorter than its cut-off), from the target
  // back to `source`: the same predecessors, found without a table of every
  // node. Empty when it finds none. The list is the calling thread's, good
  // until its next call.
  std::span<const std::uint32_t> pair_path(std::uint32_t source, Target target) const;
  // That path's length and mask, none when it finds none.
  std::optional<PathEnd> pair_end(std::uint32_t source, Target target) const;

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
  // boundary, and `unobserved`, and drops the kept searches.
  void settle_boundary();
  // Fills `unobserved` from the edges and the boundary paths.
  void mark_unobserved();

  // The bytes the graph's own lists hold, its kept searches aside: what a
  // copy of it takes.
  std::uint64_t held_bytes() const;
};

}  // namespace kiv_zuverur::zuverur_match
