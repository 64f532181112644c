#include "zuverur_match/matching_graph.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <queue>
#include <utility>

#include "numeric/repro.hpp"

namespace kiv_zuverur::zuverur_match {

std::string MatchError::debug() const {
  switch (kind) {
    case Kind::Hyperedge:
      return "Hyperedge(" + std::to_string(count) + ")";
    case Kind::Unmatchable:
      return "Unmatchable";
    case Kind::Stopped:
      return "Stopped";
  }
  internal_fault("unknown matching error");
}

std::int64_t weight_of(double p) {
  if (p >= 0.5) return 0;
  const double scaled = 16384.0 * repro::ln((1.0 - p) / p);
  if (std::isnan(scaled)) return 0;
  const double rounded = std::round(scaled);
  if (rounded >= 9223372036854775808.0) return kMostWeight;
  if (rounded < -9223372036854775808.0) return -kMostWeight - 1;
  return static_cast<std::int64_t>(rounded);
}

std::int64_t add_lengths(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kMostWeight : -kMostWeight - 1;
  return sum;
}

namespace {

// What an edge has so far while parts merge into it: the chance that an
// odd number of its parts occur, whatever their masks, and that chance for
// each mask apart, the edge taking the likeliest mask (the first met of
// equally likely ones). A part whose mask differs from the edge's still
// flips its two nodes, so it counts towards the edge's weight.
struct EdgeDraft {
  double probability = 0.0;
  std::uint64_t observables = 0;                         // the first mask met
  double of_first = 0.0;                                 // the first mask's own chance
  std::vector<std::pair<std::uint64_t, double>> others;  // later masks, as met

  std::uint64_t likeliest() const {
    std::uint64_t mask = observables;
    double best = of_first;
    for (const auto& [m, q] : others) {
      if (q > best) mask = m, best = q;
    }
    return mask;
  }
};

// Merged independent mechanisms flip a pair when an odd number occur.
double odd_of(double kept, double fresh) { return (fresh + kept) - (kept + kept) * fresh; }

void merge_part(std::map<std::pair<std::uint32_t, std::uint32_t>, EdgeDraft>& drafts,
                std::pair<std::uint32_t, std::uint32_t> key, double p, std::uint64_t mask) {
  const auto [at, added] = drafts.try_emplace(key, EdgeDraft{p, mask, p, {}});
  if (added) return;
  EdgeDraft& e = at->second;
  e.probability = odd_of(e.probability, p);
  if (e.observables == mask) {
    e.of_first = odd_of(e.of_first, p);
    return;
  }
  for (auto& [m, q] : e.others) {
    if (m == mask) {
      q = odd_of(q, p);
      return;
    }
  }
  e.others.emplace_back(mask, p);
}

struct HeapEntry {
  std::int64_t distance = 0;
  std::uint32_t node = 0;
  std::uint64_t observables = 0;
};

// Orders the min-heap: the least (distance, node, observables) on top.
struct Later {
  bool operator()(const HeapEntry& a, const HeapEntry& b) const {
    if (a.distance != b.distance) return a.distance > b.distance;
    if (a.node != b.node) return a.node > b.node;
    return a.observables > b.observables;
  }
};

// The largest cut-off among the targets not yet settled.
std::int64_t bound_of(const std::vector<Target>& open) {
  std::int64_t bound = open.front().cutoff;
  for (const Target& t : open) bound = std::max(bound, t.cutoff);
  return bound;
}

}  // namespace

MatchResult<MatchingGraph> MatchingGraph::from_model(const zuverur_frame::ErrorModel& model) {
  const std::uint32_t n = model.detectors;
  std::map<std::pair<std::uint32_t, std::uint32_t>, EdgeDraft> drafts;
  for (const zuverur_frame::Mechanism& m : model.mechanisms) {
    for (const zuverur_frame::Mechanism::Part& part : m.parts) {
      const std::vector<std::uint32_t>& ds = part.detectors;
      if (ds.size() > 2) return MatchError::hyperedge(ds.size());
      for (std::uint32_t d : ds) {
        if (d >= n) internal_fault("a mechanism names a detector past the model's count");
      }
      if (ds.size() == 1) merge_part(drafts, {ds[0], n}, m.probability, part.observables);
      if (ds.size() == 2) {
        merge_part(drafts, {std::min(ds[0], ds[1]), std::max(ds[0], ds[1])}, m.probability, part.observables);
      }
    }
  }
  MatchingGraph graph;
  graph.adjacency.resize(std::size_t{n} + 1);
  for (const auto& [key, e] : drafts) {
    const std::int64_t w = weight_of(e.probability);
    const std::uint64_t mask = e.likeliest();
    graph.adjacency[key.first].push_back({w, key.second, mask});
    graph.adjacency[key.second].push_back({w, key.first, mask});
  }
  graph.boundary = n;
  graph.settle_boundary();
  return graph;
}

namespace {

// How a search runs: `Plain` as `paths_with_pred`, `Pruned` as
// `pair_paths`, `Detectors` as `detector_paths` (a bounded search whose bound
// is the largest length, pruned as a pair search whose targets were every
// detector, and that has no target to stop at).
enum class Reach : std::uint8_t { Plain, Pruned, Detectors };

// Dijkstra from `source`.
PathTable search(const MatchingGraph& g, std::uint32_t source, std::span<const Target> targets, Reach reach) {
  const std::size_t boundary = g.boundary;
  if (source > boundary) internal_fault("a path search starts past the boundary node");
  const bool bounded = !targets.empty() || reach == Reach::Detectors;
  bool prune = reach != Reach::Plain;
  PathTable table;
  table.paths.assign(boundary + 1, std::nullopt);
  table.pred.assign(boundary + 1, kNoNode);
  // Per node: bit 0 settled, bit 1 an open target.
  constexpr std::uint8_t kSettled = 1, kTarget = 2;
  std::vector<std::uint8_t> state(boundary + 1, 0);
  std::vector<Target> open(targets.begin(), targets.end());
  for (const Target& t : open) {
    if (t.node >= boundary) internal_fault("a path search targets a node that is no detector");
    state[t.node] |= kTarget;
  }
  std::int64_t bound = open.empty() ? kMostWeight : bound_of(open);
  // Pruning needs the source's way out and every open target's.
  if (prune && g.boundary_paths.size() != boundary) internal_fault("a pair search before the boundary paths");
  const std::optional<PathEnd>* source_exit = prune && source < boundary ? &g.boundary_paths[source] : nullptr;
  prune = source_exit && source_exit->has_value();
  // A detector search has every detector for an open target, but stops at
  // none of them.
  const bool every_detector = reach == Reach::Detectors;
  std::size_t open_without_exit = 0;
  if (prune && every_detector) {
    for (std::size_t x = 0; x < boundary; ++x) open_without_exit += !g.boundary_paths[x].has_value();
  } else if (prune) {
    for (const Target& t : open) open_without_exit += !g.boundary_paths[t.node].has_value();
  }

  std::vector<HeapEntry> reserved;
  reserved.reserve(64);
  std::priority_queue<HeapEntry, std::vector<HeapEntry>, Later> heap(Later{}, std::move(reserved));
  table.paths[source] = PathEnd{0, 0};
  heap.push({0, source, 0});
  while (!heap.empty()) {
    const HeapEntry top = heap.top();
    heap.pop();
    const std::uint32_t x = top.node;
    if (state[x] & kSettled) continue;
    if (bounded && top.distance >= bound) break;
    state[x] |= kSettled;
    if (every_detector && prune && x < boundary) open_without_exit -= !g.boundary_paths[x].has_value();
    if (state[x] & kTarget) {
      const auto hit = std::find_if(open.begin(), open.end(), [x](const Target& t) { return t.node == x; });
      if (hit != open.end()) {
        open.erase(hit);
        if (open.empty()) break;
        bound = bound_of(open);
        if (prune) open_without_exit -= !g.boundary_paths[x].has_value();
      }
    }
    // The boundary is a sink: paths may end there but never pass through.
    if (x == boundary && x != source) continue;
    if (prune && open_without_exit == 0 && x < boundary) {
      const std::optional<PathEnd>& exit = g.boundary_paths[x];
      if (exit && top.distance >= add_lengths((*source_exit)->distance, exit->distance)) continue;
    }
    for (const Neighbour& e : g.adjacency[x]) {
      const std::uint32_t y = e.to;
      if (bounded && y == boundary) continue;
      if (state[y] & kSettled) continue;
      const std::int64_t nd = add_lengths(top.distance, e.weight);
      std::optional<PathEnd>& known = table.paths[y];
      if (!known || nd < known->distance) {
        const std::uint64_t o = top.observables ^ e.observables;
        known = PathEnd{nd, o};
        table.pred[y] = x;
        // An entry at or past the bound would only stop the search when
        // popped, after every shorter one: leaving it out settles the same.
        if (!bounded || nd < bound) heap.push({nd, y, o});
      }
    }
  }
  return table;
}

}  // namespace

PathTable MatchingGraph::paths_with_pred(std::uint32_t source, std::span<const Target> targets) const {
  return search(*this, source, targets, Reach::Plain);
}

PathTable MatchingGraph::pair_paths(std::uint32_t source, std::span<const Target> targets) const {
  return search(*this, source, targets, Reach::Pruned);
}

PathTable MatchingGraph::detector_paths(std::uint32_t source) const {
  if (source >= boundary) internal_fault("a detector search starts at a node that is no detector");
  return search(*this, source, {}, Reach::Detectors);
}

void MatchingGraph::settle_boundary() {
  kept_paths.clear();
  PathTable table = paths_with_pred(static_cast<std::uint32_t>(boundary));
  table.paths.pop_back();
  boundary_paths = std::move(table.paths);
  boundary_pred = std::move(table.pred);
}

std::uint64_t MatchingGraph::held_bytes() const {
  std::uint64_t bytes = sizeof(MatchingGraph) + adjacency.size() * sizeof(std::vector<Neighbour>) +
                        boundary_paths.size() * sizeof(std::optional<PathEnd>) +
                        boundary_pred.size() * sizeof(std::uint32_t);
  for (const std::vector<Neighbour>& list : adjacency) bytes += list.size() * sizeof(Neighbour);
  return bytes;
}

PathCache& PathCache::operator=(const PathCache& other) {
  if (this != &other) {
    clear();
    limit_bytes = other.limit_bytes;
  }
  return *this;
}

PathCache::~PathCache() { clear(); }

namespace {

// Rows are packed into blocks of at least this many bytes.
constexpr std::size_t kRowBlock = std::size_t{1} << 18;

// Where each part of a row lies from its start, and its whole size: the row
// itself, the worth bits, the lengths and the masks, each part's entries 8
// bytes wide, the whole a multiple of a cache line.
struct RowLayout {
  std::size_t bits = 0;
  std::size_t distances = 0;
  std::size_t observables = 0;
  std::size_t size = 0;
  RowLayout(std::size_t words, std::size_t count) {
    bits = (sizeof(KeptRow) + 7) / 8 * 8;
    distances = bits + words * sizeof(std::uint64_t);
    observables = distances + count * sizeof(std::int64_t);
    size = (observables + count * sizeof(std::uint64_t) + 63) / 64 * 64;
  }
};

}  // namespace

std::size_t PathCache::table_bytes(std::size_t nodes) {
  // At most every node worth pairing, and the predecessors of every node.
  return RowLayout((nodes + 63) / 64, nodes).size + nodes * sizeof(std::uint32_t);
}

void PathCache::clear() {
  std::atomic<const KeptRow*>* slots = slots_.exchange(nullptr);
  if (slots != nullptr) {
    for (std::size_t i = 0; i < slot_count_; ++i) {
      const KeptRow* kept = slots[i].load();
      if (kept != nullptr && kept != being_made()) kept->~KeptRow();
    }
    delete[] slots;
  }
  blocks_.clear();
  block_used_ = 0;
  block_size_ = 0;
  slot_count_ = 0;
  used_bytes_ = 0;
}

std::byte* PathCache::packed_room(std::size_t bytes) const {
  if (blocks_.empty() || block_size_ - block_used_ < bytes) {
    block_size_ = std::max(kRowBlock, bytes);
    blocks_.push_back(std::make_unique<std::byte[]>(block_size_));
    block_used_ = 0;
  }
  std::byte* at = blocks_.back().get() + block_used_;
  block_used_ += bytes;
  return at;
}

namespace {

// Calls f(x, path) for each detector x above `source`, ascending, that its
// search reaches by a path worth pairing: shorter than both ways out
// together, when both have one.
template <class F>
void each_worth_pairing(const MatchingGraph& graph, std::uint32_t source, const PathTable& table, F f) {
  const std::vector<std::optional<PathEnd>>& exits = graph.boundary_paths;
  // A shot pairs each fired detector only with those numbered above it.
  for (std::size_t x = std::size_t{source} + 1; x < graph.boundary; ++x) {
    const std::optional<PathEnd>& path = table.paths[x];
    if (!path) continue;
    if (exits[source] && exits[x] && path->distance >= add_lengths(exits[source]->distance, exits[x]->distance)) {
      continue;
    }
    f(x, *path);
  }
}

}  // namespace

// Made as the program loads, so that a look-up that tells it apart needs no
// check that it is made yet.
constinit const KeptRow being_made_mark{};

const KeptRow* PathCache::being_made() { return &being_made_mark; }

const KeptRow* PathCache::find(const MatchingGraph& graph, std::uint32_t source) const {
  if (source >= graph.boundary) internal_fault("a kept search asked for a node that is no detector");
  // Nearly every look-up finds its row made: that way is kept short.
  std::atomic<const KeptRow*>* slots = slots_.load(std::memory_order_acquire);
  if (slots != nullptr) {
    const KeptRow* kept = slots[source].load(std::memory_order_acquire);
    if (kept != nullptr && kept != being_made()) return kept;
  }
  return wait_or_make(graph, source, slots);
}

const KeptRow* PathCache::wait_or_make(const MatchingGraph& graph, std::uint32_t source,
                                       std::atomic<const KeptRow*>* slots) const {
  // While another thread makes the row, this one waits for it, asleep: the
  // search takes less than a shot to make, and searching alongside would
  // spend that again on every thread that asks meanwhile.
  const auto made_by_other = [](std::atomic<const KeptRow*>& entry) {
    const KeptRow* kept = entry.load(std::memory_order_acquire);
    while (kept == being_made()) {
      entry.wait(kept, std::memory_order_acquire);
      kept = entry.load(std::memory_order_acquire);
    }
    return kept;
  };
  if (slots != nullptr) {
    if (const KeptRow* kept = made_by_other(slots[source])) return kept;
  }
  const std::size_t bytes = table_bytes(graph.boundary + 1);
  for (;;) {
    {
      // Room is taken before the search so that threads never hold more than
      // the limit between them.
      const std::lock_guard<std::mutex> hold(lock_);
      if (slots == nullptr) slots = slots_.load(std::memory_order_acquire);
      const KeptRow* kept = slots == nullptr ? nullptr : slots[source].load(std::memory_order_acquire);
      if (kept != nullptr && kept != being_made()) return kept;
      if (kept == nullptr) {
        if (bytes > limit_bytes || used_bytes_ > limit_bytes - bytes) return nullptr;
        if (slots == nullptr) {
          slot_count_ = graph.boundary;
          slots = new std::atomic<const KeptRow*>[slot_count_];
          for (std::size_t i = 0; i < slot_count_; ++i) slots[i].store(nullptr, std::memory_order_relaxed);
          slots_.store(slots, std::memory_order_release);
        }
        used_bytes_ += bytes;
        slots[source].store(being_made(), std::memory_order_release);
        break;
      }
    }
    if (const KeptRow* kept = made_by_other(slots[source])) return kept;
  }
  const KeptRow* made = nullptr;
  try {
    PathTable searched = graph.detector_paths(source);
    std::size_t count = 0;
    each_worth_pairing(graph, source, searched, [&](std::size_t, const PathEnd&) { ++count; });
    const std::size_t words = (graph.boundary + 63) / 64;
    const RowLayout layout(words, count);
    std::byte* at = nullptr;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      at = packed_room(layout.size);
    }
    auto* bits = reinterpret_cast<std::uint64_t*>(at + layout.bits);
    auto* distances = reinterpret_cast<std::int64_t*>(at + layout.distances);
    auto* observables = reinterpret_cast<std::uint64_t*>(at + layout.observables);
    std::fill(bits, bits + words, 0);
    std::size_t rank = 0;
    each_worth_pairing(graph, source, searched, [&](std::size_t x, const PathEnd& path) {
      bits[x / 64] |= std::uint64_t{1} << (x % 64);
      distances[rank] = path.distance;
      observables[rank] = path.observables;
      ++rank;
    });
    auto* row = new (at) KeptRow{{bits, words}, distances, observables, count, std::move(searched.pred)};
    made = row;
  } catch (...) {
    // The room goes back and the waiting threads try for themselves.
    {
      const std::lock_guard<std::mutex> hold(lock_);
      used_bytes_ -= bytes;
      slots[source].store(nullptr, std::memory_order_release);
    }
    slots[source].notify_all();
    throw;
  }
  slots[source].store(made, std::memory_order_release);
  slots[source].notify_all();
  return made;
}

}  // namespace kiv_zuverur::zuverur_match
