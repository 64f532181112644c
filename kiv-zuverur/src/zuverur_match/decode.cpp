#include "zuverur_match/decode.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <optional>

#include "numeric/bit_words.hpp"
#include "zuverur_match/cheapest_pairing.hpp"
#include "zuverur_match/zuverur_match.hpp"

namespace kiv_zuverur::zuverur_match {

namespace {

// The blossom method adds and doubles weights; lengths at or above this
// (only paths through a probability-0 edge reach it) are all priced alike so
// that its sums stay inside 64 bits.
constexpr std::int64_t kLongestPriced = std::int64_t{1} << 60;
// Rows keep near marks alone only where every pair saves what the pairing
// can price.
static_assert(2 * kLongestNearExit <= kLongestPriced);

// What a listed matching edge stands for: fired detectors i and j joined by
// a path, or fired detector i sent to the boundary (an edge to its boundary
// copy). The edges between boundary copies, which stand for nothing, are the
// matcher's clique and not listed.
struct Offer {
  enum class Kind : std::uint8_t { Pair, Boundary };
  Kind kind = Kind::Pair;
  std::uint32_t i = 0;
  std::uint32_t j = 0;
  // The path's mask, read only when the edge is chosen; it stays put for
  // the shot (in a kept or this shot's search, or the graph's ways out).
  const std::uint64_t* observables = nullptr;
};

// Appends the graph edges of the path that `pred` leads back from `from` to
// `to`.
void walk(std::vector<GraphEdge>& walked, std::span<const std::uint32_t> pred, std::uint32_t from,
          std::uint32_t to) {
  for (std::uint32_t x = from; x != to;) {
    const std::uint32_t y = pred[x];
    if (y == kNoNode) internal_fault("a chosen path has no way back to its start");
    walked.push_back({std::min(x, y), std::max(x, y)});
    x = y;
  }
}

// The edges that occur an odd number of times, ascending: a stretch two
// chosen paths share cancels out. Sorts `walked`.
std::vector<GraphEdge> odd_edges(std::vector<GraphEdge>& walked) {
  std::sort(walked.begin(), walked.end());
  std::vector<GraphEdge> odd;
  for (std::size_t a = 0; a < walked.size();) {
    std::size_t b = a;
    while (b < walked.size() && walked[b] == walked[a]) ++b;
    if ((b - a) % 2 == 1) odd.push_back(walked[a]);
    a = b;
  }
  return odd;
}

// The matching of one or two fired detectors not all of which can leave,
// worked out without the blossom matcher (when all can, the pairing covers
// them without it, as most shots at low noise are covered): per
// offered edge whether it is chosen, none chosen when the detectors cannot be
// covered. None when two covers cost the same, so that the matcher settles
// the tie as it always has. `edges` hold the lengths, not yet turned into
// matching weights.
std::optional<std::vector<bool>> few_events_cover(std::size_t k, std::span<const Edge> edges,
                                                  std::span<const Offer> offers) {
  if (k > 2) return std::nullopt;
  std::vector<bool> chosen(edges.size(), false);
  if (k == 1) {
    // The only edge there can be is the way out.
    if (!edges.empty()) chosen[0] = true;
    return chosen;
  }
  // Two detectors are paired with each other (their boundary copies too),
  // or both sent to the boundary.
  std::optional<std::size_t> pair, exit_of[2];
  for (std::size_t e = 0; e < edges.size(); ++e) {
    if (offers[e].kind == Offer::Kind::Pair) {
      pair = e;
    } else {
      exit_of[offers[e].i] = e;
    }
  }
  const bool paired = pair.has_value(), both_leave = exit_of[0] && exit_of[1];
  bool take_pair = paired;
  if (paired && both_leave) {
    const std::int64_t joined = edges[*pair].weight;
    const std::int64_t leaving = edges[*exit_of[0]].weight + edges[*exit_of[1]].weight;
    if (joined == leaving) return std::nullopt;
    take_pair = joined < leaving;
  }
  if (take_pair) {
    chosen[*pair] = true;
  } else if (both_leave) {
    chosen[*exit_of[0]] = chosen[*exit_of[1]] = true;
  }
  return chosen;
}

// Empties `list` with room for exactly `size` entries, its room given back
// first when it holds less, so that a shot holds no more than the room it
// was priced at. The room is not written until entries are: a shot of many
// fired detectors offers far fewer pairs than it has room for.
template <class T>
void room_for_exactly(std::vector<T>& list, std::size_t size) {
  list.clear();
  if (list.capacity() >= size) return;
  list = std::vector<T>();
  list.reserve(size);
}

// A thread keeps the lists of a shot of at most this many offers for the
// next shot, and gives back larger ones once the shot is over. A shot that
// could offer fewer pairs than the room kept gives that room back first,
// so that no shot holds more than it is priced at.
constexpr std::size_t kKeptOffers = std::size_t{1} << 18;
// The room of this many offers is kept whatever the shot: small shots of
// varying sizes keep theirs.
constexpr std::size_t kSmallOffers = 4096;

// A shot's offered pairs, detector by detector, as the pairing or the
// matcher takes them: for the pairing, the pair's saving over its two ways
// out as the edge's weight; for the matcher, its path's length. Beside
// each, where its path's mask lies. The room grows with the pairs a shot
// offers, by half again when it runs short: a shot of many fired detectors
// offers far fewer pairs than the k·(k−1)/2 it is priced at.
struct PairList {
  std::vector<Edge> pairs;
  std::vector<const std::uint64_t*> masks;
  std::size_t size = 0;

  // Room for `more` pairs beyond those listed, at most `most` in all.
  void room_for_more(std::size_t more, std::size_t most) {
    if (pairs.size() - size >= more) return;
    const std::size_t grown = std::min(std::max(size + more, pairs.size() + pairs.size() / 2), std::max(most, size + more));
    pairs.resize(grown);
    masks.resize(grown);
  }
  std::size_t room() const { return pairs.size(); }
  std::span<Edge> listed() { return {pairs.data(), size}; }
};

// A fired detector that a kept row marks: its place in the shot's list and
// the rank of its mark in the row, where its path's length and mask lie.
struct Marked {
  std::uint32_t place;
  std::uint32_t rank;
};

// The marks gathered from one row, in room that is taken without being
// written and kept for the next row.
struct MarkedList {
  std::unique_ptr<Marked[]> at;
  std::size_t room = 0;
  std::size_t size = 0;

  Marked* room_for(std::size_t count) {
    if (room < count) {
      at = std::make_unique_for_overwrite<Marked[]>(count);
      room = count;
    }
    return at.get();
  }
  std::span<const Marked> listed() const { return {at.get(), size}; }
};

// The lists one shot's decoding fills.
struct Scratch {
  std::vector<Edge> edges;
  std::vector<Offer> offers;
  std::vector<std::pair<std::size_t, std::size_t>> copies_first;
  std::vector<const KeptRow*> from;
  // The masks of the pairs that rows searched for this shot offer (a deque,
  // so that the offers' pointers into it stay put as it grows), and per row
  // the predecessors its paths are walked back along.
  std::deque<std::uint64_t> searched_masks;
  std::vector<std::span<const std::uint32_t>> preds;
  std::vector<bool> chosen;
  std::vector<GraphEdge> walked;
  std::vector<std::int64_t> exit_length;
  // One bit per detector, set for this shot's fired ones, and each fired
  // detector's place in the shot's list: a kept row's marked pairs are then
  // found a word at a time.
  std::vector<std::uint64_t> fired_bits;
  std::vector<std::uint32_t> place;
  // The offered pairs, row by row, with where each one's mask lies; whether
  // a joined pair covers a detector (a byte each: read per detector of every
  // shot).
  PairList offered;
  // The marks of the kept row being listed and of the one gathered after it.
  std::array<MarkedList, 2> marked;
  std::vector<std::uint8_t> covered;
  // A zero per fired detector: what a pair listed by its length adds.
  std::vector<std::int64_t> no_exits;
  // Per fired detector, the length of its shortest pair or way out; and the
  // pairs the pairing reads first.
  std::vector<std::int64_t> nearest;
  std::vector<std::uint32_t> near_pairs;
  // The pairs of kept rows' marks beyond their near ones that a matching's
  // duals left uncovered, with their masks.
  std::vector<Edge> far_pairs;
  std::vector<std::uint64_t> far_masks;
  std::vector<std::int64_t> twice_r;
  // The rows this shot made where they are not kept.
  PathCache::ShotRows shot_rows;

  // Empties the lists for a shot of k fired detectors on a graph of
  // `detectors`, giving back first the room it could not use.
  void clear_for(std::size_t k, std::size_t detectors) {
    if (offered.room() > std::max(k * (k - 1) / 2, kSmallOffers)) {
      offered = PairList();
      near_pairs = std::vector<std::uint32_t>();
    }
    if (edges.capacity() > std::max(k * (k + 1) / 2, kSmallOffers)) {
      edges = std::vector<Edge>();
      offers = std::vector<Offer>();
    }
    if (place.size() > detectors) {
      place = std::vector<std::uint32_t>();
      fired_bits = std::vector<std::uint64_t>();
    }
    for (MarkedList& m : marked) {
      if (m.room > detectors) m = MarkedList();
    }
    offered.size = 0;
    copies_first.clear();
    from.clear();
    searched_masks.clear();
    preds.clear();
    chosen.clear();
    walked.clear();
    near_pairs.clear();
    far_pairs.clear();
    far_masks.clear();
    shot_rows.rows.clear();
  }
  // A shot of very many fired detectors gives its room back, so that a
  // thread does not keep it once its shots are decoded.
  void release_if_large() {
    if (edges.capacity() > kKeptOffers || offered.room() > kKeptOffers) *this = Scratch();
  }
};

// Sets the fired detectors' bits for the length of a shot and clears them
// after, however the shot ends.
class FiredBits {
 public:
  FiredBits(Scratch& scratch, std::span<const std::uint32_t> fired, std::size_t detectors)
      : bits_(scratch.fired_bits), fired_(fired) {
    if (bits_.size() < (detectors + 63) / 64) bits_.resize((detectors + 63) / 64, 0);
    if (scratch.place.size() < detectors) scratch.place.resize(detectors);
    for (std::size_t i = 0; i < fired.size(); ++i) {
      bits_[fired[i] / 64] |= std::uint64_t{1} << (fired[i] % 64);
      scratch.place[fired[i]] = static_cast<std::uint32_t>(i);
    }
  }
  FiredBits(const FiredBits&) = delete;
  FiredBits& operator=(const FiredBits&) = delete;
  ~FiredBits() {
    for (const std::uint32_t f : fired_) bits_[f / 64] = 0;
  }

 private:
  std::vector<std::uint64_t>& bits_;
  std::span<const std::uint32_t> fired_;
};

// Appends to `out` every fired detector numbered above the source of `row`
// (a kept row) that the row keeps near, ascending, and fetches the length
// of each one's path, to be read once the next row is gathered.
// `count_ones` counts a word's set bits.
template <class Count>
__attribute__((always_inline)) inline void gather_marks(const KeptRow& row, const Scratch& scratch, Count count_ones,
                                                        MarkedList& out) {
  const std::uint64_t* const worth = row.near_pairing.data();
  const std::size_t first = row.near_first_word;
  const std::uint64_t* const fired = scratch.fired_bits.data() + first;
  const std::size_t words = row.near_pairing.size();
  Marked* const at = out.room_for(row.near_count);
  std::size_t count = 0;
  // A row marks only detectors above its source, and keeps the words from
  // its first mark to its last: the place of a marked path is the count of
  // the marks before it.
  std::uint32_t before = 0;
  for (std::size_t word = 0; word < words; ++word) {
    const std::uint64_t marks = worth[word];
    for (std::uint64_t bits = marks & fired[word]; bits != 0; bits &= bits - 1) {
      const auto bit = static_cast<unsigned>(__builtin_ctzll(bits));
      const auto rank = static_cast<std::uint32_t>(before + count_ones(marks & ((std::uint64_t{1} << bit) - 1)));
      __builtin_prefetch(row.length_at(rank));
      at[count++] = {scratch.place[(first + word) * 64 + bit], rank};
    }
    before += static_cast<std::uint32_t>(count_ones(marks));
  }
  out.size = count;
}

// A shot's list of offered pairs while its rows are listed: the count stays
// a local, so that it is not read back from the list for every pair. Row
// i's pair with j weighs `base` + `far[j]` + `sign` · its length: for the
// pairing, exit(i) + exit(j) − length, what joining them saves; for the
// matcher, the length itself.
// Each pair's length also lowers what its two ends have nearest.
struct Listing {
  Edge* pairs;
  const std::uint64_t** masks;
  std::size_t count;
  std::int64_t base;
  const std::int64_t* far;
  std::int64_t sign;
  std::int64_t* nearest;

  __attribute__((always_inline)) void add(std::uint32_t u, std::uint32_t v, std::int64_t length,
                                          const std::uint64_t& mask) {
    pairs[count] = Edge{u, v, base + far[v] + sign * length};
    masks[count] = &mask;
    ++count;
    nearest[u] = std::min(nearest[u], length);
    nearest[v] = std::min(nearest[v], length);
  }
};

// How much longer than what either end has nearest a pair may be and still
// be read first: a cover's pairs are nearly always among the few nearest of
// one of their ends, and the matching checks the rest (see
// `cheapest_pairing`).
constexpr std::int64_t kNearFactor = 3;

// The numbers of the pairs (listed as savings over the ways out of their
// ends) the pairing reads first: those no longer than kNearFactor times
// the longer of their two ends' nearest.
std::span<const std::uint32_t> likely_pairs(std::span<const Edge> pairs, std::span<const std::int64_t> exits,
                                            std::span<const std::int64_t> nearest, std::vector<std::uint32_t>& out) {
  out.clear();
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    const Edge& pair = pairs[p];
    const std::int64_t length = exits[pair.u] + exits[pair.v] - pair.weight;
    if (length <= kNearFactor * std::max(nearest[pair.u], nearest[pair.v])) {
      out.push_back(static_cast<std::uint32_t>(p));
    }
  }
  return out;
}

// Counting a row's marks is most of its walk: where the processor has a
// counting instruction, the rows are gathered with it.
#if defined(__x86_64__)
__attribute__((target("popcnt"))) void gather_marks_by_instruction(const KeptRow& row, const Scratch& scratch,
                                                                    MarkedList& out) {
  gather_marks(row, scratch, [](std::uint64_t x) { return static_cast<unsigned>(__builtin_popcountll(x)); }, out);
}
#endif

void gather_marks_portably(const KeptRow& row, const Scratch& scratch, MarkedList& out) {
  gather_marks(row, scratch, bit_words::count_ones, out);
}

using GatherMarks = void (*)(const KeptRow&, const Scratch&, MarkedList&);

GatherMarks marks_gatherer() {
#if defined(__x86_64__)
  static const GatherMarks gatherer =
      __builtin_cpu_supports("popcnt") ? gather_marks_by_instruction : gather_marks_portably;
  return gatherer;
#else
  return gather_marks_portably;
#endif
}

// The pairs a shot's kept rows mark beyond their near ones, for the pairing
// to ask for where its duals may leave one uncovered. A pair of fired
// detectors i and j, with ways out e(i) and e(j) and duals y(i) and y(j),
// is covered when y(i) + y(j) is at least what joining them saves,
// e(i) + e(j) − length; so with r = e − y for each, it is covered when its
// path is at least r(i) + r(j) long. A far mark's path is no shorter than
// its row's near reach, so no far pair of row i is left uncovered while
// r(i) and the largest r of the shot (or 0, when every r is below it) come
// to no more than that reach; the other rows' far marks of fired detectors
// are searched for one by one where their two r may come to more.
class FarPairs final : public EdgesElsewhere {
 public:
  FarPairs(const MatchingGraph& graph, std::span<const std::uint32_t> fired, std::span<const KeptRow* const> from,
           std::span<const std::int64_t> exits, Scratch& scratch)
      : graph_(graph), fired_(fired), from_(from), exits_(exits), scratch_(scratch) {}

  void uncovered(const RunDuals& duals, std::vector<Edge>& more) override {
    const std::size_t k = fired_.size();
    // Twice each r, to stay in whole numbers with the doubled duals.
    std::vector<std::int64_t>& twice_r = scratch_.twice_r;
    twice_r.resize(k);
    std::int64_t most = 0;
    for (std::size_t i = 0; i < k; ++i) {
      twice_r[i] = 2 * exits_[i] - duals.doubled(i);
      most = std::max(most, twice_r[i]);
    }
    const std::vector<std::uint64_t>& fired_bits = scratch_.fired_bits;
    for (std::size_t i = 0; i + 1 < k; ++i) {
      const KeptRow* const row = from_[i];
      if (row == nullptr || row->all_near() || twice_r[i] + most <= 2 * row->near_reach) continue;
      const std::size_t first = row->first_word;
      for (std::size_t word = 0; word < row->worth_pairing.size(); ++word) {
        for (std::uint64_t bits = row->worth_pairing[word] & fired_bits[first + word]; bits != 0; bits &= bits - 1) {
          const std::size_t x = (first + word) * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
          const std::uint32_t j = scratch_.place[x];
          if (row->near(x) || twice_r[i] + twice_r[j] <= 2 * row->near_reach || listed(i, j)) continue;
          const std::int64_t both = add_lengths(exits_[i], exits_[j]);
          const std::optional<PathEnd> path = graph_.pair_end(fired_[i], Target{fired_[j], both});
          if (!path || path->distance >= both) internal_fault("a marked pair without a path shorter than its ways out");
          const Edge pair{i, j, both - path->distance};
          if (duals.covers(pair.u, pair.v, pair.weight)) continue;
          more.push_back(pair);
          scratch_.far_pairs.push_back(pair);
          scratch_.far_masks.push_back(path->observables);
        }
      }
    }
  }

 private:
  // Whether the far pair (i, j) was given already.
  bool listed(std::size_t i, std::size_t j) const {
    return std::any_of(scratch_.far_pairs.begin(), scratch_.far_pairs.end(),
                       [&](const Edge& e) { return e.u == i && e.v == j; });
  }

  const MatchingGraph& graph_;
  std::span<const std::uint32_t> fired_;
  std::span<const KeptRow* const> from_;
  std::span<const std::int64_t> exits_;
  Scratch& scratch_;
};

// The correction of one shot in `scratch`'s lists, its edges walked only
// when `with_edges`.
MatchResult<Decoded> decode_shot(const MatchingGraph& graph, std::span<const std::uint32_t> fired,
                                 const std::atomic<bool>* stop, bool with_edges, Scratch& scratch) {
  const std::size_t k = fired.size();
  const auto& exits = graph.boundary_paths;
  const auto vertex = [](std::size_t v) { return static_cast<std::uint32_t>(v); };

  scratch.clear_for(k, graph.boundary);
  // Each fired detector's way out, its length or -1 for none.
  std::vector<std::int64_t>& exit_length = scratch.exit_length;
  exit_length.resize(k);
  std::int64_t longest_exit = -1;
  for (std::size_t i = 0; i < k; ++i) {
    exit_length[i] = exits[fired[i]] ? exits[fired[i]]->distance : -1;
    longest_exit = std::max(longest_exit, exit_length[i]);
  }
  // When every fired detector can leave (at a length the pairing can
  // price), the pairs go to the pairing as they are listed; otherwise they
  // become the matcher's edges beside the ways out.
  const bool all_leave =
      std::all_of(exit_length.begin(), exit_length.end(), [](std::int64_t e) { return e >= 0 && e < kLongestPriced; });
  // A pair offered is shorter than its two ways out together, so when no
  // way out reaches half the priced range, neither does any pair, and the
  // pairs are listed with what joining them saves; otherwise with their
  // lengths, and the pairing takes them only when every one is priced.
  const bool list_savings = all_leave && longest_exit <= kLongestPriced / 2;
  std::vector<std::int64_t>& none = scratch.no_exits;
  none.assign(k, 0);
  // The pairs listed, in room that grows as rows list them: at most every
  // pair, the k·(k−1)/2 offers a shot is priced at.
  PairList& offered = scratch.offered;
  offered.size = 0;
  // Per fired detector but the last: the search from it kept by the graph,
  // if any. The predecessors of a row searched here instead are all that is
  // kept of its table, and only when the paths are walked; a kept row's
  // chosen paths are searched for again when they are walked.
  std::vector<const KeptRow*>& from = scratch.from;
  from.assign(k, nullptr);
  std::vector<std::vector<std::uint32_t>> searched_pred;
  std::vector<std::span<const std::uint32_t>>& preds = scratch.preds;
  if (with_edges) preds.assign(k, {});
  const FiredBits marked_fired(scratch, fired, graph.boundary);
  // Row r's kept search is looked up three rows ahead and its marks fetched
  // two ahead, so that each is on its way from memory while earlier rows
  // are read.
  const std::size_t rows = k - 1;
  const auto look_up = [&](std::size_t r) {
    if (r >= rows) return;
    from[r] = graph.kept_paths.row_for(graph, fired[r], scratch.shot_rows);
    if (from[r] != nullptr) __builtin_prefetch(from[r]);
  };
  const auto fetch_marks = [&](std::size_t r) {
    if (r >= rows || from[r] == nullptr || from[r]->near_pairing.empty()) return;
    const std::span<const std::uint64_t> marks = from[r]->near_pairing;
    __builtin_prefetch(marks.data());
    if (marks.size() > 8) __builtin_prefetch(marks.data() + 8);
  };
  look_up(0);
  look_up(1);
  fetch_marks(0);
  look_up(2);
  fetch_marks(1);
  // Both detectors' boundary exits together, when both have one.
  const auto both_exits = [&](std::size_t i, std::size_t j) {
    return exit_length[i] >= 0 && exit_length[j] >= 0 ? std::optional(add_lengths(exit_length[i], exit_length[j]))
                                                       : std::nullopt;
  };
  // Row i's pairs, listed with what joining them saves or with their
  // lengths.
  std::vector<std::int64_t>& nearest = scratch.nearest;
  nearest.resize(k);
  for (std::size_t i = 0; i < k; ++i) nearest[i] = exit_length[i] >= 0 ? exit_length[i] : kMostWeight;
  const auto listing_of = [&](std::size_t i, std::size_t more) {
    offered.room_for_more(more, k * (k - 1) / 2);
    return Listing{.pairs = offered.pairs.data(),
                   .masks = offered.masks.data(),
                   .count = offered.size,
                   .base = list_savings ? exit_length[i] : 0,
                   .far = list_savings ? exit_length.data() : none.data(),
                   .sign = list_savings ? -1 : 1,
                   .nearest = nearest.data()};
  };
  // A kept row's marks are gathered, their lengths fetched, and the row is
  // listed once the next row's marks are gathered in turn.
  const GatherMarks gather = marks_gatherer();
  std::size_t pending = k;
  const auto list_pending = [&] {
    if (pending == k) return;
    const KeptRow& row = *from[pending];
    const std::span<const Marked> marked = scratch.marked[pending % 2].listed();
    Listing listing = listing_of(pending, marked.size());
    if (row.short_lengths != nullptr) {
      for (const Marked& m : marked) {
        listing.add(vertex(pending), m.place, row.short_lengths[m.rank], row.observables(m.rank));
      }
    } else {
      for (const Marked& m : marked) {
        listing.add(vertex(pending), m.place, row.long_lengths[m.rank], row.observables(m.rank));
      }
    }
    offered.size = listing.count;
    pending = k;
  };
  for (std::size_t i = 0; i + 1 < k; ++i) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return MatchError::stopped();
    const KeptRow* const kept = from[i];
    look_up(i + 3);
    fetch_marks(i + 2);
    if (kept != nullptr) {
      // A kept row names the pairs worth offering, with their paths, so
      // that the full row is not read.
      gather(*kept, scratch, scratch.marked[i % 2]);
      list_pending();
      pending = i;
      continue;
    }
    list_pending();
    Listing listing = listing_of(i, k - 1 - i);
    std::vector<Target> targets;
    targets.reserve(k - i - 1);
    for (std::size_t j = i + 1; j < k; ++j) targets.push_back({fired[j], both_exits(i, j).value_or(kMostWeight)});
    PathTable searched = graph.pair_paths(fired[i], targets);
    for (std::size_t j = i + 1; j < k; ++j) {
      const std::optional<PathEnd>& path = searched.paths[fired[j]];
      if (!path) continue;
      const auto exits_cost = both_exits(i, j);
      if (exits_cost && path->distance >= *exits_cost) continue;
      scratch.searched_masks.push_back(path->observables);
      listing.add(vertex(i), vertex(j), path->distance, scratch.searched_masks.back());
    }
    offered.size = listing.count;
    // The rest of the table goes now: a shot of many fired detectors would
    // otherwise hold a table of every node for each of them.
    if (with_edges) preds[i] = searched_pred.emplace_back(std::move(searched.pred));
  }
  list_pending();
  if (stop != nullptr && stop->load(std::memory_order_relaxed)) return MatchError::stopped();
  const std::span<Edge> pairs = offered.listed();
  // Listed with their lengths although every detector can leave: the
  // pairing takes them when every length is priced, as savings.
  bool pairing = list_savings;
  if (all_leave && !list_savings &&
      std::all_of(pairs.begin(), pairs.end(), [](const Edge& p) { return p.weight < kLongestPriced; })) {
    for (Edge& p : pairs) p.weight = exit_length[p.u] + exit_length[p.v] - p.weight;
    pairing = true;
  }

  Decoded decoded;
  std::vector<GraphEdge>& walked = scratch.walked;
  // The path of offered pair (i, j): back along the predecessors of i's
  // search in this shot, or, for a kept row, of a search for j alone, which
  // finds the very path the row keeps.
  const auto walk_pair = [&](std::uint32_t i, std::uint32_t j) {
    if (!preds[i].empty()) return walk(walked, preds[i], fired[j], fired[i]);
    const std::span<const std::uint32_t> path =
        graph.pair_path(fired[i], Target{fired[j], both_exits(i, j).value_or(kMostWeight)});
    if (path.empty()) internal_fault("a chosen path has no way back to its start");
    for (std::size_t at = 0; at + 1 < path.size(); ++at) {
      walked.push_back({std::min(path[at], path[at + 1]), std::max(path[at], path[at + 1])});
    }
  };
  const auto boundary = static_cast<std::uint32_t>(graph.boundary);
  if (pairing) {
    // Every detector can leave, so the cover is the ways out less the
    // savings of the pairs joined: a matching on the detectors alone, with
    // no boundary copies.
    FarPairs far(graph, fired, from, exit_length, scratch);
    const auto joined =
        cheapest_pairing(k, pairs, likely_pairs(pairs, exit_length, nearest, scratch.near_pairs), &far, stop);
    if (!joined) return MatchError::stopped();
    scratch.covered.assign(k, 0);
    for (const std::uint32_t p : *joined) {
      const Edge& pair = p < pairs.size() ? pairs[p] : scratch.far_pairs[p - pairs.size()];
      scratch.covered[pair.u] = scratch.covered[pair.v] = 1;
      decoded.observables ^= p < pairs.size() ? *offered.masks[p] : scratch.far_masks[p - pairs.size()];
      if (with_edges) walk_pair(vertex(pair.u), vertex(pair.v));
    }
    for (std::size_t i = 0; i < k; ++i) {
      if (scratch.covered[i] != 0) continue;
      decoded.observables ^= exits[fired[i]]->observables;
      if (with_edges) walk(walked, graph.boundary_pred, fired[i], boundary);
    }
    if (with_edges) decoded.edges = odd_edges(walked);
    return decoded;
  }

  // The matcher's edges: each detector's pairs, then its way out. At most
  // every pair and every way out: k·(k+1)/2 in all.
  room_for_exactly(scratch.edges, k * (k + 1) / 2);
  room_for_exactly(scratch.offers, k * (k + 1) / 2);
  // Least total length becomes greatest total weight: the longest offer
  // (lengths capped) sets the scale.
  std::int64_t most = 0;
  const auto offer = [&](Edge edge, Offer what) {
    edge.weight = std::min(edge.weight, kLongestPriced);
    most = std::max(most, edge.weight);
    scratch.edges.push_back(edge);
    scratch.offers.push_back(what);
  };
  for (std::size_t i = 0, p = 0; i < k; ++i) {
    for (; p < pairs.size() && pairs[p].u == i; ++p) {
      const Edge& pair = pairs[p];
      offer(pair, {Offer::Kind::Pair, vertex(pair.u), vertex(pair.v), offered.masks[p]});
    }
    if (const auto& exit = exits[fired[i]]) {
      offer({i, k + i, exit->distance}, {Offer::Kind::Boundary, vertex(i), vertex(i), &exit->observables});
    }
  }

  // The pairs of boundary copies the matcher's first stages would match
  // (see below).
  std::vector<std::pair<std::size_t, std::size_t>>& copies_first = scratch.copies_first;
  for (std::size_t i = 0; i < k / 2; ++i) copies_first.emplace_back(k + i, k + (k - 1 - i));
  const std::span<Edge> edges(scratch.edges);
  const std::span<const Offer> offers(scratch.offers);
  std::vector<bool>& chosen = scratch.chosen;
  if (const auto few = few_events_cover(k, edges, offers)) {
    chosen = *few;
  } else {
    // Every weight stays at least 1 so that no perfect matching loses to a
    // smaller one.
    for (Edge& e : edges) e.weight = (most + 1) - e.weight;
    // The boundary copies k..2k-1 are joined two by two, a clique the
    // matcher knows without a list: copy k+i's edges to the copies below it
    // come before its way out and those to the copies above it after, the
    // order in which the edges would be made row by row. Every pair of
    // copies weighs most + 1, the greatest weight and so every vertex's
    // starting dual: all those edges start tight. The matcher's stage s (for
    // s below k/2) then scans the highest free copy, 2k-1-s, first; its edges
    // run to copies k, k+1, ... in turn, the matched ones among them get
    // labelled, and the first free one, k+s, is matched to it, with no dual
    // changed. Matching those pairs up front is the same matching with the
    // same duals, without the k/2 stages that would make it.
    const auto matched = max_weight_matching(2 * k, edges, Clique{k, most + 1}, stop, copies_first);
    if (!matched) return MatchError::stopped();
    const auto& mates = *matched;
    if (std::any_of(mates.begin(), mates.end(), [](const auto& m) { return !m.has_value(); })) {
      return MatchError::unmatchable();
    }
    chosen.assign(edges.size(), false);
    for (std::size_t e = 0; e < edges.size(); ++e) chosen[e] = *mates[edges[e].u] == edges[e].v;
  }
  if (std::none_of(chosen.begin(), chosen.end(), [](bool c) { return c; })) return MatchError::unmatchable();

  for (std::size_t e = 0; e < edges.size(); ++e) {
    if (!chosen[e]) continue;
    const Offer& o = offers[e];
    decoded.observables ^= *o.observables;
    if (!with_edges) continue;
    if (o.kind == Offer::Kind::Pair) walk_pair(o.i, o.j);
    if (o.kind == Offer::Kind::Boundary) walk(walked, graph.boundary_pred, fired[o.i], boundary);
  }
  if (with_edges) decoded.edges = odd_edges(walked);
  return decoded;
}

// The correction, its edges walked only when `with_edges`.
MatchResult<Decoded> decode(const MatchingGraph& graph, std::span<const std::uint32_t> fired,
                            const std::atomic<bool>* stop, bool with_edges) {
  for (std::uint32_t f : fired) {
    if (f >= graph.boundary) internal_fault("a fired detector past the matching graph's detectors");
  }
  // The flips alone need none of the fired detectors of a group that flips
  // nothing: the cover of the others is the cover of the whole shot there.
  thread_local std::vector<std::uint32_t> observed;
  if (!with_edges && graph.unobserved.size() == graph.boundary) {
    observed.clear();
    for (std::uint32_t f : fired) {
      if (!graph.unobserved[f]) observed.push_back(f);
    }
    if (observed.size() < fired.size()) fired = observed;
  }
  if (fired.empty()) return Decoded{};
  // Each thread keeps the room of its last shot for the next one.
  thread_local Scratch scratch;
  MatchResult<Decoded> decoded = decode_shot(graph, fired, stop, with_edges, scratch);
  // Only once the shot is over, its fired bits cleared: they are among the
  // lists a large shot gives back.
  scratch.release_if_large();
  return decoded;
}

}  // namespace

std::uint64_t shot_bytes(const MatchingGraph& graph, std::size_t fired, bool with_edges) {
  // One or two fired detectors are covered without the matcher, in lists of
  // a few words: what they hold per node is the graph's own.
  if (fired <= 2) return 0;
  // A thread keeps no more room for its lists than the shot it decodes
  // could fill, or than a small shot's (see kKeptOffers): k·(k-1)/2 pairs
  // at most.
  const std::uint64_t k = fired;
  const std::uint64_t pairs = std::max<std::uint64_t>(k * (k - 1) / 2, kSmallOffers);
  // When every detector a shot decodes has a way out the pairing can price,
  // every shot takes the pairing, on the detectors alone; otherwise a shot
  // may take the matcher, on the detectors and their boundary copies,
  // which reads each way out as an edge beside the pairs.
  bool pairing = true;
  for (std::size_t x = 0; x < graph.boundary && pairing; ++x) {
    if (!with_edges && graph.unobserved.size() == graph.boundary && graph.unobserved[x] != 0) continue;
    const std::optional<PathEnd>& exit = graph.boundary_paths[x];
    pairing = exit.has_value() && exit->distance <= kLongestPriced / 2;
  }
  const std::uint64_t edges = pairing ? pairs : pairs + k;
  // Where rows keep their near marks alone, a shot makes those not kept for
  // itself, each held for the shot.
  bool near_alone = true;
  for (std::size_t x = 0; x < graph.boundary && near_alone; ++x) {
    const std::optional<PathEnd>& exit = graph.boundary_paths[x];
    near_alone = exit.has_value() && exit->distance <= kLongestNearExit;
  }
  const std::uint64_t shot_rows =
      near_alone && graph.kept_paths.limit_bytes > 0 ? k * PathCache::shot_row_bytes(graph.boundary + 1) : 0;
  const std::uint64_t matcher = pairing ? matching_bytes(k, pairs, 0) : matching_bytes(2 * k, edges, k);
  if (matcher == UINT64_MAX) return UINT64_MAX;
  const std::uint64_t nodes = graph.boundary + 1;
  std::uint64_t ends = 1;
  for (const std::vector<Neighbour>& list : graph.adjacency) ends += list.size();
  // Each pair, listed (with where its mask lies, and a searched row's mask)
  // or found far where the duals left it uncovered (with its mask, and in
  // the matcher's list). The pairing: the pairs it reads first, and the
  // copies of those it reads, their numbers and those of the pairs found
  // uncovered (at most every pair, read on the last run), and twice each
  // detector's reach. The matcher: its edges and what each stands for, and
  // the chosen marks.
  const std::uint64_t listed = sizeof(const std::uint64_t*) + sizeof(std::uint64_t);
  const std::uint64_t found_far = sizeof(std::uint64_t) + sizeof(Edge);
  const std::uint64_t offered = pairs * (sizeof(Edge) + std::max(listed, found_far));
  const std::uint64_t matching = pairing ? pairs * (sizeof(Edge) + 3 * sizeof(std::uint32_t)) + k * sizeof(std::int64_t)
                                         : edges * (sizeof(Edge) + sizeof(Offer)) + edges / 8;
  // Per fired detector: its kept row, way out, nearest pair, predecessors
  // and targets, its boundary copy's first pair; per detector, its fired bit
  // and place, and the marks of two rows.
  const std::uint64_t per_fired =
      k * (sizeof(const KeptRow*) + 2 * sizeof(std::int64_t) + sizeof(std::span<const std::uint32_t>) +
           2 * sizeof(Target) + sizeof(std::pair<std::size_t, std::size_t>));
  const std::uint64_t per_detector =
      nodes * (sizeof(std::uint32_t) + 2 * sizeof(Marked)) + nodes / 8 + sizeof(std::uint64_t);
  // One search at a time: its table and settled marks, and its heap, which
  // takes at most one entry per edge end (in a list that may have doubled).
  const std::uint64_t search = nodes * (sizeof(std::optional<PathEnd>) + sizeof(std::uint32_t) + 1) +
                               2 * ends * (sizeof(std::int64_t) + 2 * sizeof(std::uint64_t));
  // Walking the chosen paths: each row's predecessors, and at most k paths
  // of at most every node, walked and then their odd edges.
  const std::uint64_t walking = with_edges ? k * nodes * (sizeof(std::uint32_t) + 2 * sizeof(GraphEdge)) : 0;
  return matcher + offered + matching + per_fired + per_detector + search + walking + shot_rows;
}

MatchResult<Decoded> decode_edges(const MatchingGraph& graph, std::span<const std::uint32_t> fired,
                                  const std::atomic<bool>* stop) {
  return decode(graph, fired, stop, true);
}

MatchResult<std::uint64_t> decode_observables(const MatchingGraph& graph, std::span<const std::uint32_t> fired,
                                              const std::atomic<bool>* stop) {
  auto decoded = decode(graph, fired, stop, false);
  if (!decoded) return std::move(decoded).error();
  return decoded->observables;
}

}  // namespace kiv_zuverur::zuverur_match
