#include "zuverur_match/zuverur_match.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "result.hpp"

namespace kiv_zuverur::zuverur_match {
namespace {

using Index = std::int32_t;

// Signed sums that wrap rather than overflow.
std::int64_t wrapping_sum(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t wrapping_difference(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

std::size_t slot(Index index) { return static_cast<std::size_t>(index); }

// A run numbers fewer vertices and fewer edges than this: twice as many
// blossom numbers and edge ends.
constexpr std::size_t kMostVertices = static_cast<std::size_t>(std::numeric_limits<Index>::max() / 2);

// Entry j of a cyclic list, a negative j counting from the end.
Index cyclic_entry(const std::vector<Index>& list, Index j) {
  const auto size = static_cast<Index>(list.size());
  return list[slot(((j % size) + size) % size)];
}

Index place_of(const std::vector<Index>& list, Index value) {
  const auto found = std::find(list.begin(), list.end(), value);
  if (found == list.end()) internal_fault("a child missing from its parent blossom");
  return static_cast<Index>(found - list.begin());
}

constexpr std::uint8_t kFree = 0;
constexpr std::uint8_t kOuter = 1;  // S
constexpr std::uint8_t kInner = 2;  // T
// Added to S while a blossom search has visited the blossom.
constexpr std::uint8_t kVisited = 4;
// The dual change indexes a table by label.
static_assert(kFree == 0 && kOuter == 1 && kInner == 2);

// Makes `list` hold at least n entries. A run writes every entry it reads
// (or, for the stamps, compares it only with its own), so the lists only
// grow: shrinking for a small graph and growing again for the next large
// one would clear the new entries every time.
template <class T>
void room_for(std::vector<T>& list, std::size_t n) {
  if (list.size() < n) list.resize(n);
}

// Makes `list` n entries of -1 ("none"), every byte of which is all ones,
// so the library's byte fill does it rather than a loop of stores.
void fill_none(std::vector<Index>& list, std::size_t n) {
  list.resize(n);
  std::memset(list.data(), 0xff, n * sizeof(Index));
}

// Edmonds' method in its primal-dual form, one stage per augmentation (the
// heaviest matching of any size: or per vertex whose dual is spent).
// Vertices are 0..n-1 and blossom numbers n..2n-1; a vertex is its own
// trivial blossom; -1 marks none in every index field. Every scan goes
// through the vertices' edges in input order, and every choice among equal
// candidates keeps the first one met: the matching returned on ties depends
// on both.
class BlossomRun {
 public:
  // Sets up a run on a new graph, keeping the storage of earlier runs.
  // The vertices from `clique_first` on are joined two by two by edges of
  // weight `clique_weight` that `input` does not list (none when
  // clique_first is `vertices`); see `Clique`.
  // `any_size`: the heaviest matching of any number of edges, rather than
  // the heaviest of those with the most edges.
  // An edge outside `limits` stops the program.
  void prepare(std::size_t vertices, std::span<const Edge> input, std::size_t clique_first = SIZE_MAX,
               std::int64_t clique_weight = 0, bool any_size = false, EdgeLimits limits = {}) {
    n_ = static_cast<Index>(vertices);
    any_size_ = any_size;
    const std::size_t m = input.size();
    clique_first = std::min(clique_first, vertices);
    const std::size_t kc = vertices - clique_first;
    const std::size_t clique_edges = kc > 1 ? kc * (kc - 1) / 2 : 0;
    const std::size_t total = m + clique_edges;
    if (vertices >= kMostVertices || total >= kMostVertices) {
      internal_fault("a matching graph too large for its indices");
    }
    edge_count_ = total;
    clique_first_ = static_cast<Index>(clique_first);
    clique_size_ = static_cast<Index>(kc);
    clique_start_ = static_cast<Index>(m);
    clique_doubled_ = wrapping_sum(clique_weight, clique_weight);
    room_for(far_, 2 * total);
    room_for(doubled_, total);
    const std::size_t both = 2 * vertices;
    // Each vertex's count of placed ends at first_end_[x + 2], so that after
    // the sums first_end_[x + 1] is where x's ends start and, once they are
    // placed, where they end.
    first_end_.assign(vertices + 2, 0);
    // Vertex x's own row: listed edges row_first_[x] to row_first_[x + 1]
    // (see End).
    row_first_.resize(vertices + 1);
    // The heaviest matching of any size starts each vertex's dual at its
    // heaviest edge (see warm_start), the other runs every vertex's at the
    // heaviest of all.
    dual_.assign(both, 0);
    std::int64_t most = 0;
    // Each edge read once into locals: the arrays written here share element
    // types with `Edge`, so the compiler would otherwise read it again after
    // every store.
    Index* const far = far_.data();
    std::int64_t* const doubled_of = doubled_.data();
    Index* const placed = first_end_.data() + 2;
    Index* const row = row_first_.data();
    std::int64_t* const dual = dual_.data();
    // Whether the edges come in rows: grouped by their first vertex,
    // ascending, each below its second. A decoder lists its pairs so. Then a
    // vertex's ends in input order are those where it is the second vertex,
    // then its own row, which is left where it is in the input; only the
    // second ends are placed. The first vertex of a row is held in locals,
    // its heaviest edge too, so that no store waits on the one before.
    bool rows = true;
    std::size_t at = 0;  // the vertex whose row is being read; rows below it are done
    std::int64_t at_heaviest = 0;
    row[0] = 0;
    for (std::size_t k = 0; k < m; ++k) {
      const std::size_t u = input[k].u, v = input[k].v;
      const std::int64_t weight = input[k].weight;
      if (u >= vertices || v >= vertices) internal_fault("a matching edge names a vertex beyond the graph");
      if (weight < limits.least || weight > limits.most || (u == v && !limits.loops)) {
        internal_fault("a matching edge outside its caller's limits");
      }
      far[2 * k] = static_cast<Index>(u);
      far[2 * k + 1] = static_cast<Index>(v);
      const std::int64_t doubled = wrapping_sum(weight, weight);
      doubled_of[k] = doubled;
      ++placed[v];
      rows &= u < v;
      if (u != at) {
        rows &= u > at;
        dual[at] = std::max(dual[at], at_heaviest);
        for (std::size_t x = at + 1; x <= u && x <= vertices; ++x) row[x] = static_cast<Index>(k);
        at = u;
        at_heaviest = dual[u];
      }
      if (any_size) {
        at_heaviest = std::max(at_heaviest, doubled / 2);
        dual[v] = std::max(dual[v], doubled / 2);
      } else {
        most = std::max(most, weight);
      }
    }
    if (m > 0) dual[at] = std::max(dual[at], at_heaviest);
    for (std::size_t x = at + 1; x <= vertices; ++x) row[x] = static_cast<Index>(m);
    if (!rows) {
      // Any other order: every end is placed, and no vertex keeps a row.
      for (std::size_t k = 0; k < m; ++k) ++placed[far[2 * k]];
      std::fill(row, row + vertices + 1, 0);
    }
    // The clique's edges follow the listed ones, pair by pair in order.
    for (std::size_t a = 0, e = m; a < kc; ++a) {
      for (std::size_t b = a + 1; b < kc; ++b, ++e) {
        far_[2 * e] = static_cast<Index>(clique_first + a);
        far_[2 * e + 1] = static_cast<Index>(clique_first + b);
        doubled_[e] = clique_doubled_;
      }
    }
    if (clique_edges > 0) most = std::max(most, clique_weight);
    if (!any_size) std::fill(dual_.begin(), dual_.begin() + static_cast<std::ptrdiff_t>(vertices), most);
    clique_row_.resize(kc);
    for (std::size_t a = 0, e = m; a < kc; e += kc - 1 - a, ++a) {
      clique_row_[a] = static_cast<Index>(e) - static_cast<Index>(a) - 1;
    }
    clique_words_ = kc > 0 && kc <= kMostSetClique ? (kc + 63) / 64 : 0;
    clique_members_.assign(2 * vertices * clique_words_, 0);
    clique_outer_.assign(clique_words_, 0);
    clique_inner_.assign(clique_words_, 0);
    for (std::size_t a = 0; a < kc && clique_words_ > 0; ++a) {
      clique_members_[(clique_first + a) * clique_words_ + a / 64] = std::uint64_t{1} << (a % 64);
    }
    for (std::size_t x = 0; x < vertices; ++x) first_end_[x + 2] += first_end_[x + 1];
    room_for(ends_, rows ? m : 2 * m);
    // Edge k has endpoint 2k at its first vertex and 2k+1 at its second; each
    // vertex lists the far endpoint.
    Index* const next = first_end_.data() + 1;
    End* const ends = ends_.data();
    if (rows) {
      // The greedy start places each row right after reading it; without
      // one, the rows are placed here.
      if (!any_size) {
        for (std::size_t x = 0; x < vertices; ++x) place_row(static_cast<Index>(x));
      }
    } else {
      for (std::size_t k = 0; k < m; ++k) {
        const Index u = far[2 * k], v = far[2 * k + 1];
        const auto p = static_cast<Index>(2 * k);
        ends[slot(next[u]++)] = {v, p + 1};
        ends[slot(next[v]++)] = {u, p};
      }
    }
    fill_none(mate_, vertices);
    label_.assign(both, kFree);
    fill_none(label_end_, both);
    room_for(in_blossom_, vertices);
    for (std::size_t x = 0; x < vertices; ++x) in_blossom_[x] = static_cast<Index>(x);
    fill_none(parent_, both);
    // A blossom's lists are made anew when it is built, so those of earlier
    // runs stay as they are.
    if (children_.size() < both) {
      children_.resize(both);
      child_edges_.resize(both);
      best_edges_.resize(both);
      leaves_.resize(both);
    }
    listed_.assign(both, 0);
    vertex_.resize(vertices);
    for (std::size_t x = 0; x < vertices; ++x) vertex_[x] = static_cast<Index>(x);
    fill_none(base_, both);
    for (std::size_t x = 0; x < vertices; ++x) base_[x] = static_cast<Index>(x);
    fill_none(best_edge_, both);
    room_for(best_key_, both);
    room_for(best_far_, vertices);
    has_best_edges_.assign(both, 0);
    free_slots_.resize(vertices);
    for (std::size_t b = 0; b < vertices; ++b) free_slots_[b] = static_cast<Index>(vertices + b);
    in_use_.assign((both + 63) / 64, 0);
    with_best_.assign((vertices + 63) / 64, 0);
    unmatched_.assign((vertices + 63) / 64, ~std::uint64_t{0});
    if (vertices % 64 != 0) unmatched_.back() = (std::uint64_t{1} << (vertices % 64)) - 1;
    near_blossoms_.assign((both + 63) / 64, 0);
    // Stamps go on from the last run, so no edge of this one reads as found
    // tight (a wrapped stamp clears them all).
    room_for(allowed_, total);
    fill_none(nearest_, both);
    room_for(nearest_slack_, both);
    queue_.clear();
    voided_ = -1;
    if (any_size) warm_start(rows);
  }

  // Places the ends of vertex x's row at their second vertices.
  void place_row(Index x) {
    const Index* const far = far_.data();
    Index* const next = first_end_.data() + 1;
    End* const ends = ends_.data();
    const Index row_end = row_first_[slot(x) + 1];
    for (Index k = row_first_[slot(x)]; k < row_end; ++k) ends[slot(next[slot(far[slot(2 * k + 1)])]++)] = {x, 2 * k};
  }

  // The heaviest matching of any size needs no common starting dual: an
  // unmatched vertex only has to end at zero. So each vertex starts at its
  // heaviest edge (doubled duals: the two ends of an edge then cover twice
  // its weight; `prepare` sets them), and then, vertex by vertex, its dual
  // comes down until one of its edges is tight or the dual is spent; that
  // edge is matched when both its ends are still free. Most of the matching
  // is made here, and the stages only mend what this greedy start got wrong.
  // `place_rows`: the rows are placed here, each after its vertex's turn
  // (while it is still in the cache), which reads only ends placed before.
  void warm_start(bool place_rows) {
    for (Index x = 0; x < n_; ++x) {
      lower_to_tight(x);
      if (place_rows) place_row(x);
    }
    augment_short_paths();
  }

  // Vertex x's turn in the greedy start.
  void lower_to_tight(Index x) {
    // A vertex matched by an earlier one has a tight edge (its duals have
    // not moved since) and a dual of at least zero, so the pass below
    // would change nothing for it.
    if (mate_[slot(x)] != -1) return;
    Index best = -1, best_vertex = -1;
    std::int64_t least = 0;
    bool best_free = false;
    const std::int64_t dual_x = dual_[slot(x)];
    for_each_listed_end(x, [&](Index w, Index p, std::int64_t doubled) __attribute__((always_inline)) {
      const std::int64_t s = wrapping_difference(wrapping_sum(dual_x, dual_[slot(w)]), doubled);
      const bool free = mate_[slot(w)] == -1;
      if (best == -1 || s < least || (s == least && free && !best_free)) {
        best = p;
        best_vertex = w;
        least = s;
        best_free = free;
      }
      return false;
    });
    if (best == -1 || least > dual_[slot(x)]) {
      dual_[slot(x)] = best == -1 ? 0 : dual_[slot(x)] - std::min(least, dual_[slot(x)]);
      return;
    }
    if (best_free) {
      dual_[slot(x)] -= least;
      mate_[slot(x)] = best;
      mate_[slot(best_vertex)] = best ^ 1;
    } else {
      // The vertices left free start the trees, and their duals are kept
      // even: two S vertices then always differ by an even amount from
      // what their edge needs, and the dual change of half of it is whole.
      dual_[slot(x)] -= least;
      dual_[slot(x)] += dual_[slot(x)] & 1;
    }
  }

  // After the greedy start, a free vertex with dual left often has a tight
  // edge to a matched vertex whose mate has a tight edge to another such free
  // vertex. That alternating path of three tight edges is augmented here, as a
  // stage would, without a stage growing the whole forest to find it.
  void augment_short_paths() {
    const auto tight = [&](Index a, Index b, std::int64_t doubled) {
      return wrapping_sum(dual_[slot(a)], dual_[slot(b)]) == doubled;
    };
    for (Index x = 0; x < n_; ++x) {
      if (mate_[slot(x)] != -1 || dual_[slot(x)] == 0) continue;
      for_each_listed_end(x, [&](Index w, Index pw, std::int64_t doubled_w) __attribute__((always_inline)) {
        if (mate_[slot(w)] == -1 || !tight(x, w, doubled_w)) return false;
        const Index z = far_[slot(mate_[slot(w)])];
        return for_each_listed_end(z, [&](Index y, Index py, std::int64_t doubled_y) __attribute__((always_inline)) {
          if (y == x || mate_[slot(y)] != -1 || dual_[slot(y)] == 0 || !tight(z, y, doubled_y)) return false;
          mate_[slot(x)] = pw;
          mate_[slot(w)] = pw ^ 1;
          mate_[slot(z)] = py;
          mate_[slot(y)] = py ^ 1;
          return true;
        });
      });
    }
  }

  // Calls f(w, p, doubled) for each listed end of vertex x in input order
  // (far vertex, far endpoint, twice the weight): those placed, then x's
  // own row; f returns true to stop, and then so does this.
  template <class F>
  __attribute__((always_inline)) bool for_each_listed_end(Index x, F f) const {
    const End* const ends = ends_.data();
    const std::int64_t* const doubled = doubled_.data();
    const Index placed_end = first_end_[slot(x) + 1];
    for (Index i = first_end_[slot(x)]; i < placed_end; ++i) {
      const Index p = ends[slot(i)].p;
      if (f(ends[slot(i)].vertex, p, doubled[slot(p >> 1)])) return true;
    }
    const Index* const far = far_.data();
    const Index row_end = row_first_[slot(x) + 1];
    for (Index k = row_first_[slot(x)]; k < row_end; ++k) {
      if (f(far[slot(2 * k + 1)], 2 * k + 1, doubled[slot(k)])) return true;
    }
    return false;
  }


  // The most bytes a run of `prepare` (vertices, m listed edges, a clique of
  // kc vertices) and its stages hold: the arrays above and below at their
  // sizes, and the blossoms' lists.
  static std::uint64_t bytes_for(std::uint64_t vertices, std::uint64_t m, std::uint64_t kc) {
    // A thread keeps the room of a small run whatever the run after it.
    vertices = std::max<std::uint64_t>(vertices, kSmallVertices);
    m = std::max<std::uint64_t>(m, kSmallEdges);
    const std::uint64_t total = m + (kc > 1 ? kc * (kc - 1) / 2 : 0);
    const std::uint64_t both = 2 * vertices;
    const std::uint64_t words = kc > 0 && kc <= kMostSetClique ? (kc + 63) / 64 : 0;
    const std::uint64_t index = sizeof(Index), wide = sizeof(std::int64_t), word = sizeof(std::uint64_t);
    // Per edge: both ends, the doubled weight, the stage that found it
    // tight; per listed edge, at most its two ends in the vertices' lists,
    // priced at 16 bytes each though they take 8: that room, and the room
    // the blossoms' lists are priced with beyond what they take (below),
    // holds each vertex's row and its best edge's far end (20 bytes).
    const std::uint64_t edges = total * (2 * index + wide + sizeof(std::uint32_t)) + 2 * m * (2 * index + wide);
    // Per vertex: mate, top blossom, own leaf, its first end and its fill
    // mark, the free-vertex and least-slack bits; per blossom number: label,
    // label end, parent, base, best edge and its key, dual, the listed and
    // best-edge marks, nearest edge and slack, free slot, the in-use and
    // near bits, its tree's root and that root's stamp, and the four lists'
    // headers.
    const std::uint64_t per_vertex = 5 * index + 1;
    static_assert(sizeof(Index) + sizeof(FarEnd) <= 20);
    const std::uint64_t per_number =
        3 + 8 * index + sizeof(std::uint32_t) + 3 * wide + 1 + 4 * sizeof(std::vector<Index>);
    // The clique's rows and, when small, each vertex's and blossom's set of
    // clique vertices inside it.
    const std::uint64_t clique = kc * index + both * words * word + 2 * words * word;
    // The blossoms' lists: a blossom's vertices are listed again in each
    // blossom around it, and an S blossom keeps an edge towards each other
    // one, so on a decoder's dense graphs either comes to about n²/4
    // entries over all blossoms; priced at n²/2 each, and the children and
    // joining ends at two entries per blossom number.
    const std::uint64_t lists = (vertices * vertices + 4 * both) * index;
    // The scan queue and the S vertices a stage lists (one entry per vertex
    // each), a search's visited blossoms and the T blossoms a stage lists
    // (one per blossom number each): three entries per blossom number in
    // all; and the result's entry per vertex.
    const std::uint64_t scans = 3 * both * index + vertices * index + vertices * sizeof(std::optional<std::size_t>);
    return edges + vertices * per_vertex + both * per_number + clique + lists + scans;
  }

  // The most edge ends a run keeps the room of for the next, and the edges
  // whose room is kept whatever the run.
  static constexpr std::size_t kept_ends() { return kKeptEnds; }
  static constexpr std::size_t small_edges() { return kSmallEdges; }

  // Vertex x's doubled dual.
  std::int64_t doubled_dual(Index x) const { return dual_[slot(x)]; }

  // Whether the final duals cover an edge {u, v} of twice the weight
  // `doubled` (see `uncovered`).
  bool covers(Index u, Index v, std::int64_t doubled) {
    const std::int64_t slack = wrapping_difference(wrapping_sum(dual_[slot(u)], dual_[slot(v)]), doubled);
    return slack >= 0 || covered_in_blossoms(u, v, slack);
  }

  // Gives back the room kept from earlier runs when it is more than a run
  // of `vertices` and `edges` (the clique's included) takes, or than a
  // small run's (see `bytes_for`), so that a run holds no more than it is
  // priced at and small runs of varying sizes keep theirs.
  void fit_room(std::size_t vertices, std::size_t edges) {
    if (far_.size() > 2 * std::max(edges, kSmallEdges) || children_.size() > 2 * std::max(vertices, kSmallVertices)) {
      *this = BlossomRun();
    }
  }

  // Gives back the memory of a run on a large graph, so that a thread does
  // not keep it for the small ones that follow.
  void release_if_large() {
    if (far_.size() <= kKeptEnds) return;
    *this = BlossomRun();
  }

  // One stage; whether it augmented the matching.
  bool stage() {
    std::fill(label_.begin(), label_.end(), kFree);
    std::fill(best_edge_.begin(), best_edge_.end(), -1);
    twice_shift_ = 0;
    std::fill(clique_outer_.begin(), clique_outer_.end(), 0);
    std::fill(clique_inner_.begin(), clique_inner_.end(), 0);
    std::fill(with_best_.begin(), with_best_.end(), 0);
    for_each_blossom([&](Index b) { drop_best_edges(b); });
    // A new stamp forgets every edge found tight in an earlier stage.
    if (++stamp_ == 0) {
      std::fill(allowed_.begin(), allowed_.end(), 0);
      stamp_ = 1;
    }
    queue_.clear();
    forget_labelled();
    // A matched vertex stays matched, so the free ones are looked for only
    // among those free at the last stage.
    //
    // The heaviest matching of any size needs no common dual among the free
    // vertices, so a stage grows the tree of the first free vertex with dual
    // left alone: the others wait, unlabelled, with their duals as they are,
    // and reaching one augments as reaching a spent one does. Each stage
    // still ends in an augmentation or a spent vertex, but it grows and then
    // takes apart one tree instead of every tree around the vertices the
    // greedy start left free.
    bool rooted = false;
    for (std::size_t word = 0; word < unmatched_.size(); ++word) {
      for (std::uint64_t bits = unmatched_[word]; bits != 0; bits &= bits - 1) {
        const auto x = static_cast<Index>(word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)));
        if (mate_[slot(x)] != -1) {
          unmatched_[word] &= ~(std::uint64_t{1} << (x % 64));
        } else if (label_[slot(in_blossom_[slot(x)])] == kFree && !(any_size_ && (dual_[slot(x)] == 0 || rooted))) {
          assign_label(x, kOuter, -1);
          rooted = true;
        }
      }
    }
    for (;;) {
      if (scan()) {
        end_of_stage_expansions();
        return true;
      }
      if (!change_duals()) return false;
      // An S vertex whose dual is spent leaves its tree unmatched: the path
      // from it to the root turns, so that the root is matched instead.
      if (voided_ != -1) {
        const Index v = voided_;
        voided_ = -1;
        augment_side(v, -1);
        unmatched_[slot(v / 64)] |= std::uint64_t{1} << (v % 64);
        end_of_stage_expansions();
        return true;
      }
    }
  }

  // Matches the clique edge between clique vertices x and y before the
  // first stage.
  void start_with_pair(std::size_t x, std::size_t y) {
    if (x == y || x >= slot(n_) || y >= slot(n_) || !in_clique(static_cast<Index>(x)) ||
        !in_clique(static_cast<Index>(y))) {
      internal_fault("a starting pair that is no clique edge");
    }
    start_with(slot(clique_edge(static_cast<Index>(x), static_cast<Index>(y))));
  }

  // Matches edge k's two ends before the first stage.
  void start_with(std::size_t k) {
    if (k >= edge_count_) internal_fault("a starting matching edge beyond the graph");
    const auto edge = static_cast<Index>(k);
    const Index u = far_[slot(2 * edge)], v = far_[slot(2 * edge + 1)];
    if (mate_[slot(u)] != -1 || mate_[slot(v)] != -1 || slack(edge) != 0) {
      internal_fault("a starting matching edge that is not tight or shares a vertex");
    }
    mate_[slot(u)] = 2 * edge + 1;
    mate_[slot(v)] = 2 * edge;
  }

  // The clique edge between clique vertices x and y.
  Index clique_edge(Index x, Index y) const {
    return clique_row_[slot(std::min(x, y) - clique_first_)] + std::max(x, y) - clique_first_;
  }
  bool in_clique(Index x) const { return x >= clique_first_; }

  // The vertex matched to x, or -1.
  Index partner(Index x) const { return mate_[slot(x)] == -1 ? -1 : far_[slot(mate_[slot(x)])]; }

  // Of `edges`, those not numbered in `read` (ascending: the edges the run
  // read), the numbers of those the final duals leave uncovered, appended
  // to `out`: an edge is covered when its two ends' duals and those of the
  // blossoms holding both come to at least twice its weight. When every
  // such edge is covered, the duals stay feasible with them all, and the
  // matching, which meets them with no slack, is also a heaviest one of
  // the graph with those edges in it. An edge outside `limits` or the graph
  // stops the program.
  void uncovered(std::span<const Edge> edges, std::span<const std::uint32_t> read, EdgeLimits limits,
                 std::vector<std::uint32_t>& out) {
    const std::int64_t* const dual = dual_.data();
    const auto n = static_cast<std::size_t>(n_);
    std::size_t next_read = 0;
    for (std::size_t e = 0; e < edges.size(); ++e) {
      if (next_read < read.size() && read[next_read] == e) {
        ++next_read;
        continue;
      }
      const std::size_t u = edges[e].u, v = edges[e].v;
      const std::int64_t weight = edges[e].weight;
      if (u >= n || v >= n || weight < limits.least || weight > limits.most || (u == v && !limits.loops)) {
        internal_fault("a matching edge outside its caller's limits or the graph");
      }
      const std::int64_t slack = wrapping_difference(wrapping_sum(dual[u], dual[v]), wrapping_sum(weight, weight));
      if (slack < 0 && !covered_in_blossoms(static_cast<Index>(u), static_cast<Index>(v), slack)) {
        out.push_back(static_cast<std::uint32_t>(e));
      }
    }
  }

  // Appends the number of each matched edge, by its lower vertex. A vertex's
  // mate is the far endpoint of its edge, and edge k's endpoints are 2k and
  // 2k+1.
  void matched_edges(std::vector<std::uint32_t>& out) const {
    for (Index x = 0; x < n_; ++x) {
      const Index p = mate_[slot(x)];
      if (p != -1 && x < far_[slot(p)]) out.push_back(static_cast<std::uint32_t>(p / 2));
    }
  }

 private:
  // Graphs with more edge ends than this give their memory back after the
  // run.
  static constexpr std::size_t kKeptEnds = std::size_t{1} << 17;
  // The room of a run of this many vertices and edges is kept for the next
  // run, whatever its size.
  static constexpr std::size_t kSmallVertices = 256;
  static constexpr std::size_t kSmallEdges = 4096;
  // Cliques up to this size keep per blossom the set of clique vertices
  // inside it, so that a clique vertex's scan passes over those a word at a
  // time; a larger one is scanned end by end.
  static constexpr std::size_t kMostSetClique = 1024;
  // Whether the blossoms holding both u and v make up what their duals
  // lack of an edge's doubled weight (`slack`, below 0).
  bool covered_in_blossoms(Index u, Index v, std::int64_t slack) {
    if (in_blossom_[slot(u)] != in_blossom_[slot(v)]) return false;
    // The blossoms around both are those around u that v's chain of
    // blossoms meets, from the lowest one it meets up.
    visited_.clear();
    for (Index b = parent_[slot(u)]; b != -1; b = parent_[slot(b)]) visited_.push_back(b);
    for (Index b = parent_[slot(v)]; b != -1; b = parent_[slot(b)]) {
      if (std::find(visited_.begin(), visited_.end(), b) == visited_.end()) continue;
      for (; b != -1; b = parent_[slot(b)]) slack = wrapping_sum(slack, wrapping_sum(dual_[slot(b)], dual_[slot(b)]));
      break;
    }
    return slack >= 0;
  }

  // Which clique ends a pass looks at beyond those outside its blossom: a
  // scan skips the clique vertices labelled T inside a T blossom (nothing
  // comes of such an end: its slack never grows back within the stage, so
  // it needs no mark either); a new blossom looks only at those with an S
  // top.
  enum class Which : std::uint8_t { Looked, Outer };

  // Calls f(w, p, doubled) for each end of vertex x in order: the clique
  // vertices below x (when x is in the clique), x's listed ends, the clique
  // vertices above x; f returns true to stop, and then so does this. Clique
  // vertices inside blossom `skip` (read again after every call, since f may
  // grow it) may be passed over, and more as `which` says; f sees the
  // others.
  template <class F>
  bool for_each_end(Index x, const Index& skip, Which which, F f) {
    if (in_clique(x) && clique_ends(x, skip, which, 0, x - clique_first_, f)) return true;
    if (for_each_listed_end(x, f)) return true;
    return in_clique(x) && clique_ends(x, skip, which, x - clique_first_ + 1, clique_size_, f);
  }
  // The clique ends of x towards clique vertices from..to-1 (positions in
  // the clique).
  template <class F>
  bool clique_ends(Index x, const Index& skip, Which which, Index from, Index to, F f) {
    const Index c = x - clique_first_;
    const auto end_towards = [&](Index a) {
      // Seen from x, the far end of edge {a, c} is endpoint 2e at a below c
      // and 2e+1 at a above.
      const Index e = clique_edge(clique_first_ + a, x);
      return f(clique_first_ + a, a < c ? 2 * e : 2 * e + 1, clique_doubled_);
    };
    if (clique_words_ == 0) {
      for (Index a = from; a < to; ++a) {
        if (end_towards(a)) return true;
      }
      return false;
    }
    const std::size_t words = clique_words_;
    for (std::size_t word = slot(from) / 64; word * 64 < slot(to); ++word) {
      const std::size_t low = std::max(word * 64, slot(from)), high = std::min(word * 64 + 64, slot(to));
      const std::uint64_t span = (high - low == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (high - low)) - 1))
                                 << (low - word * 64);
      const std::uint64_t wanted = which == Which::Outer ? span & clique_outer_[word]
                                                         : span & ~(clique_inner_[word] & ~clique_outer_[word]);
      std::uint64_t bits = wanted & ~clique_members_[slot(skip) * words + word];
      while (bits != 0) {
        const auto a = static_cast<Index>(word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)));
        if (end_towards(a)) return true;
        bits &= bits - 1;
        bits &= ~clique_members_[slot(skip) * words + word];
      }
    }
    return false;
  }

  // Labels vertex or blossom x, keeping the set of clique vertices labelled
  // T.
  void set_label(Index x, std::uint8_t t) {
    label_[slot(x)] = t;
    if (t == kInner) note_inner(x);
    if (clique_words_ == 0 || x < clique_first_ || x >= n_) return;
    const Index a = x - clique_first_;
    const std::uint64_t bit = std::uint64_t{1} << (a % 64);
    if (t == kInner) {
      clique_inner_[slot(a / 64)] |= bit;
    } else {
      clique_inner_[slot(a / 64)] &= ~bit;
    }
  }

  // Notes that the clique vertices inside b have an S top blossom: so they
  // do until the stage ends.
  void mark_outer(Index b) {
    if (clique_words_ == 0) return;
    const std::uint64_t* const inside = &clique_members_[slot(b) * clique_words_];
    for (std::size_t word = 0; word < clique_words_; ++word) clique_outer_[word] |= inside[word];
  }

  // Calls f(b) for every blossom number in use, ascending, as a pass over
  // n..2n-1 that skips the unused ones would. f may retire b itself.
  template <class F>
  void for_each_blossom(F f) {
    for (std::size_t word = 0; word < in_use_.size(); ++word) {
      std::uint64_t bits = in_use_[word];
      while (bits != 0) {
        const auto b = static_cast<Index>(word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)));
        bits &= bits - 1;
        if ((in_use_[word] >> (b % 64) & 1U) != 0) f(b);
      }
    }
  }
  void mark_in_use(Index b, bool used) {
    const std::uint64_t bit = std::uint64_t{1} << (b % 64);
    if (used) {
      in_use_[slot(b / 64)] |= bit;
    } else {
      in_use_[slot(b / 64)] &= ~bit;
    }
  }

  void mark_best(Index x) { with_best_[slot(x) / 64] |= std::uint64_t{1} << (slot(x) % 64); }

  // The lists of the vertices with an S top and of the T top blossoms keep
  // every one the stage labelled (and may keep some that lost the label
  // since: the dual change drops those), each once; so a dual change looks
  // only at the forest, not at every vertex.
  void note_outer(Index x) {
    if (outer_listed_[slot(x)] != 0) return;
    outer_listed_[slot(x)] = 1;
    outer_vertices_.push_back(x);
  }
  void note_inner(Index b) {
    if (inner_listed_[slot(b)] != 0) return;
    inner_listed_[slot(b)] = 1;
    inner_tops_.push_back(b);
  }
  // Empties both lists for a new stage (the marks of a run on a larger
  // graph are kept, all clear).
  void forget_labelled() {
    for (const Index x : outer_vertices_) outer_listed_[slot(x)] = 0;
    for (const Index b : inner_tops_) inner_listed_[slot(b)] = 0;
    outer_vertices_.clear();
    inner_tops_.clear();
    room_for(outer_listed_, slot(n_));
    room_for(inner_listed_, 2 * slot(n_));
  }
  // Drops from both lists those no longer labelled so.
  void drop_unlabelled() {
    std::erase_if(outer_vertices_, [&](Index x) {
      if (label_[slot(in_blossom_[slot(x)])] == kOuter) return false;
      outer_listed_[slot(x)] = 0;
      return true;
    });
    std::erase_if(inner_tops_, [&](Index b) {
      const bool top = b < n_ ? in_blossom_[slot(b)] == b : parent_[slot(b)] == -1;
      if (top && label_[slot(b)] == kInner) return false;
      inner_listed_[slot(b)] = 0;
      return true;
    });
  }

  bool is_allowed(Index k) const { return allowed_[slot(k)] == stamp_; }
  void allow(Index k) { allowed_[slot(k)] = stamp_; }

  // dual[u] + dual[v] - 2·weight, wrapping.
  std::int64_t slack(Index k) const {
    return wrapping_difference(wrapping_sum(dual_[slot(far_[slot(2 * k)])], dual_[slot(far_[slot(2 * k + 1)])]),
                               doubled_[slot(k)]);
  }

  // The slack now of vertex x's best edge.
  std::int64_t vertex_slack(Index x) const {
    return wrapping_difference(wrapping_sum(dual_[slot(best_far_[slot(x)].vertex)], dual_[slot(x)]),
                               best_far_[slot(x)].doubled);
  }

  // The slack now of S top blossom b's best edge.
  std::int64_t outer_slack(Index b) const { return wrapping_difference(best_key_[slot(b)], twice_shift_); }

  void drop_best_edges(Index b) {
    has_best_edges_[slot(b)] = 0;
    best_edges_[slot(b)].clear();
  }

  // Labels w's top blossom t through endpoint p, and what follows from it.
  void assign_label(Index w, std::uint8_t t, Index p) {
    for (;;) {
      const Index b = in_blossom_[slot(w)];
      set_label(w, t);
      label_[slot(b)] = t;
      label_end_[slot(w)] = label_end_[slot(b)] = p;
      best_edge_[slot(w)] = best_edge_[slot(b)] = -1;
      if (t == kOuter) {
        mark_outer(b);
        for (const Index x : leaves(b)) {
          queue_.push_back(x);
          note_outer(x);
        }
        return;
      }
      if (t == kInner) note_inner(b);
      if (t != kInner) return;
      const Index q = mate_[slot(base_[slot(b)])];
      w = far_[slot(q)];
      t = kOuter;
      p = q ^ 1;
    }
  }

  // The vertices inside blossom b, children in order. A blossom's list is
  // kept until its children change or turn (an augmentation through it);
  // it stays valid until the next call that may relist b or a blossom
  // inside it.
  std::span<const Index> leaves(Index b) {
    if (b < n_) return {&vertex_[slot(b)], 1};
    std::vector<Index>& list = leaves_[slot(b)];
    if (listed_[slot(b)] == 0) {
      list.clear();
      for (const Index child : children_[slot(b)]) {
        const std::span<const Index> part = leaves(child);
        list.insert(list.end(), part.begin(), part.end());
      }
      listed_[slot(b)] = 1;
    }
    return list;
  }

  // Scans queued S vertices until the queue is empty or an augmentation
  // happened; whether one did.
  bool scan() {
    // The flat arrays keep their size for the whole run: their addresses are
    // read once, not again after every store the loop makes.
    const Index* const in_blossom = in_blossom_.data();
    const std::int64_t* const dual = dual_.data();
    const std::uint8_t* const label = label_.data();
    Index* const best_edge = best_edge_.data();
    std::uint32_t* const allowed = allowed_.data();
    const std::uint32_t stamp = stamp_;
    while (!queue_.empty()) {
      const Index v = queue_.back();
      queue_.pop_back();
      const std::int64_t dual_v = dual[slot(v)];
      Index bv = in_blossom[slot(v)];
      // Acts on one end of v: far vertex w, far endpoint p; true when it
      // augmented the matching. Most ends are not tight and only offer a
      // least-slack edge; a tight one is acted on out of line, so that the
      // loop over the ends keeps its values in registers.
      const auto look = [&](Index w, Index p, std::int64_t doubled) __attribute__((always_inline)) -> bool {
        const Index bw = in_blossom[slot(w)];
        if (bv == bw) return false;
        const Index k = p >> 1;
        if (allowed[slot(k)] != stamp) [[likely]] {
          const std::int64_t slack = wrapping_difference(wrapping_sum(dual_v, dual[slot(w)]), doubled);
          if (slack > 0) [[likely]] {
            if (label[slot(bw)] == kOuter) {
              if (best_edge[slot(bv)] == -1 || slack < wrapping_difference(best_key_[slot(bv)], twice_shift_)) {
                best_edge[slot(bv)] = k;
                best_key_[slot(bv)] = wrapping_sum(slack, twice_shift_);
                if (bv < n_) {
                  mark_best(bv);
                  best_far_[slot(bv)] = {w, doubled};
                }
              }
            } else if (label[slot(w)] == kFree) {
              if (best_edge[slot(w)] == -1 || slack < vertex_slack(w)) {
                best_edge[slot(w)] = k;
                best_far_[slot(w)] = {v, doubled};
                mark_best(w);
              }
            }
            return false;
          }
          allowed[slot(k)] = stamp;
        }
        if (on_tight(v, w, p)) return true;
        bv = in_blossom[slot(v)];
        return false;
      };
      if (!in_clique(v)) {
        if (for_each_listed_end(v, look)) return true;
      } else if (for_each_end(v, bv, Which::Looked, look)) {
        return true;
      }
    }
    return false;
  }

  // Acts on the tight edge from S vertex v to w (far endpoint p): labels w's
  // top blossom T, closes a blossom, or augments; true when it augmented.
  [[gnu::noinline]] bool on_tight(Index v, Index w, Index p) {
    const Index bw = in_blossom_[slot(w)];
    const Index k = p >> 1;
    const std::uint8_t top = label_[slot(bw)];
    if (top == kFree) {
      // Left unmatched with its dual spent (by the start or a tree that let
      // it go), or free and waiting for a stage of its own: reaching it
      // augments.
      if (any_size_ && mate_[slot(base_[slot(bw)])] == -1) {
        augment(k);
        return true;
      }
      assign_label(w, kInner, p ^ 1);
    } else if (top == kOuter) {
      const Index base = search(v, w);
      if (base == -1) {
        augment(k);
        return true;
      }
      build(base, k);
    } else if (label_[slot(w)] == kFree) {
      set_label(w, kInner);
      label_end_[slot(w)] = p ^ 1;
    }
    return false;
  }

  // Chooses the dual change, applies it and acts on it; false when it ends
  // the algorithm. Of the candidates, the least wins; among equal ones, the
  // first in the order free vertices, S blossoms (vertices, then blossom
  // numbers ascending), T blossoms.
  bool change_duals() {
    struct Least {
      std::int64_t value = 0;
      Index at = -1;
      void offer(std::int64_t candidate, Index where) {
        if (at == -1 || candidate < value) {
          value = candidate;
          at = where;
        }
      }
    };
    Least to_free, between_outer, inner_blossom;
    const Index* const best_edge = best_edge_.data();
    const Index* const in_blossom = in_blossom_.data();
    const std::uint8_t* const label = label_.data();
    const Index* const parent = parent_.data();
    // Only the vertices given a least-slack edge this stage can have one.
    for (std::size_t word = 0; word < with_best_.size(); ++word) {
      for (std::uint64_t bits = with_best_[word]; bits != 0; bits &= bits - 1) {
        const auto x = static_cast<Index>(word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)));
        const Index best = best_edge[slot(x)];
        if (best == -1) continue;
        if (label[slot(in_blossom[slot(x)])] == kFree) {
          to_free.offer(vertex_slack(x), best);
        } else if (parent[slot(x)] == -1 && label[slot(x)] == kOuter) {
          between_outer.offer(outer_slack(x) / 2, best);
        }
      }
    }
    for_each_blossom([&](Index b) {
      if (parent_[slot(b)] != -1) return;
      const Index best = best_edge_[slot(b)];
      if (best != -1 && label_[slot(b)] == kOuter) between_outer.offer(outer_slack(b) / 2, best);
    });
    for_each_blossom([&](Index b) {
      if (label_[slot(b)] == kInner && parent_[slot(b)] == -1) inner_blossom.offer(dual_[slot(b)], b);
    });
    int kind = 0;
    std::int64_t delta = 0;
    Index edge = -1, blossom = -1;
    // Without the most edges to reach, an S vertex may also stop where its
    // dual reaches zero: unmatched, it then costs nothing. The run ends when
    // no tree is left.
    Index spent = -1;
    drop_unlabelled();
    if (any_size_) {
      // The least dual of an S vertex, the first vertex on a tie.
      for (const Index v : outer_vertices_) {
        const std::int64_t d = dual_[slot(v)];
        if (spent == -1 || d < delta || (d == delta && v < spent)) {
          spent = v;
          delta = d;
        }
      }
      if (spent != -1) kind = 1;
    }
    if (to_free.at != -1 && (kind == 0 || to_free.value < delta)) {
      kind = 2;
      delta = to_free.value;
      edge = to_free.at;
    }
    if (between_outer.at != -1 && (kind == 0 || between_outer.value < delta)) {
      kind = 3;
      delta = between_outer.value;
      edge = between_outer.at;
    }
    if (inner_blossom.at != -1 && (kind == 0 || inner_blossom.value < delta)) {
      kind = 4;
      delta = inner_blossom.value;
      blossom = inner_blossom.at;
    }
    // Nothing left to reach: the matching is as heavy as it gets, and the
    // duals are not looked at again.
    if (kind == 0) return false;

    // S vertices go down by delta, T vertices up, free ones stay.
    std::int64_t* const dual = dual_.data();
    for (const Index v : outer_vertices_) dual[slot(v)] = wrapping_difference(dual[slot(v)], delta);
    for (const Index b : inner_tops_) {
      for (const Index v : leaves(b)) dual[slot(v)] = wrapping_sum(dual[slot(v)], delta);
    }
    for_each_blossom([&](Index b) {
      if (parent_[slot(b)] != -1) return;
      const std::uint8_t top = label_[slot(b)];
      if (top == kOuter) dual_[slot(b)] = wrapping_sum(dual_[slot(b)], delta);
      if (top == kInner) dual_[slot(b)] = wrapping_difference(dual_[slot(b)], delta);
    });
    twice_shift_ = wrapping_sum(twice_shift_, wrapping_sum(delta, delta));

    switch (kind) {
      case 1:
        voided_ = spent;
        return true;
      case 2: {
        allow(edge);
        Index first = far_[slot(2 * edge)];
        if (label_[slot(in_blossom_[slot(first)])] == kFree) first = far_[slot(2 * edge + 1)];
        queue_.push_back(first);
        return true;
      }
      case 3:
        allow(edge);
        queue_.push_back(far_[slot(2 * edge)]);
        return true;
      default:
        expand_blossom(blossom, false);
        return true;
    }
  }

  void end_of_stage_expansions() {
    for_each_blossom([&](Index b) {
      if (parent_[slot(b)] == -1 && label_[slot(b)] == kOuter && dual_[slot(b)] == 0) expand_blossom(b, true);
    });
  }

  // The base of the blossom that an edge between two S blossoms closes, or
  // -1 when the edge joins two different trees.
  Index search(Index v, Index w) {
    visited_.clear();
    Index base = -1;
    while (v != -1 || w != -1) {
      const Index b = in_blossom_[slot(v)];
      if ((label_[slot(b)] & kVisited) != 0) {
        base = base_[slot(b)];
        break;
      }
      visited_.push_back(b);
      label_[slot(b)] = kOuter + kVisited;
      if (label_end_[slot(b)] == -1) {
        v = -1;
      } else {
        v = far_[slot(label_end_[slot(b)])];
        v = far_[slot(label_end_[slot(in_blossom_[slot(v)])])];
      }
      if (w != -1) std::swap(v, w);
    }
    for (const Index b : visited_) label_[slot(b)] = kOuter;
    return base;
  }

  void build(Index base, Index k) {
    const Index v = far_[slot(2 * k)], w = far_[slot(2 * k + 1)];
    const Index bb = in_blossom_[slot(base)];
    Index bv = in_blossom_[slot(v)], bw = in_blossom_[slot(w)];
    if (free_slots_.empty()) internal_fault("a free blossom slot");
    const Index b = free_slots_.back();
    free_slots_.pop_back();
    mark_in_use(b, true);
    base_[slot(b)] = base;
    parent_[slot(b)] = -1;
    parent_[slot(bb)] = b;

    std::vector<Index>& path = children_[slot(b)];
    std::vector<Index>& ends = child_edges_[slot(b)];
    path.clear();
    ends.clear();
    while (bv != bb) {
      parent_[slot(bv)] = b;
      path.push_back(bv);
      ends.push_back(label_end_[slot(bv)]);
      bv = in_blossom_[slot(far_[slot(label_end_[slot(bv)])])];
    }
    path.push_back(bb);
    std::reverse(path.begin(), path.end());
    std::reverse(ends.begin(), ends.end());
    ends.push_back(2 * k);
    while (bw != bb) {
      parent_[slot(bw)] = b;
      path.push_back(bw);
      ends.push_back(label_end_[slot(bw)] ^ 1);
      bw = in_blossom_[slot(far_[slot(label_end_[slot(bw)])])];
    }
    label_[slot(b)] = kOuter;
    label_end_[slot(b)] = label_end_[slot(bb)];
    dual_[slot(b)] = 0;
    if (clique_words_ != 0) {
      std::uint64_t* const inside = &clique_members_[slot(b) * clique_words_];
      std::fill(inside, inside + clique_words_, 0);
      for (const Index c : path) {
        const std::uint64_t* const part = &clique_members_[slot(c) * clique_words_];
        for (std::size_t word = 0; word < clique_words_; ++word) inside[word] |= part[word];
      }
      mark_outer(b);
    }

    listed_[slot(b)] = 0;
    for (const Index x : leaves(b)) {
      if (label_[slot(in_blossom_[slot(x)])] == kInner) {
        queue_.push_back(x);
        note_outer(x);
      }
      in_blossom_[slot(x)] = b;
    }

    for (const Index c : path) {
      if (has_best_edges_[slot(c)] != 0) {
        for (const Index edge : best_edges_[slot(c)]) keep_nearest(b, edge);
      } else {
        for (const Index x : leaves(c)) {
          const std::int64_t dual_x = dual_[slot(x)];
          for_each_end(x, b, Which::Outer, [&](Index w, Index p, std::int64_t doubled) {
            const Index bj = in_blossom_[slot(w)];
            if (bj == b || label_[slot(bj)] != kOuter) return false;
            keep_towards(bj, p >> 1, wrapping_difference(wrapping_sum(dual_x, dual_[slot(w)]), doubled));
            return false;
          });
        }
      }
      drop_best_edges(c);
      best_edge_[slot(c)] = -1;
    }
    // The kept edges in the order of the blossoms they lead to.
    std::vector<Index>& best = best_edges_[slot(b)];
    best.clear();
    Index least = -1;
    std::int64_t least_slack = 0;
    for (std::size_t word = 0; word < near_blossoms_.size(); ++word) {
      for (std::uint64_t bits = near_blossoms_[word]; bits != 0; bits &= bits - 1) {
        const auto bj = static_cast<Index>(word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)));
        const Index edge = nearest_[slot(bj)];
        best.push_back(edge);
        if (least == -1 || nearest_slack_[slot(bj)] < least_slack) {
          least = edge;
          least_slack = nearest_slack_[slot(bj)];
        }
        nearest_[slot(bj)] = -1;
      }
      near_blossoms_[word] = 0;
    }
    has_best_edges_[slot(b)] = 1;
    best_edge_[slot(b)] = least;
    best_key_[slot(b)] = wrapping_sum(least_slack, twice_shift_);
  }

  // Keeps `edge` as new blossom b's least-slack edge towards the S blossom
  // at its far end, when it is one and beats the one kept.
  void keep_nearest(Index b, Index edge) {
    Index i = far_[slot(2 * edge)], j = far_[slot(2 * edge + 1)];
    if (in_blossom_[slot(j)] == b) std::swap(i, j);
    const Index bj = in_blossom_[slot(j)];
    if (bj == b || label_[slot(bj)] != kOuter) return;
    keep_towards(bj, edge, slack(edge));
  }
  // Keeps `edge`, of slack `edge_slack`, as the least-slack edge towards S
  // blossom bj when it beats the one kept.
  void keep_towards(Index bj, Index edge, std::int64_t edge_slack) {
    if (nearest_[slot(bj)] == -1) {
      near_blossoms_[slot(bj / 64)] |= std::uint64_t{1} << (bj % 64);
    } else if (edge_slack >= nearest_slack_[slot(bj)]) {
      return;
    }
    nearest_[slot(bj)] = edge;
    nearest_slack_[slot(bj)] = edge_slack;
  }

  void augment(Index k) {
    augment_side(far_[slot(2 * k)], 2 * k + 1);
    augment_side(far_[slot(2 * k + 1)], 2 * k);
  }
  // Matches vertex s through endpoint p (none: -1, leaving s unmatched)
  // and turns the path from s's top blossom up to its tree's root; an
  // unlabelled top (an unmatched one reached) is its own root.
  void augment_side(Index s, Index p) {
    for (;;) {
      const Index bs = in_blossom_[slot(s)];
      if (bs >= n_) augment_blossom(bs, s);
      mate_[slot(s)] = p;
      if (label_[slot(bs)] == kFree || label_end_[slot(bs)] == -1) break;
      const Index t = far_[slot(label_end_[slot(bs)])];
      const Index bt = in_blossom_[slot(t)];
      s = far_[slot(label_end_[slot(bt)])];
      const Index j = far_[slot(label_end_[slot(bt)] ^ 1)];
      if (bt >= n_) augment_blossom(bt, j);
      mate_[slot(j)] = label_end_[slot(bt)];
      p = label_end_[slot(bt)] ^ 1;
    }
  }

  // Makes v the base of b, swapping matched and unmatched edges inside it.
  void augment_blossom(Index b, Index v) {
    Index t = v;
    while (parent_[slot(t)] != b) t = parent_[slot(t)];
    if (t >= n_) augment_blossom(t, v);
    const std::vector<Index>& kids = children_[slot(b)];
    const std::vector<Index>& joins = child_edges_[slot(b)];
    const Index i = place_of(kids, t);
    const auto count = static_cast<Index>(kids.size());
    Index j = i, step = -1, shift = 1;
    if (i % 2 == 1) {
      j -= count;
      step = 1;
      shift = 0;
    }
    while (j != 0) {
      j += step;
      t = cyclic_entry(kids, j);
      const Index p = cyclic_entry(joins, j - shift) ^ shift;
      if (t >= n_) augment_blossom(t, far_[slot(p)]);
      j += step;
      t = cyclic_entry(kids, j);
      if (t >= n_) augment_blossom(t, far_[slot(p ^ 1)]);
      mate_[slot(far_[slot(p)])] = p ^ 1;
      mate_[slot(far_[slot(p ^ 1)])] = p;
    }
    std::rotate(children_[slot(b)].begin(), children_[slot(b)].begin() + i, children_[slot(b)].end());
    listed_[slot(b)] = 0;
    std::rotate(child_edges_[slot(b)].begin(), child_edges_[slot(b)].begin() + i, child_edges_[slot(b)].end());
    base_[slot(b)] = base_[slot(children_[slot(b)][0])];
  }

  // Dissolves b into its children; mid-stage, relabels them to keep the
  // alternating tree valid.
  void expand_blossom(Index b, bool end_of_stage) {
    // Expanding a child retires the child, but b's own lists stay as they
    // are until b is retired below.
    const std::vector<Index>& kids = children_[slot(b)];
    for (const Index s : kids) {
      parent_[slot(s)] = -1;
      if (s < n_) {
        in_blossom_[slot(s)] = s;
      } else if (end_of_stage && dual_[slot(s)] == 0) {
        expand_blossom(s, end_of_stage);
      } else {
        for (const Index x : leaves(s)) in_blossom_[slot(x)] = s;
      }
    }

    if (!end_of_stage && label_[slot(b)] == kInner) {
      const std::vector<Index>& joins = child_edges_[slot(b)];
      const Index entry = in_blossom_[slot(far_[slot(label_end_[slot(b)] ^ 1)])];
      const auto count = static_cast<Index>(kids.size());
      Index j = place_of(kids, entry), step = -1, shift = 1;
      if (j % 2 == 1) {
        j -= count;
        step = 1;
        shift = 0;
      }
      Index p = label_end_[slot(b)];
      while (j != 0) {
        set_label(far_[slot(p ^ 1)], kFree);
        set_label(far_[slot(cyclic_entry(joins, j - shift) ^ shift ^ 1)], kFree);
        assign_label(far_[slot(p ^ 1)], kInner, p);
        allow(cyclic_entry(joins, j - shift) / 2);
        j += step;
        p = cyclic_entry(joins, j - shift) ^ shift;
        allow(p / 2);
        j += step;
      }
      Index bv = cyclic_entry(kids, j);
      set_label(far_[slot(p ^ 1)], kInner);
      set_label(bv, kInner);
      label_end_[slot(far_[slot(p ^ 1)])] = label_end_[slot(bv)] = p;
      best_edge_[slot(bv)] = -1;
      j += step;
      while (cyclic_entry(kids, j) != entry) {
        bv = cyclic_entry(kids, j);
        if (label_[slot(bv)] == kOuter) {
          j += step;
          continue;
        }
        for (const Index x : leaves(bv)) {
          if (label_[slot(x)] == kFree) continue;
          set_label(x, kFree);
          set_label(far_[slot(mate_[slot(base_[slot(bv)])])], kFree);
          assign_label(x, kInner, label_end_[slot(x)]);
          break;
        }
        j += step;
      }
    }

    label_[slot(b)] = kFree;
    label_end_[slot(b)] = -1;
    children_[slot(b)].clear();
    child_edges_[slot(b)].clear();
    base_[slot(b)] = -1;
    drop_best_edges(b);
    best_edge_[slot(b)] = -1;
    listed_[slot(b)] = 0;
    free_slots_.push_back(b);
    mark_in_use(b, false);
  }

  Index n_ = 0;
  bool any_size_ = false;
  std::vector<Index> far_;               // 2m: the vertex at each endpoint
  std::vector<std::int64_t> doubled_;    // m: twice each weight, wrapping
  // Per vertex, its edges' far ends in input order, placed from
  // first_end_[x] (all 2m of them, or when the edges come in rows the m
  // ends at second vertices, a row's own ends read where they are): the
  // vertex there and the endpoint number (edge k has endpoint 2k at its
  // first vertex and 2k+1 at its second, so p/2 is the edge and p^1 the
  // near end). Kept together, so that placing an end
  // writes one line of memory, not two: the ends of a large shot land all
  // over the list. The edge's weight is read from doubled_: placing it too
  // would double the bytes written where they land far apart.
  struct End {
    Index vertex;
    Index p;
  };
  std::vector<Index> first_end_;         // n+2
  std::vector<End> ends_;                // 2m, or m when the edges come in rows
  // n+1: vertex x's own row, listed edges row_first_[x]..row_first_[x+1]
  // (x their first vertex), when the edges come in rows; all zero otherwise.
  // Its ends are read from far_ and doubled_, not placed.
  std::vector<Index> row_first_;
  std::vector<Index> mate_;              // n: far endpoint of the matched edge
  std::vector<std::uint8_t> label_;      // 2n
  std::vector<Index> label_end_;         // 2n: endpoint the label came through
  std::vector<Index> in_blossom_;        // n: top-level blossom of each vertex
  std::vector<Index> parent_;            // 2n
  std::vector<std::vector<Index>> children_;     // 2n: cyclic, the base's child first
  std::vector<Index> base_;                      // 2n: -1 for an unused number
  std::vector<std::vector<Index>> child_edges_;  // 2n: endpoint joining child i and i+1
  std::vector<std::vector<Index>> leaves_;       // 2n: per blossom, its vertices in order, when listed_
  std::vector<std::uint8_t> listed_;             // 2n
  std::vector<Index> vertex_;                    // n: entry x is x, a vertex's own list of leaves
  std::vector<Index> best_edge_;                 // 2n: least-slack edge towards an S blossom
  // n: for a vertex's best edge, its far vertex and twice its weight, so
  // that its slack is read from the vertices' lists, not the edges'.
  struct FarEnd {
    Index vertex;
    std::int64_t doubled;
  };
  std::vector<FarEnd> best_far_;
  // 2n: for an S top blossom's best edge, whose two ends stay S for the rest
  // of the stage, its slack plus twice_shift_ when it was chosen: each dual
  // change takes twice its size off both, so the slack now is the key less
  // twice_shift_ now (all wrapping, as the slack itself is).
  std::vector<std::int64_t> best_key_;
  std::int64_t twice_shift_ = 0;  // twice the dual changes of this stage
  std::vector<std::vector<Index>> best_edges_;   // 2n: per other S blossom, when has_best_edges_
  std::vector<std::uint8_t> has_best_edges_;     // 2n
  std::vector<Index> free_slots_;                // unused blossom numbers
  std::vector<std::int64_t> dual_;               // 2n: doubled vertex duals, blossom duals
  std::vector<std::uint32_t> allowed_;           // m: the stamp of the stage that found it tight
  std::uint32_t stamp_ = 0;
  std::vector<Index> queue_;                     // S vertices to scan, last in first out
  std::vector<Index> outer_vertices_;            // the vertices labelled S this stage, a superset
  std::vector<Index> inner_tops_;                // the top blossoms labelled T this stage, a superset
  std::vector<std::uint8_t> outer_listed_;       // n or more: in outer_vertices_
  std::vector<std::uint8_t> inner_listed_;       // 2n or more: in inner_tops_
  Index voided_ = -1;                            // an S vertex whose dual the last change spent
  // Scratch kept so that a run allocates little: the blossoms a search
  // visited, and per top blossom the least-slack edge a new blossom has
  // towards it (-1 between builds).
  std::vector<Index> visited_;
  std::vector<Index> nearest_;
  std::vector<std::int64_t> nearest_slack_;  // the slack of each kept nearest_ edge
  std::vector<std::uint64_t> near_blossoms_;  // 2n bits: the blossoms nearest_ holds an edge towards
  std::vector<std::uint64_t> in_use_;        // 2n bits: the blossom numbers in use
  std::vector<std::uint64_t> with_best_;     // n bits: vertices given a least-slack edge this stage
  std::vector<std::uint64_t> unmatched_;     // n bits: a superset of the unmatched vertices
  std::size_t edge_count_ = 0;  // this run's edges, listed and clique
  // The clique: its vertices from clique_first_ on (clique_size_ of them),
  // its edges numbered from clique_start_, all of doubled weight
  // clique_doubled_; per vertex and blossom, when the clique is small, the
  // set of clique vertices inside it (a blossom's made when it is built).
  Index clique_first_ = 0;
  Index clique_size_ = 0;
  Index clique_start_ = 0;
  std::int64_t clique_doubled_ = 0;
  std::size_t clique_words_ = 0;
  std::vector<Index> clique_row_;  // per clique position a: edge {a, b} is clique_row_[a] + b, for a below b
  std::vector<std::uint64_t> clique_members_;  // 2n·clique_words_
  std::vector<std::uint64_t> clique_outer_;    // clique_words_: the clique vertices with an S top this stage
  std::vector<std::uint64_t> clique_inner_;    // clique_words_: the clique vertices labelled T themselves
};

}  // namespace

std::vector<std::optional<std::size_t>> max_weight_matching(std::size_t n, std::span<const Edge> edges) {
  return *max_weight_matching(n, edges, nullptr);
}

std::optional<std::vector<std::optional<std::size_t>>> max_weight_matching(std::size_t n,
                                                                           std::span<const Edge> edges,
                                                                           const std::atomic<bool>* stop) {
  return max_weight_matching(n, edges, stop, {});
}

namespace {

// Runs the stages on a prepared run; false when `stop` ended it.
bool run_stages_only(BlossomRun& run, std::size_t n, const std::atomic<bool>* stop) {
  for (std::size_t stage = 0; stage < n; ++stage) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
    if (!run.stage()) break;
  }
  return true;
}

// Runs the stages on a prepared run: the mates, or none when `stop` ended it.
std::optional<std::vector<std::optional<std::size_t>>> run_stages(BlossomRun& run, std::size_t n,
                                                                  const std::atomic<bool>* stop) {
  const bool finished = run_stages_only(run, n, stop);
  std::vector<std::optional<std::size_t>> matched(n);
  if (finished) {
    for (std::size_t x = 0; x < n; ++x) {
      const Index partner = run.partner(static_cast<Index>(x));
      if (partner != -1) matched[x] = static_cast<std::size_t>(partner);
    }
  }
  run.release_if_large();
  if (!finished) return std::nullopt;
  return matched;
}

// Each thread keeps its run's storage for the next graph: a decoder matches
// one small graph per shot.
thread_local BlossomRun kept_run;

// A run on more edge ends than this gives its lists back, and those of
// this many edges are kept whatever the run.
constexpr std::size_t kKeptListedEnds = BlossomRun::kept_ends();
constexpr std::size_t kSmallListedEdges = BlossomRun::small_edges();

}  // namespace

std::optional<std::vector<std::optional<std::size_t>>> max_weight_matching(std::size_t n,
                                                                           std::span<const Edge> edges,
                                                                           const std::atomic<bool>* stop,
                                                                           std::span<const std::size_t> start) {
  if (edges.empty()) {
    if (!start.empty()) internal_fault("a starting matching edge beyond the graph");
    return std::vector<std::optional<std::size_t>>(n);
  }
  kept_run.fit_room(n, edges.size());
  kept_run.prepare(n, edges);
  for (const std::size_t k : start) kept_run.start_with(k);
  return run_stages(kept_run, n, stop);
}

std::optional<std::vector<std::optional<std::size_t>>> max_weight_matching(
    std::size_t n, std::span<const Edge> edges, Clique clique, const std::atomic<bool>* stop,
    std::span<const std::pair<std::size_t, std::size_t>> start) {
  if (clique.first > n) internal_fault("a clique starting past the graph");
  if (edges.empty() && n - clique.first < 2) {
    if (!start.empty()) internal_fault("a starting pair that is no clique edge");
    return std::vector<std::optional<std::size_t>>(n);
  }
  const std::size_t kc = n - clique.first;
  kept_run.fit_room(n, edges.size() + (kc > 1 ? kc * (kc - 1) / 2 : 0));
  kept_run.prepare(n, edges, clique.first, clique.weight);
  for (const auto& [x, y] : start) kept_run.start_with_pair(x, y);
  return run_stages(kept_run, n, stop);
}

std::optional<std::vector<std::optional<std::size_t>>> heaviest_matching(std::size_t n, std::span<const Edge> edges,
                                                                         const std::atomic<bool>* stop) {
  if (edges.empty()) return std::vector<std::optional<std::size_t>>(n);
  kept_run.fit_room(n, edges.size());
  kept_run.prepare(n, edges, SIZE_MAX, 0, true);
  return run_stages(kept_run, n, stop);
}

std::optional<std::span<const std::uint32_t>> heaviest_matching_edges(std::size_t n, std::span<const Edge> edges,
                                                                     const std::atomic<bool>* stop,
                                                                     EdgeLimits limits) {
  thread_local std::vector<std::uint32_t> matched;
  matched.clear();
  if (edges.empty()) return std::span<const std::uint32_t>(matched);
  kept_run.fit_room(n, edges.size());
  kept_run.prepare(n, edges, SIZE_MAX, 0, true, limits);
  const bool stopped = !run_stages_only(kept_run, n, stop);
  if (!stopped) kept_run.matched_edges(matched);
  kept_run.release_if_large();
  if (stopped) return std::nullopt;
  return std::span<const std::uint32_t>(matched);
}

namespace {

// The duals of this thread's last run, or of no run (every dual 0).
class KeptRunDuals final : public RunDuals {
 public:
  explicit KeptRunDuals(bool ran) : ran_(ran) {}
  std::int64_t doubled(std::size_t x) const override { return ran_ ? kept_run.doubled_dual(static_cast<Index>(x)) : 0; }
  bool covers(std::size_t u, std::size_t v, std::int64_t weight) const override {
    if (!ran_) return weight <= 0;
    return kept_run.covers(static_cast<Index>(u), static_cast<Index>(v), wrapping_sum(weight, weight));
  }

 private:
  bool ran_;
};

}  // namespace

std::optional<std::span<const std::uint32_t>> heaviest_matching_edges_from(std::size_t n, std::span<const Edge> edges,
                                                                           std::span<const std::uint32_t> first,
                                                                           const std::atomic<bool>* stop,
                                                                           EdgeLimits limits,
                                                                           EdgesElsewhere* elsewhere) {
  thread_local std::vector<std::uint32_t> matched;
  // The numbers of the edges the run reads, ascending, and those edges in
  // that order; the edges found elsewhere, numbered after `edges`.
  thread_local std::vector<std::uint32_t> reading;
  thread_local std::vector<Edge> read;
  thread_local std::vector<std::uint32_t> uncovered;
  thread_local std::vector<Edge> found;
  matched.clear();
  // Every listed edge may be read by the last run.
  kept_run.fit_room(n, edges.size());
  if (read.capacity() > std::max<std::size_t>(edges.size(), kSmallListedEdges)) {
    read = std::vector<Edge>();
    reading = std::vector<std::uint32_t>();
    uncovered = std::vector<std::uint32_t>();
  }
  found.clear();
  reading.assign(first.begin(), first.end());
  for (std::size_t at = 0; at < reading.size(); ++at) {
    if (reading[at] >= edges.size() || (at > 0 && reading[at] <= reading[at - 1])) {
      internal_fault("the first edges to read are not ascending numbers of edges");
    }
  }
  const auto edge_of = [&](std::uint32_t e) -> const Edge& {
    return e < edges.size() ? edges[e] : found[e - edges.size()];
  };
  for (;;) {
    if (edges.size() + found.size() >= std::numeric_limits<std::uint32_t>::max()) {
      internal_fault("a matching graph too large for its indices");
    }
    read.clear();
    for (const std::uint32_t e : reading) read.push_back(edge_of(e));
    if (!read.empty()) {
      kept_run.prepare(n, read, SIZE_MAX, 0, true, limits);
      if (!run_stages_only(kept_run, n, stop)) {
        kept_run.release_if_large();
        return std::nullopt;
      }
    }
    // The edges left unread that the duals leave uncovered are read too, by
    // a run anew; an unread edge outside the limits stops the program as a
    // read one does. With none read, every dual is 0, and every listed edge
    // is read.
    uncovered.clear();
    if (read.empty()) {
      for (std::size_t e = 0; e < edges.size(); ++e) uncovered.push_back(static_cast<std::uint32_t>(e));
    } else {
      kept_run.uncovered(edges, reading, limits, uncovered);
    }
    if (uncovered.empty() && elsewhere != nullptr) {
      const std::size_t before = found.size();
      elsewhere->uncovered(KeptRunDuals(!read.empty()), found);
      for (std::size_t f = before; f < found.size(); ++f) {
        uncovered.push_back(static_cast<std::uint32_t>(edges.size() + f));
      }
    }
    if (uncovered.empty()) break;
    const std::size_t before = reading.size();
    reading.insert(reading.end(), uncovered.begin(), uncovered.end());
    std::inplace_merge(reading.begin(), reading.begin() + static_cast<std::ptrdiff_t>(before), reading.end());
  }
  if (!read.empty()) {
    kept_run.matched_edges(matched);
    for (std::uint32_t& e : matched) e = reading[e];
    std::sort(matched.begin(), matched.end());
  }
  kept_run.release_if_large();
  // The lists of a run on many edges go back as the run's own do.
  if (2 * read.capacity() > kKeptListedEnds) {
    read = std::vector<Edge>();
    reading = std::vector<std::uint32_t>();
    uncovered = std::vector<std::uint32_t>();
    found = std::vector<Edge>();
  }
  return std::span<const std::uint32_t>(matched);
}

std::uint64_t matching_bytes(std::size_t n, std::size_t edges, std::size_t clique) {
  const std::uint64_t clique_edges = clique > 1 ? std::uint64_t{clique} * (clique - 1) / 2 : 0;
  if (n >= kMostVertices || edges >= kMostVertices || clique_edges >= kMostVertices - edges) return UINT64_MAX;
  return BlossomRun::bytes_for(n, edges, clique);
}

}  // namespace kiv_zuverur::zuverur_match
