// The blossom matcher as it was before its indices moved into flat arrays:
// kept for the tests, which check that the matcher in use returns the very
// same matching, ties included, on many graphs.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "result.hpp"
#include "zuverur_match/zuverur_match.hpp"

namespace kiv_zuverur::zuverur_match::reference {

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


namespace detail {

// Signed sums that wrap rather than overflow.
inline std::int64_t wrap_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline std::int64_t wrap_sub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

// Entry j of a cyclic list, a negative j counting from the end.
inline std::int64_t cyclic(const std::vector<std::int64_t>& list, std::int64_t j) {
  const auto size = static_cast<std::int64_t>(list.size());
  return list[static_cast<std::size_t>(((j % size) + size) % size)];
}

inline std::int64_t position_of(const std::vector<std::int64_t>& list, std::int64_t value) {
  const auto found = std::find(list.begin(), list.end(), value);
  if (found == list.end()) internal_fault("a child missing from its parent blossom");
  return found - list.begin();
}

inline std::size_t at(std::int64_t index) { return static_cast<std::size_t>(index); }

// The run's steps that work on the whole state at once: the scan of a stage,
// the blossom search, building a blossom and augmenting along an edge.
class Run {
 public:
  explicit Run(Blossom& state) : s_(state) {}

  // One stage; whether it augmented the matching.
  bool stage() {
    const std::int64_t n = s_.n;
    std::fill(s_.label.begin(), s_.label.end(), Blossom::kFree);
    std::fill(s_.best_edge.begin(), s_.best_edge.end(), -1);
    for (std::int64_t b = n; b < 2 * n; ++b) s_.best_edges[at(b)].reset();
    std::fill(s_.allowed.begin(), s_.allowed.end(), 0);
    s_.queue.clear();
    for (std::int64_t x = 0; x < n; ++x) {
      if (s_.mate[at(x)] == -1 && s_.label[at(s_.in_blossom[at(x)])] == Blossom::kFree) {
        s_.assign_label(x, Blossom::kOuter, -1);
      }
    }
    for (;;) {
      if (scan()) {
        end_of_stage_expansions();
        return true;
      }
      if (!change_duals()) return false;
    }
  }

 private:
  // Scans queued S vertices until the queue is empty or an augmentation
  // happened; whether one did.
  bool scan() {
    while (!s_.queue.empty()) {
      const std::int64_t v = s_.queue.back();
      s_.queue.pop_back();
      for (const std::int64_t p : s_.incident[at(v)]) {
        const std::int64_t k = p / 2;
        const std::int64_t w = s_.endpoints[at(p)];
        if (s_.in_blossom[at(v)] == s_.in_blossom[at(w)]) continue;
        std::int64_t slack = 0;
        if (s_.allowed[at(k)] == 0) {
          slack = s_.slack(k);
          if (slack <= 0) s_.allowed[at(k)] = 1;
        }
        const std::uint8_t top = s_.label[at(s_.in_blossom[at(w)])];
        if (s_.allowed[at(k)] != 0) {
          if (top == Blossom::kFree) {
            s_.assign_label(w, Blossom::kInner, p ^ 1);
          } else if (top == Blossom::kOuter) {
            const std::int64_t base = search(v, w);
            if (base != -1) {
              build(base, k);
            } else {
              augment(k);
              return true;
            }
          } else if (s_.label[at(w)] == Blossom::kFree) {
            s_.label[at(w)] = Blossom::kInner;
            s_.label_end[at(w)] = p ^ 1;
          }
        } else if (top == Blossom::kOuter) {
          const std::int64_t b = s_.in_blossom[at(v)];
          if (s_.best_edge[at(b)] == -1 || slack < s_.slack(s_.best_edge[at(b)])) s_.best_edge[at(b)] = k;
        } else if (s_.label[at(w)] == Blossom::kFree) {
          if (s_.best_edge[at(w)] == -1 || slack < s_.slack(s_.best_edge[at(w)])) s_.best_edge[at(w)] = k;
        }
      }
    }
    return false;
  }

  // Chooses the dual change, applies it and acts on it; false when it ends
  // the algorithm.
  bool change_duals() {
    const std::int64_t n = s_.n;
    int kind = 0;
    std::int64_t delta = 0, edge = -1, blossom = -1;
    const auto offer = [&](int candidate_kind, std::int64_t value, std::int64_t candidate_edge,
                           std::int64_t candidate_blossom) {
      if (kind == 0 || value < delta) {
        kind = candidate_kind;
        delta = value;
        edge = candidate_edge;
        blossom = candidate_blossom;
      }
    };
    for (std::int64_t x = 0; x < n; ++x) {
      if (s_.label[at(s_.in_blossom[at(x)])] == Blossom::kFree && s_.best_edge[at(x)] != -1) {
        offer(2, s_.slack(s_.best_edge[at(x)]), s_.best_edge[at(x)], -1);
      }
    }
    for (std::int64_t b = 0; b < 2 * n; ++b) {
      if (s_.parent[at(b)] == -1 && s_.label[at(b)] == Blossom::kOuter && s_.best_edge[at(b)] != -1) {
        offer(3, s_.slack(s_.best_edge[at(b)]) / 2, s_.best_edge[at(b)], -1);
      }
    }
    for (std::int64_t b = n; b < 2 * n; ++b) {
      if (s_.base[at(b)] != -1 && s_.parent[at(b)] == -1 && s_.label[at(b)] == Blossom::kInner) {
        offer(4, s_.dual[at(b)], -1, b);
      }
    }
    if (kind == 0) {
      kind = 1;
      delta = *std::min_element(s_.dual.begin(), s_.dual.begin() + n);
      delta = std::max<std::int64_t>(0, delta);
    }

    for (std::int64_t v = 0; v < n; ++v) {
      const std::uint8_t top = s_.label[at(s_.in_blossom[at(v)])];
      if (top == Blossom::kOuter) s_.dual[at(v)] = wrap_sub(s_.dual[at(v)], delta);
      if (top == Blossom::kInner) s_.dual[at(v)] = wrap_add(s_.dual[at(v)], delta);
    }
    for (std::int64_t b = n; b < 2 * n; ++b) {
      if (s_.base[at(b)] == -1 || s_.parent[at(b)] != -1) continue;
      if (s_.label[at(b)] == Blossom::kOuter) s_.dual[at(b)] = wrap_add(s_.dual[at(b)], delta);
      if (s_.label[at(b)] == Blossom::kInner) s_.dual[at(b)] = wrap_sub(s_.dual[at(b)], delta);
    }

    switch (kind) {
      case 1:
        return false;
      case 2: {
        s_.allowed[at(edge)] = 1;
        const Edge& e = s_.edges[at(edge)];
        auto first = static_cast<std::int64_t>(e.u);
        if (s_.label[at(s_.in_blossom[at(first)])] == Blossom::kFree) first = static_cast<std::int64_t>(e.v);
        s_.queue.push_back(first);
        return true;
      }
      case 3:
        s_.allowed[at(edge)] = 1;
        s_.queue.push_back(static_cast<std::int64_t>(s_.edges[at(edge)].u));
        return true;
      default:
        s_.expand_blossom(blossom, false);
        return true;
    }
  }

  void end_of_stage_expansions() {
    for (std::int64_t b = s_.n; b < 2 * s_.n; ++b) {
      if (s_.parent[at(b)] == -1 && s_.base[at(b)] != -1 && s_.label[at(b)] == Blossom::kOuter &&
          s_.dual[at(b)] == 0) {
        s_.expand_blossom(b, true);
      }
    }
  }

  // The base of the blossom that an edge between two S blossoms closes, or
  // -1 when the edge joins two different trees.
  std::int64_t search(std::int64_t v, std::int64_t w) {
    std::vector<std::int64_t>& visited = visited_;
    visited.clear();
    std::int64_t base = -1;
    while (v != -1 || w != -1) {
      const std::int64_t b = s_.in_blossom[at(v)];
      if ((s_.label[at(b)] & Blossom::kVisited) != 0) {
        base = s_.base[at(b)];
        break;
      }
      visited.push_back(b);
      s_.label[at(b)] = Blossom::kOuter + Blossom::kVisited;
      if (s_.label_end[at(b)] == -1) {
        v = -1;
      } else {
        v = s_.endpoints[at(s_.label_end[at(b)])];
        v = s_.endpoints[at(s_.label_end[at(s_.in_blossom[at(v)])])];
      }
      if (w != -1) std::swap(v, w);
    }
    for (const std::int64_t b : visited) s_.label[at(b)] = Blossom::kOuter;
    return base;
  }

  void build(std::int64_t base, std::int64_t k) {
    const std::int64_t n = s_.n;
    const std::int64_t v = s_.endpoints[at(2 * k)], w = s_.endpoints[at(2 * k + 1)];
    const std::int64_t bb = s_.in_blossom[at(base)];
    std::int64_t bv = s_.in_blossom[at(v)], bw = s_.in_blossom[at(w)];
    if (s_.free_slots.empty()) internal_fault("a free blossom slot");
    const std::int64_t b = s_.free_slots.back();
    s_.free_slots.pop_back();
    s_.base[at(b)] = base;
    s_.parent[at(b)] = -1;
    s_.parent[at(bb)] = b;

    std::vector<std::int64_t> path, ends;
    while (bv != bb) {
      s_.parent[at(bv)] = b;
      path.push_back(bv);
      ends.push_back(s_.label_end[at(bv)]);
      bv = s_.in_blossom[at(s_.endpoints[at(s_.label_end[at(bv)])])];
    }
    path.push_back(bb);
    std::reverse(path.begin(), path.end());
    std::reverse(ends.begin(), ends.end());
    ends.push_back(2 * k);
    while (bw != bb) {
      s_.parent[at(bw)] = b;
      path.push_back(bw);
      ends.push_back(s_.label_end[at(bw)] ^ 1);
      bw = s_.in_blossom[at(s_.endpoints[at(s_.label_end[at(bw)])])];
    }
    s_.children[at(b)] = path;
    s_.child_edges[at(b)] = std::move(ends);
    s_.label[at(b)] = Blossom::kOuter;
    s_.label_end[at(b)] = s_.label_end[at(bb)];
    s_.dual[at(b)] = 0;

    for (const std::int64_t x : s_.leaves(b)) {
      if (s_.label[at(s_.in_blossom[at(x)])] == Blossom::kInner) s_.queue.push_back(x);
      s_.in_blossom[at(x)] = b;
    }

    std::vector<std::int64_t>& table = nearest_;
    table.resize(at(2 * n), -1);
    std::vector<std::int64_t> lists;
    for (const std::int64_t c : path) {
      lists.clear();
      if (s_.best_edges[at(c)]) {
        lists = *s_.best_edges[at(c)];
      } else {
        for (const std::int64_t x : s_.leaves(c)) {
          for (const std::int64_t p : s_.incident[at(x)]) lists.push_back(p / 2);
        }
      }
      for (const std::int64_t edge : lists) {
        std::int64_t i = static_cast<std::int64_t>(s_.edges[at(edge)].u);
        std::int64_t j = static_cast<std::int64_t>(s_.edges[at(edge)].v);
        if (s_.in_blossom[at(j)] == b) std::swap(i, j);
        const std::int64_t bj = s_.in_blossom[at(j)];
        if (bj != b && s_.label[at(bj)] == Blossom::kOuter &&
            (table[at(bj)] == -1 || s_.slack(edge) < s_.slack(table[at(bj)]))) {
          table[at(bj)] = edge;
        }
      }
      s_.best_edges[at(c)].reset();
      s_.best_edge[at(c)] = -1;
    }
    std::vector<std::int64_t> best;
    for (std::int64_t& edge : table) {
      if (edge != -1) best.push_back(edge);
      edge = -1;
    }
    s_.best_edge[at(b)] = -1;
    for (const std::int64_t edge : best) {
      if (s_.best_edge[at(b)] == -1 || s_.slack(edge) < s_.slack(s_.best_edge[at(b)])) s_.best_edge[at(b)] = edge;
    }
    s_.best_edges[at(b)] = std::move(best);
  }

  void augment(std::int64_t k) {
    const std::int64_t n = s_.n;
    const std::pair<std::int64_t, std::int64_t> sides[] = {{s_.endpoints[at(2 * k)], 2 * k + 1},
                                                           {s_.endpoints[at(2 * k + 1)], 2 * k}};
    for (auto [s, p] : sides) {
      for (;;) {
        const std::int64_t bs = s_.in_blossom[at(s)];
        if (bs >= n) s_.augment_blossom(bs, s);
        s_.mate[at(s)] = p;
        if (s_.label_end[at(bs)] == -1) break;
        const std::int64_t t = s_.endpoints[at(s_.label_end[at(bs)])];
        const std::int64_t bt = s_.in_blossom[at(t)];
        s = s_.endpoints[at(s_.label_end[at(bt)])];
        const std::int64_t j = s_.endpoints[at(s_.label_end[at(bt)] ^ 1)];
        if (bt >= n) s_.augment_blossom(bt, j);
        s_.mate[at(j)] = s_.label_end[at(bt)];
        p = s_.label_end[at(bt)] ^ 1;
      }
    }
  }

  Blossom& s_;
  // Scratch kept between calls so that a run allocates once: the blossoms
  // a search visited, and per top blossom the least-slack edge a new
  // blossom has towards it (-1 between builds).
  std::vector<std::int64_t> visited_;
  std::vector<std::int64_t> nearest_;
};

}  // namespace detail
using namespace detail;

inline Blossom::Blossom(std::size_t vertices, std::span<const Edge> input) : edges(input), n(static_cast<std::int64_t>(vertices)) {
  const std::size_t m = input.size();
  endpoints.resize(2 * m);
  incident.resize(vertices);
  std::vector<std::size_t> degree(vertices, 0);
  for (const Edge& e : input) {
    if (e.u < vertices) ++degree[e.u];
    if (e.v < vertices) ++degree[e.v];
  }
  for (std::size_t x = 0; x < vertices; ++x) incident[x].reserve(degree[x]);
  for (std::size_t k = 0; k < m; ++k) {
    const Edge& e = input[k];
    if (e.u >= vertices || e.v >= vertices) internal_fault("a matching edge names a vertex beyond the graph");
    endpoints[2 * k] = static_cast<std::int64_t>(e.u);
    endpoints[2 * k + 1] = static_cast<std::int64_t>(e.v);
    incident[e.u].push_back(static_cast<std::int64_t>(2 * k + 1));
    incident[e.v].push_back(static_cast<std::int64_t>(2 * k));
  }
  std::int64_t most = 0;
  for (const Edge& e : input) most = std::max(most, e.weight);
  mate.assign(vertices, -1);
  label.assign(2 * vertices, kFree);
  label_end.assign(2 * vertices, -1);
  in_blossom.resize(vertices);
  for (std::size_t x = 0; x < vertices; ++x) in_blossom[x] = static_cast<std::int64_t>(x);
  parent.assign(2 * vertices, -1);
  children.resize(2 * vertices);
  base.assign(2 * vertices, -1);
  for (std::size_t x = 0; x < vertices; ++x) base[x] = static_cast<std::int64_t>(x);
  child_edges.resize(2 * vertices);
  best_edge.assign(2 * vertices, -1);
  best_edges.resize(2 * vertices);
  for (std::size_t b = vertices; b < 2 * vertices; ++b) free_slots.push_back(static_cast<std::int64_t>(b));
  dual.assign(2 * vertices, 0);
  std::fill(dual.begin(), dual.begin() + static_cast<std::ptrdiff_t>(vertices), most);
  allowed.assign(m, 0);
}

inline std::int64_t Blossom::slack(std::int64_t k) const {
  const Edge& e = edges[at(k)];
  return wrap_sub(wrap_add(dual[e.u], dual[e.v]), wrap_add(e.weight, e.weight));
}

inline void Blossom::assign_label(std::int64_t w, std::uint8_t t, std::int64_t p) {
  const std::int64_t b = in_blossom[at(w)];
  label[at(w)] = label[at(b)] = t;
  label_end[at(w)] = label_end[at(b)] = p;
  best_edge[at(w)] = best_edge[at(b)] = -1;
  if (t == kOuter) {
    add_leaves(b, queue);
  } else if (t == kInner) {
    const std::int64_t q = mate[at(base[at(b)])];
    assign_label(endpoints[at(q)], kOuter, q ^ 1);
  }
}

inline std::vector<std::int64_t> Blossom::leaves(std::int64_t b) const {
  std::vector<std::int64_t> out;
  add_leaves(b, out);
  return out;
}

inline void Blossom::add_leaves(std::int64_t b, std::vector<std::int64_t>& out) const {
  if (b < n) {
    out.push_back(b);
    return;
  }
  for (const std::int64_t child : children[at(b)]) add_leaves(child, out);
}

inline void Blossom::augment_blossom(std::int64_t b, std::int64_t v) {
  std::int64_t t = v;
  while (parent[at(t)] != b) t = parent[at(t)];
  if (t >= n) augment_blossom(t, v);
  const std::vector<std::int64_t>& kids = children[at(b)];
  const std::vector<std::int64_t>& joins = child_edges[at(b)];
  const std::int64_t i = position_of(kids, t);
  const auto count = static_cast<std::int64_t>(kids.size());
  std::int64_t j = i, step = -1, shift = 1;
  if (i % 2 == 1) {
    j -= count;
    step = 1;
    shift = 0;
  }
  while (j != 0) {
    j += step;
    t = cyclic(kids, j);
    const std::int64_t p = cyclic(joins, j - shift) ^ shift;
    if (t >= n) augment_blossom(t, endpoints[at(p)]);
    j += step;
    t = cyclic(kids, j);
    if (t >= n) augment_blossom(t, endpoints[at(p ^ 1)]);
    mate[at(endpoints[at(p)])] = p ^ 1;
    mate[at(endpoints[at(p ^ 1)])] = p;
  }
  std::rotate(children[at(b)].begin(), children[at(b)].begin() + i, children[at(b)].end());
  std::rotate(child_edges[at(b)].begin(), child_edges[at(b)].begin() + i, child_edges[at(b)].end());
  base[at(b)] = base[at(children[at(b)][0])];
}

inline void Blossom::expand_blossom(std::int64_t b, bool end_of_stage) {
  // A copy: expanding a child retires it, but never changes b's own lists.
  const std::vector<std::int64_t> kids = children[at(b)];
  for (const std::int64_t s : kids) {
    parent[at(s)] = -1;
    if (s < n) {
      in_blossom[at(s)] = s;
    } else if (end_of_stage && dual[at(s)] == 0) {
      expand_blossom(s, end_of_stage);
    } else {
      for (const std::int64_t x : leaves(s)) in_blossom[at(x)] = s;
    }
  }

  if (!end_of_stage && label[at(b)] == kInner) {
    const std::vector<std::int64_t>& joins = child_edges[at(b)];
    const std::int64_t entry = in_blossom[at(endpoints[at(label_end[at(b)] ^ 1)])];
    const auto count = static_cast<std::int64_t>(kids.size());
    std::int64_t j = position_of(kids, entry), step = -1, shift = 1;
    if (j % 2 == 1) {
      j -= count;
      step = 1;
      shift = 0;
    }
    std::int64_t p = label_end[at(b)];
    while (j != 0) {
      label[at(endpoints[at(p ^ 1)])] = kFree;
      label[at(endpoints[at(cyclic(joins, j - shift) ^ shift ^ 1)])] = kFree;
      assign_label(endpoints[at(p ^ 1)], kInner, p);
      allowed[at(cyclic(joins, j - shift) / 2)] = 1;
      j += step;
      p = cyclic(joins, j - shift) ^ shift;
      allowed[at(p / 2)] = 1;
      j += step;
    }
    std::int64_t bv = cyclic(kids, j);
    label[at(endpoints[at(p ^ 1)])] = label[at(bv)] = kInner;
    label_end[at(endpoints[at(p ^ 1)])] = label_end[at(bv)] = p;
    best_edge[at(bv)] = -1;
    j += step;
    while (cyclic(kids, j) != entry) {
      bv = cyclic(kids, j);
      if (label[at(bv)] == kOuter) {
        j += step;
        continue;
      }
      for (const std::int64_t x : leaves(bv)) {
        if (label[at(x)] == kFree) continue;
        label[at(x)] = kFree;
        label[at(endpoints[at(mate[at(base[at(bv)])])])] = kFree;
        assign_label(x, kInner, label_end[at(x)]);
        break;
      }
      j += step;
    }
  }

  label[at(b)] = kFree;
  label_end[at(b)] = -1;
  children[at(b)].clear();
  child_edges[at(b)].clear();
  base[at(b)] = -1;
  best_edges[at(b)].reset();
  best_edge[at(b)] = -1;
  free_slots.push_back(b);
}

inline std::vector<std::optional<std::size_t>> max_weight_matching(std::size_t n, std::span<const Edge> edges) {
  std::vector<std::optional<std::size_t>> matched(n);
  if (edges.empty()) return matched;
  Blossom state(n, edges);
  Run run(state);
  for (std::size_t stage = 0; stage < n; ++stage) {
    if (!run.stage()) break;
  }
  for (std::size_t x = 0; x < n; ++x) {
    if (state.mate[x] != -1) matched[x] = static_cast<std::size_t>(state.endpoints[at(state.mate[x])]);
  }
  return matched;
}

}  // namespace kiv_zuverur::zuverur_match::reference
