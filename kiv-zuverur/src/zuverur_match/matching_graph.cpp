#include "zuverur_match/matching_graph.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <queue>
#include <tuple>
#include <utility>

#include "numeric/repro.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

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
  mark_unobserved();
}

void MatchingGraph::mark_unobserved() {
  // A cover never pairs across groups, nor walks out of one but to the
  // boundary: a group whose edges flip nothing adds nothing to a shot's
  // flips, and when each of its detectors has a way out, any of them fired
  // can be covered, so leaving them out changes neither the flips nor
  // whether the shot can be covered at all.
  unobserved.assign(boundary, 0);
  std::vector<std::uint8_t> seen(boundary, 0);
  std::vector<std::uint32_t> group;
  std::vector<std::uint32_t> pending;
  for (std::size_t start = 0; start < boundary; ++start) {
    if (seen[start]) continue;
    group.clear();
    pending.assign(1, static_cast<std::uint32_t>(start));
    seen[start] = 1;
    bool flips_nothing = true;
    while (!pending.empty()) {
      const std::uint32_t x = pending.back();
      pending.pop_back();
      group.push_back(x);
      const std::optional<PathEnd>& exit = boundary_paths[x];
      if (!exit || exit->distance >= kMostWeight) flips_nothing = false;
      for (const Neighbour& n : adjacency[x]) {
        if (n.observables != 0) flips_nothing = false;
        if (n.to < boundary && !seen[n.to]) {
          seen[n.to] = 1;
          pending.push_back(n.to);
        }
      }
    }
    if (flips_nothing) {
      for (const std::uint32_t x : group) unobserved[x] = 1;
    }
  }
}

std::uint64_t MatchingGraph::held_bytes() const {
  std::uint64_t bytes = sizeof(MatchingGraph) + adjacency.size() * sizeof(std::vector<Neighbour>) +
                        boundary_paths.size() * sizeof(std::optional<PathEnd>) +
                        boundary_pred.size() * sizeof(std::uint32_t) + unobserved.size();
  for (const std::vector<Neighbour>& list : adjacency) bytes += list.size() * sizeof(Neighbour);
  return bytes;
}

namespace {

// The queue of a search whose lengths never fall below the last one taken
// (weights are not negative): entries (length, node) come out least first,
// equal lengths by ascending node, as from the binary heap of the other
// searches. Entries of the last length taken wait in a small heap by node;
// the others lie in bins by the highest bit in which their length differs
// from that last one, and the least bin is shared out anew when that heap
// runs dry, so that each entry moves through at most 64 bins and the
// comparisons stay in the small heap.
class RisingQueue {
 public:
  using Entry = std::pair<std::int64_t, std::uint32_t>;

  void clear() {
    for (std::vector<Entry>& bin : bins_) bin.clear();
    now_.clear();
    last_ = 0;
    size_ = 0;
  }
  bool empty() const { return size_ == 0; }
  void push(std::int64_t length, std::uint32_t node) {
    ++size_;
    if (length == last_) {
      now_.push_back(node);
      std::push_heap(now_.begin(), now_.end(), std::greater<>{});
    } else {
      bins_[bin_of(length)].emplace_back(length, node);
    }
  }
  Entry pop() {
    if (now_.empty()) refill();
    std::pop_heap(now_.begin(), now_.end(), std::greater<>{});
    const std::uint32_t node = now_.back();
    now_.pop_back();
    --size_;
    return {last_, node};
  }

 private:
  std::size_t bin_of(std::int64_t length) const {
    return static_cast<std::size_t>(64 - __builtin_clzll(static_cast<std::uint64_t>(length ^ last_)));
  }
  // Moves the least length's entries into the heap, sharing the rest of
  // their bin out among the lower bins.
  void refill() {
    std::size_t b = 1;
    while (bins_[b].empty()) ++b;
    std::vector<Entry>& bin = bins_[b];
    std::int64_t least = bin.front().first;
    for (const Entry& e : bin) least = std::min(least, e.first);
    last_ = least;
    for (const Entry& e : bin) {
      if (e.first == least) {
        now_.push_back(e.second);
      } else {
        bins_[bin_of(e.first)].push_back(e);
      }
    }
    bin.clear();
    std::make_heap(now_.begin(), now_.end(), std::greater<>{});
  }

  std::array<std::vector<Entry>, 65> bins_;
  std::vector<std::uint32_t> now_;
  std::int64_t last_ = 0;
  std::size_t size_ = 0;
};

// The queue of a search on a graph whose edges weigh between `least` (at
// least 1) and a few thousand times that: entries (length, node) lie in
// bins at most `least` wide, and no entry made while a bin is taken out
// falls in it, since it is longer by at least `least`; so each bin is
// sorted once, when it comes up, and taken out in order: least length
// first, equal lengths by ascending node, as from the binary heap of the
// other searches. Where the weights spread little, the bins are a fraction
// of `least`, so that each holds few entries to sort.
class BinnedQueue {
 public:
  using Entry = std::pair<std::int64_t, std::uint32_t>;

  // Bins of `least` or a part of it, enough of them in a ring for lengths
  // up to `most` past the one being taken out.
  void reset(std::int64_t least, std::int64_t most) {
    const std::int64_t parts = std::clamp<std::int64_t>(kBinsAtMost / (most / least + 2), 1, kPartsAtMost);
    const std::int64_t width = std::max<std::int64_t>(least / parts, 1);
    const auto needed = static_cast<std::size_t>(most / width + 2);
    std::size_t count = 1;
    while (count < needed) count *= 2;
    if (bins_.size() < count) bins_.resize(count);
    for (std::vector<Entry>& bin : bins_) bin.clear();
    mask_ = count - 1;
    least_ = width;
    now_.clear();
    taken_ = 0;
    bin_ = 0;
    size_ = 0;
  }
  bool empty() const { return size_ == 0; }
  void push(std::int64_t length, std::uint32_t node) {
    ++size_;
    bins_[static_cast<std::size_t>(length / least_) & mask_].emplace_back(length, node);
  }
  Entry pop() {
    while (taken_ == now_.size()) {
      now_.clear();
      taken_ = 0;
      std::vector<Entry>& bin = bins_[bin_ & mask_];
      now_.swap(bin);
      ++bin_;
      std::sort(now_.begin(), now_.end());
    }
    --size_;
    return now_[taken_++];
  }

 private:
  // Bins are split into at most this many parts of the lightest weight,
  // and no more than about this many bins are made for that.
  static constexpr std::int64_t kPartsAtMost = 16;
  static constexpr std::int64_t kBinsAtMost = 1024;

  std::vector<std::vector<Entry>> bins_;
  std::vector<Entry> now_;
  std::size_t taken_ = 0;
  std::size_t bin_ = 0;  // the bin after the one being taken out
  std::size_t mask_ = 0;
  std::int64_t least_ = 1;
  std::size_t size_ = 0;
};

// Graphs whose heaviest edge weighs more than this many times the lightest
// are searched with the rising queue instead.
constexpr std::int64_t kMostBinSpread = 4096;

// A detector search's state, kept by each thread for its next search: per
// node its length and mask so far and whether it is reached and settled,
// the nodes it touched (so that only those are cleared after), the queues,
// and the detectors found worth pairing.
struct RowSearch {
  std::vector<PathEnd> best;
  std::vector<std::uint8_t> state;
  std::vector<std::uint32_t> touched;
  RisingQueue rising;
  BinnedQueue binned;
  std::vector<std::uint32_t> found;
  // One bit per node, clear between searches.
  std::vector<std::uint64_t> worth;
};

constexpr std::uint8_t kReached = 1, kDone = 2;

// The search of `detector_paths` from `source` on `g`'s lists: bounded at
// the largest length, edges into the boundary skipped, and once every
// detector without a way out is settled, a node reached no shorter than
// both ways out is not expanded. Leaves in `r.found` the detectors above
// `source` worth pairing with it, ascending, their paths in `r.best`.
template <bool kNarrow, class Queue>
void search_row(const SearchLists& g, std::uint32_t source, RowSearch& r, Queue& queue) {
  const std::size_t boundary = g.exit.size();
  const std::size_t nodes = boundary + 1;
  if (r.state.size() < nodes) {
    r.best.resize(nodes);
    r.state.resize(nodes, 0);
    r.worth.resize((nodes + 63) / 64, 0);
  }
  r.touched.clear();
  r.found.clear();
  const std::int64_t source_exit = g.exit[source];
  const bool prune = source_exit >= 0;
  std::size_t open_without_exit = prune ? g.without_exit : 0;
  // A node reached no shorter than both ways out, while every detector
  // without one is settled, would be settled but not expanded and is not
  // worth pairing: it need not wait in the queue at all (a later, shorter
  // path to it would be queued).
  const auto reach = [&](std::uint32_t y, std::int64_t length, std::uint64_t mask) __attribute__((always_inline)) {
    if ((r.state[y] & kReached) == 0) r.touched.push_back(y);
    r.state[y] |= kReached;
    r.best[y] = PathEnd{length, mask};
    if (length >= kMostWeight) return;
    if (prune && open_without_exit == 0 && g.exit[y] >= 0 && length >= add_lengths(source_exit, g.exit[y])) return;
    queue.push(length, y);
  };
  reach(source, 0, 0);
  while (!queue.empty()) {
    const auto [d, x] = queue.pop();
    if ((r.state[x] & kDone) != 0) continue;
    r.state[x] |= kDone;
    const std::int64_t exit = g.exit[x];
    if (prune && open_without_exit != 0) open_without_exit -= exit < 0;
    if (prune && open_without_exit == 0 && exit >= 0 && d >= add_lengths(source_exit, exit)) continue;
    const std::uint64_t o = r.best[x].observables;
    for (std::uint32_t e = g.first[x], end = g.first[x + 1]; e < end; ++e) {
      std::uint32_t y = 0;
      std::int64_t weight = 0;
      if constexpr (kNarrow) {
        y = g.narrow[e].to;
        weight = g.narrow[e].weight;
      } else {
        y = g.steps[e].to;
        weight = g.steps[e].weight;
      }
      if ((r.state[y] & kDone) != 0) continue;
      const std::int64_t nd = add_lengths(d, weight);
      if ((r.state[y] & kReached) == 0 || nd < r.best[y].distance) {
        reach(y, nd, o ^ (kNarrow ? g.narrow[e].observables : g.observables[e]));
      }
    }
  }
  // The detectors worth pairing are marked a bit each and read back word by
  // word, ascending, rather than sorted. Their room is taken first, so that
  // nothing fails once the marks are being set.
  r.found.reserve(r.touched.size());
  std::size_t low = nodes, high = 0;
  for (const std::uint32_t x : r.touched) {
    if (x > source) {
      const std::int64_t exit = g.exit[x];
      if (!(prune && exit >= 0 && r.best[x].distance >= add_lengths(source_exit, exit))) {
        r.worth[x / 64] |= std::uint64_t{1} << (x % 64);
        low = std::min<std::size_t>(low, x / 64);
        high = std::max<std::size_t>(high, x / 64);
      }
    }
    r.state[x] = 0;
  }
  for (std::size_t w = low; w <= high && low < nodes; ++w) {
    for (std::uint64_t bits = r.worth[w]; bits != 0; bits &= bits - 1) {
      r.found.push_back(static_cast<std::uint32_t>(w * 64 + static_cast<unsigned>(__builtin_ctzll(bits))));
    }
    r.worth[w] = 0;
  }
}

// The row search on the queue that suits the graph's weights.
void search_row(const SearchLists& g, std::uint32_t source, RowSearch& r) {
  if (g.least_weight >= 1 && g.most_weight / g.least_weight <= kMostBinSpread) {
    r.binned.reset(g.least_weight, g.most_weight);
    return g.narrow_steps ? search_row<true>(g, source, r, r.binned) : search_row<false>(g, source, r, r.binned);
  }
  r.rising.clear();
  return g.narrow_steps ? search_row<true>(g, source, r, r.rising) : search_row<false>(g, source, r, r.rising);
}

}  // namespace

SearchLists SearchLists::of(const MatchingGraph& graph) {
  SearchLists lists;
  const std::size_t detectors = graph.boundary;
  std::size_t ends = 0;
  for (std::size_t x = 0; x < detectors; ++x) {
    for (const Neighbour& e : graph.adjacency[x]) ends += e.to != detectors;
  }
  if (ends >= std::numeric_limits<std::uint32_t>::max()) internal_fault("a matching graph too large to search");
  lists.first.reserve(detectors + 1);
  lists.steps.reserve(ends);
  lists.observables.reserve(ends);
  for (std::size_t x = 0; x < detectors; ++x) {
    lists.first.push_back(static_cast<std::uint32_t>(lists.steps.size()));
    for (const Neighbour& e : graph.adjacency[x]) {
      if (e.to == detectors) continue;
      lists.steps.push_back({e.weight, e.to});
      lists.observables.push_back(e.observables);
      // Edges that no path may use are left out of the spread of weights.
      if (e.weight < kMostWeight) {
        lists.least_weight = std::min(lists.least_weight, e.weight);
        lists.most_weight = std::max(lists.most_weight, e.weight);
      }
    }
  }
  lists.first.push_back(static_cast<std::uint32_t>(lists.steps.size()));
  lists.narrow_steps = std::all_of(lists.steps.begin(), lists.steps.end(), [](const SearchLists::Step& step) {
    return step.weight >= 0 && step.weight <= std::int64_t{std::numeric_limits<std::uint32_t>::max()};
  });
  if (lists.narrow_steps) {
    lists.narrow.reserve(lists.steps.size());
    for (std::size_t e = 0; e < lists.steps.size(); ++e) {
      lists.narrow.push_back({static_cast<std::uint32_t>(lists.steps[e].weight), lists.steps[e].to, lists.observables[e]});
    }
    lists.steps = std::vector<SearchLists::Step>();
    lists.observables = std::vector<std::uint64_t>();
  }
  lists.exit.reserve(detectors);
  for (const std::optional<PathEnd>& exit : graph.boundary_paths) {
    lists.exit.push_back(exit ? exit->distance : -1);
    lists.without_exit += !exit.has_value();
    if (exit) lists.longest_exit = std::max(lists.longest_exit, exit->distance);
  }
  return lists;
}

std::uint64_t SearchLists::bytes_for(std::uint64_t detectors, std::uint64_t ends) {
  return (detectors + 1) * sizeof(std::uint32_t) + detectors * sizeof(std::int64_t) +
         ends * std::max(sizeof(SearchLists::Step) + sizeof(std::uint64_t), sizeof(SearchLists::NarrowStep));
}

bool SearchLists::near_alone() const { return without_exit == 0 && longest_exit <= kLongestNearExit; }

std::uint64_t SearchLists::bytes() const {
  return first.size() * sizeof(std::uint32_t) + exit.size() * sizeof(std::int64_t) +
         steps.size() * (sizeof(SearchLists::Step) + sizeof(std::uint64_t)) + narrow.size() * sizeof(NarrowStep);
}

namespace {

// A single pair search's state, kept by each thread for its next one.
struct PairSearch {
  std::vector<std::int64_t> length;
  std::vector<std::uint32_t> pred;
  std::vector<std::uint8_t> state;
  std::vector<std::uint32_t> touched;
  RisingQueue queue;
  std::vector<std::uint32_t> path;
};

}  // namespace

std::span<const std::uint32_t> MatchingGraph::pair_path(std::uint32_t source, Target target) const {
  if (source >= boundary || target.node >= boundary || source == target.node) {
    internal_fault("a pair path between nodes that are no two detectors");
  }
  if (boundary_paths.size() != boundary) internal_fault("a pair search before the boundary paths");
  thread_local PairSearch r;
  const std::size_t nodes = boundary + 1;
  if (r.state.size() < nodes) {
    r.length.resize(nodes);
    r.pred.resize(nodes);
    r.state.resize(nodes, 0);
  }
  r.touched.clear();
  r.queue.clear();
  r.path.clear();
  // `pair_paths` with this one target: bounded by its cut-off, edges into
  // the boundary skipped, ended when the target settles, and, when both
  // ends have a way out, a node reached no shorter than the source's way out
  // and its own is not expanded.
  const std::optional<PathEnd>& source_exit = boundary_paths[source];
  const bool prune = source_exit.has_value() && boundary_paths[target.node].has_value();
  const std::int64_t bound = target.cutoff;
  const auto reach = [&](std::uint32_t y, std::int64_t length, std::uint32_t from) {
    if ((r.state[y] & kReached) == 0) r.touched.push_back(y);
    r.state[y] |= kReached;
    r.length[y] = length;
    r.pred[y] = from;
    if (length < bound) r.queue.push(length, y);
  };
  reach(source, 0, kNoNode);
  bool found = false;
  while (!r.queue.empty()) {
    const auto [d, x] = r.queue.pop();
    if ((r.state[x] & kDone) != 0) continue;
    r.state[x] |= kDone;
    if (x == target.node) {
      found = true;
      break;
    }
    if (prune) {
      const std::optional<PathEnd>& exit = boundary_paths[x];
      if (exit && d >= add_lengths(source_exit->distance, exit->distance)) continue;
    }
    for (const Neighbour& e : adjacency[x]) {
      const std::uint32_t y = e.to;
      if (y == boundary || (r.state[y] & kDone) != 0) continue;
      const std::int64_t nd = add_lengths(d, e.weight);
      if ((r.state[y] & kReached) == 0 || nd < r.length[y]) reach(y, nd, x);
    }
  }
  // A target never settled keeps the path it was reached by, as the table
  // of `pair_paths` does.
  if (found || (r.state[target.node] & kReached) != 0) {
    for (std::uint32_t x = target.node; x != kNoNode; x = r.pred[x]) r.path.push_back(x);
  }
  for (const std::uint32_t x : r.touched) r.state[x] = 0;
  return r.path;
}

std::optional<PathEnd> MatchingGraph::pair_end(std::uint32_t source, Target target) const {
  const std::span<const std::uint32_t> path = pair_path(source, target);
  if (path.empty()) return std::nullopt;
  PathEnd end;
  for (std::size_t at = 0; at + 1 < path.size(); ++at) {
    const std::vector<Neighbour>& list = adjacency[path[at]];
    const auto edge = std::lower_bound(list.begin(), list.end(), path[at + 1],
                                       [](const Neighbour& n, std::uint32_t to) { return n.to < to; });
    if (edge == list.end() || edge->to != path[at + 1]) internal_fault("a pair path along an edge the graph lacks");
    end.distance = add_lengths(end.distance, edge->weight);
    end.observables ^= edge->observables;
  }
  return end;
}

PathCache& PathCache::operator=(const PathCache& other) {
  if (this != &other) {
    clear();
    limit_bytes = other.limit_bytes;
  }
  return *this;
}

PathCache::~PathCache() { clear(); }

void PathCache::FreeBlock::operator()(std::byte* block) const { std::free(block); }

namespace {

// Rows are packed into blocks of at least this many bytes, where the limit
// leaves room for one: a large page's, so that the rows a shot reads, all
// over the blocks, take few entries of the processor's page table cache.
constexpr std::size_t kRowBlock = std::size_t{1} << 21;

// A block of `size` bytes, zeroed: a whole number of large pages, on large
// pages where the system gives them when asked, or any smaller size.
std::byte* new_block(std::size_t size) {
  const bool large = size % kRowBlock == 0;
  void* block = large ? std::aligned_alloc(kRowBlock, size) : std::malloc(size);
  if (block == nullptr) throw std::bad_alloc();
#if defined(__linux__)
  if (large) madvise(block, size, MADV_HUGEPAGE);
#endif
  std::memset(block, 0, size);
  return static_cast<std::byte*>(block);
}

// Where each part of a row lies from its start, and its whole size: the row
// itself, the worth bits, the near bits (none of their own when every mark
// is near), the near lengths (4 or 8 bytes each) and masks (8 bytes each, a
// bit each, or none), each part starting on 8 bytes, the whole a multiple
// of a cache line.
struct RowLayout {
  std::size_t bits = 0;
  std::size_t near_bits = 0;
  std::size_t lengths = 0;
  std::size_t observables = 0;
  std::size_t size = 0;
  RowLayout(std::size_t words, std::size_t near_words, std::size_t near, bool short_lengths, RowMasks masks) {
    bits = (sizeof(KeptRow) + 7) / 8 * 8;
    near_bits = bits + words * sizeof(std::uint64_t);
    lengths = near_bits + near_words * sizeof(std::uint64_t);
    const std::size_t each = short_lengths ? sizeof(std::uint32_t) : sizeof(std::int64_t);
    observables = (lengths + near * each + 7) / 8 * 8;
    const std::size_t mask_bytes = masks == RowMasks::Each       ? near * sizeof(std::uint64_t)
                                   : masks == RowMasks::OneValue ? (near + 63) / 64 * sizeof(std::uint64_t)
                                                                 : 0;
    size = (observables + mask_bytes + 63) / 64 * 64;
  }
};

// How the masks of the paths to `near` (in `best`) are best kept, and the
// one value besides 0 when there is one.
std::pair<RowMasks, std::uint64_t> masks_of(std::span<const std::uint32_t> near, std::span<const PathEnd> best) {
  std::uint64_t only = 0;
  for (const std::uint32_t x : near) {
    const std::uint64_t mask = best[x].observables;
    if (mask == 0 || mask == only) continue;
    if (only != 0) return {RowMasks::Each, 0};
    only = mask;
  }
  return {only == 0 ? RowMasks::None : RowMasks::OneValue, only};
}

// Of the detectors worth pairing (`worth`, ascending, their paths in
// `best`), the near ones into `near`, ascending: on a graph whose every
// detector leaves (`near_alone`), the kNearMarks first by length and then
// by number when there are more, else all of them. The reach: the length
// of the last near one when some are not, which no other mark's path falls
// short of; else the longest length.
std::int64_t near_marks(std::span<const std::uint32_t> worth, std::span<const PathEnd> best, bool near_alone,
                        std::vector<std::uint32_t>& near) {
  near.assign(worth.begin(), worth.end());
  if (!near_alone || near.size() <= PathCache::kNearMarks) return kMostWeight;
  const auto shorter = [&](std::uint32_t a, std::uint32_t b) {
    return best[a].distance != best[b].distance ? best[a].distance < best[b].distance : a < b;
  };
  const auto last = near.begin() + static_cast<std::ptrdiff_t>(PathCache::kNearMarks - 1);
  std::nth_element(near.begin(), last, near.end(), shorter);
  const std::int64_t reach = best[*last].distance;
  near.resize(PathCache::kNearMarks);
  std::sort(near.begin(), near.end());
  return reach;
}

// What a row made from a search holds, before it is laid out.
struct RowPlan {
  std::size_t first = 0;
  std::size_t words = 0;
  std::size_t near_first = 0;
  std::size_t near_words = 0;  // 0: the near marks are read from the marks' words
  std::int64_t reach = kMostWeight;
  bool short_lengths = true;
  RowMasks masks = RowMasks::None;
  std::uint64_t only_mask = 0;
};

RowPlan plan_row(std::span<const std::uint32_t> worth, std::span<const std::uint32_t> near, std::int64_t reach,
                 std::span<const PathEnd> best) {
  RowPlan plan;
  plan.reach = reach;
  plan.first = worth.empty() ? 0 : worth.front() / 64;
  plan.words = worth.empty() ? 0 : worth.back() / 64 + 1 - plan.first;
  if (reach != kMostWeight && !near.empty()) {
    plan.near_first = near.front() / 64;
    plan.near_words = near.back() / 64 + 1 - plan.near_first;
  } else {
    plan.near_first = plan.first;
  }
  plan.short_lengths = std::all_of(near.begin(), near.end(), [&](std::uint32_t x) {
    return best[x].distance <= std::int64_t{std::numeric_limits<std::uint32_t>::max()};
  });
  std::tie(plan.masks, plan.only_mask) = masks_of(near, best);
  return plan;
}

RowLayout layout_of(const RowPlan& plan, std::size_t near) {
  return RowLayout(plan.words, plan.near_words, near, plan.short_lengths, plan.masks);
}

// Writes the row into `at`, zeroed room of its layout's size.
const KeptRow* write_row(std::byte* at, const RowPlan& plan, std::span<const std::uint32_t> worth,
                         std::span<const std::uint32_t> near, std::span<const PathEnd> best) {
  const RowLayout layout = layout_of(plan, near.size());
  const bool own_near_words = plan.near_words != 0;
  auto* bits = reinterpret_cast<std::uint64_t*>(at + layout.bits);
  auto* near_bits = own_near_words ? reinterpret_cast<std::uint64_t*>(at + layout.near_bits) : bits;
  auto* short_at = plan.short_lengths ? reinterpret_cast<std::uint32_t*>(at + layout.lengths) : nullptr;
  auto* long_at = plan.short_lengths ? nullptr : reinterpret_cast<std::int64_t*>(at + layout.lengths);
  auto* observables = reinterpret_cast<std::uint64_t*>(at + layout.observables);
  for (const std::uint32_t x : worth) bits[x / 64 - plan.first] |= std::uint64_t{1} << (x % 64);
  for (std::size_t rank = 0; rank < near.size(); ++rank) {
    const std::uint32_t x = near[rank];
    if (own_near_words) near_bits[x / 64 - plan.near_first] |= std::uint64_t{1} << (x % 64);
    if (plan.short_lengths) {
      short_at[rank] = static_cast<std::uint32_t>(best[x].distance);
    } else {
      long_at[rank] = best[x].distance;
    }
    const std::uint64_t mask = best[x].observables;
    if (plan.masks == RowMasks::Each) {
      observables[rank] = mask;
    } else if (plan.masks == RowMasks::OneValue && mask != 0) {
      observables[rank / 64] |= std::uint64_t{1} << (rank % 64);
    }
  }
  return new (at) KeptRow{.first_word = plan.first,
                          .worth_pairing = {bits, plan.words},
                          .worth_count = worth.size(),
                          .near_first_word = plan.near_first,
                          .near_pairing = {near_bits, own_near_words ? plan.near_words : plan.words},
                          .near_count = near.size(),
                          .near_reach = plan.reach,
                          .short_lengths = short_at,
                          .long_lengths = long_at,
                          .masks = plan.masks,
                          .mask_words = plan.masks == RowMasks::None ? nullptr : observables,
                          .only_mask = plan.only_mask};
}

// A row's search and its near marks, in the thread's own room.
struct RowWork {
  RowSearch search;
  std::vector<std::uint32_t> near;
};

// Searches `source`'s row on `lists` into `work`: its plan.
RowPlan search_and_plan(const SearchLists& lists, std::uint32_t source, RowWork& work) {
  search_row(lists, source, work.search);
  const std::int64_t reach = near_marks(work.search.found, work.search.best, lists.near_alone(), work.near);
  return plan_row(work.search.found, work.near, reach, work.search.best);
}

}  // namespace

std::size_t PathCache::row_bytes(std::size_t words, std::size_t near_words, std::size_t near, bool short_lengths,
                                 RowMasks masks) {
  return RowLayout(words, near_words, near, short_lengths, masks).size;
}

std::size_t PathCache::table_bytes(std::size_t nodes) {
  // At most every node worth pairing and near, at the longest lengths, each
  // with its own mask.
  return row_bytes((nodes + 63) / 64, 0, nodes, false, RowMasks::Each);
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
  block_bytes_ = 0;
  block_used_ = 0;
  block_size_ = 0;
  slot_count_ = 0;
  rows_ = 0;
  full_.store(false, std::memory_order_relaxed);
  lists_ = SearchLists();
}

std::size_t PathCache::held_bytes() const {
  const std::lock_guard<std::mutex> hold(lock_);
  if (slots_.load(std::memory_order_relaxed) == nullptr) return 0;
  return block_bytes_ + lists_.bytes() +
         slot_count_ * sizeof(std::atomic<const KeptRow*>);
}

std::size_t PathCache::rows() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return rows_;
}

std::byte* PathCache::packed_room(std::size_t bytes) const {
  if (blocks_.empty() || block_size_ - block_used_ < bytes) {
    // A new block, as large as the limit leaves room for up to the usual
    // size, never smaller than the row.
    if (block_bytes_ > limit_bytes || limit_bytes - block_bytes_ < bytes) return nullptr;
    const std::size_t left = limit_bytes - block_bytes_;
    std::size_t size = std::max(bytes, std::min(kRowBlock, left));
    // Whole large pages where the limit leaves room for them, so that the
    // bytes held are what the system gives.
    const std::size_t pages = (size + kRowBlock - 1) / kRowBlock * kRowBlock;
    if (size >= kRowBlock && pages <= left) size = pages;
    blocks_.emplace_back(new_block(size));
    block_bytes_ += size;
    block_size_ = size;
    block_used_ = 0;
  }
  std::byte* at = blocks_.back().get() + block_used_;
  block_used_ += bytes;
  return at;
}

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

const KeptRow* PathCache::row_for(const MatchingGraph& graph, std::uint32_t source, ShotRows& room) const {
  if (const KeptRow* kept = find(graph, source)) return kept;
  // With a limit, the lists are made with the first row asked for, kept or not.
  if (limit_bytes == 0 || slots_.load(std::memory_order_acquire) == nullptr || !lists_.near_alone()) return nullptr;
  thread_local RowWork work;
  const RowPlan plan = search_and_plan(lists_, source, work);
  const std::size_t words = layout_of(plan, work.near.size()).size / sizeof(std::uint64_t);
  std::unique_ptr<std::uint64_t[]>& at = room.rows.emplace_back(std::make_unique<std::uint64_t[]>(words));
  return write_row(reinterpret_cast<std::byte*>(at.get()), plan, work.search.found, work.near, work.search.best);
}

std::size_t PathCache::shot_row_bytes(std::size_t nodes) {
  const std::size_t words = (nodes + 63) / 64;
  return row_bytes(words, words, kNearMarks, false, RowMasks::Each) + sizeof(std::unique_ptr<std::uint64_t[]>);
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
  if (limit_bytes == 0 || full()) return nullptr;
  bool claimed = false;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (slots == nullptr) slots = slots_.load(std::memory_order_acquire);
    if (slots == nullptr) {
      slot_count_ = graph.boundary;
      slots = new std::atomic<const KeptRow*>[slot_count_];
      for (std::size_t i = 0; i < slot_count_; ++i) slots[i].store(nullptr, std::memory_order_relaxed);
      lists_ = SearchLists::of(graph);
      slots_.store(slots, std::memory_order_release);
    }
    const KeptRow* kept = slots[source].load(std::memory_order_acquire);
    if (kept != nullptr && kept != being_made()) return kept;
    if (kept == nullptr) {
      slots[source].store(being_made(), std::memory_order_release);
      claimed = true;
    }
  }
  // Another thread took the row between the look-up and the lock.
  if (!claimed) return made_by_other(slots[source]);
  const KeptRow* made = nullptr;
  try {
    // The search runs in the thread's own room; only what it finds worth
    // pairing is copied into the rows, if it fits.
    thread_local RowWork work;
    const RowPlan plan = search_and_plan(lists_, source, work);
    const RowLayout layout = layout_of(plan, work.near.size());
    std::byte* at = nullptr;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      at = packed_room(layout.size);
      if (at == nullptr) {
        full_.store(true, std::memory_order_relaxed);
      } else {
        ++rows_;
      }
    }
    // The block comes zeroed, so only the set bits are written.
    if (at != nullptr) made = write_row(at, plan, work.search.found, work.near, work.search.best);
  } catch (...) {
    // The slot goes back and the waiting threads try for themselves.
    slots[source].store(nullptr, std::memory_order_release);
    slots[source].notify_all();
    throw;
  }
  slots[source].store(made, std::memory_order_release);
  slots[source].notify_all();
  return made;
}

}  // namespace kiv_zuverur::zuverur_match
