// The network reduction, the greedy contraction and the bisection's
// refinement written the plain way their rules read: after every change the
// scan starts again from the first tensor, candidate or vertex. Quadratic,
// and the reference the faster forms must agree with bit for bit. Beside
// them, the reconfiguration's subset search costing every split from the
// leg lists.
#pragma once

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "zuverur_tn/bisect.hpp"
#include "zuverur_tn/greedy.hpp"
#include "zuverur_tn/network.hpp"
#include "zuverur_tn/reconfigure.hpp"

namespace kiv_zuverur::zuverur_tn::rescan {

using linalg::C;

// Tells whether every nonzero entry of `t` sits at one and the same index of leg `at`. An all-zero
// or empty tensor gives false, and so does a zero dimension, which would otherwise be a divisor.
// `value` can be written even when the answer is false, so use it only on true.
inline bool fixed_value(const Tensor& t, std::size_t at, const Dims& dims, std::uint64_t& value) {
  const std::uint64_t d = dims[t.legs[at]];
  if (t.data.empty() || d == 0) return false;
  // Entries are laid out with the last leg running fastest, so the stride is the product of the
  // dimensions after `at`. With dimensions 2, 3, 2 and `at` 1 the stride is 2, and entry 7 has
  // index (7 / 2) % 3 = 0.
  std::uint64_t stride = 1;
  for (std::size_t i = at + 1; i < t.legs.size(); ++i) stride *= dims[t.legs[i]];
  bool seen = false;
  for (std::uint64_t e = 0; e < t.data.size(); ++e) {
    if (is_zero(t.data[e])) continue;
    const std::uint64_t index = (e / stride) % d;
    if (!seen) {
      value = index;
      seen = true;
    } else if (index != value) {
      return false;
    }
  }
  return seen;
}

inline bool fix_first(Network& net) {
  for (const Tensor& t : net.tensors)
    for (std::size_t at = 0; at < t.legs.size(); ++at) {
      const Leg leg = t.legs[at];
      if (holds(net.open, leg)) continue;
      std::uint64_t value = 0;
      if (!fixed_value(t, at, net.dims, value)) continue;
      // The leg is fixed in every tensor, `t` itself included, so `t` and `at` are stale
      // afterwards and the scan has to start over.
      for (Tensor& u : net.tensors) fix_leg(u, leg, value, net.dims);
      return true;
    }
  return false;
}

// Multiplies the tensors without legs into one target and drops them: the first tensor with legs,
// or the first scalar when there is nothing else. The product is formed in index order, which
// keeps the floating-point rounding reproducible.
inline void fold(std::vector<Tensor>& tensors) {
  if (tensors.size() < 2) return;
  const auto scalar = [](const Tensor& t) { return t.legs.empty(); };
  const auto first_scalar = std::find_if(tensors.begin(), tensors.end(), scalar);
  if (first_scalar == tensors.end()) return;
  const auto with_legs = std::find_if_not(tensors.begin(), tensors.end(), scalar);
  const std::size_t target = static_cast<std::size_t>((with_legs != tensors.end() ? with_legs : first_scalar) - tensors.begin());
  C product{1.0, 0.0};
  for (std::size_t i = 0; i < tensors.size(); ++i)
    if (i != target && scalar(tensors[i])) product = product * tensors[i].data[0];
  for (C& entry : tensors[target].data) entry = entry * product;
  std::vector<Tensor> kept;
  for (std::size_t i = 0; i < tensors.size(); ++i)
    if (i == target || !scalar(tensors[i])) kept.push_back(tensors[i]);
  tensors = std::move(kept);
}

// Contracts the first tensor of one or two legs with the lowest-numbered other holder of one of
// its legs, provided the result has no more legs than that holder. One merge per call, because the
// indices in `holders` are wrong once a tensor is erased.
inline bool absorb_first(Network& net) {
  auto& tensors = net.tensors;
  std::vector<std::vector<std::size_t>> holders(net.dims.size());
  for (std::size_t i = 0; i < tensors.size(); ++i)
    for (const Leg leg : tensors[i].legs) holders[leg].push_back(i);
  for (std::size_t m = 0; m < tensors.size(); ++m) {
    const auto& small = tensors[m].legs;
    if (small.size() != 1 && small.size() != 2) continue;
    for (const Leg leg : small) {
      const auto& list = holders[leg];
      const auto found = std::find_if(list.begin(), list.end(), [m](std::size_t i) { return i != m; });
      if (found == list.end()) continue;
      const auto& other = tensors[*found].legs;
      std::size_t kept = 0;
      // Counts the result's legs; a shared leg survives only if open, and is then counted once, on
      // this line. Small (a, b) with other (b, c) keeps a and c, 2 legs, and is merged; with b
      // open it would keep 3 and is passed over.
      for (const Leg l : small) kept += !holds(other, l) || holds(net.open, l) ? 1 : 0;
      for (const Leg l : other) kept += !holds(small, l) ? 1 : 0;
      if (kept > other.size()) continue;
      const std::size_t earlier = std::min(m, *found);
      const std::size_t later = std::max(m, *found);
      const bool later_first = tensors[later].legs.size() > tensors[earlier].legs.size();
      Tensor merged = later_first ? contract(tensors[later], tensors[earlier], net.dims, net.open)
                                  : contract(tensors[earlier], tensors[later], net.dims, net.open);
      // Erasing the later position leaves the earlier one in place, so the merged tensor keeps its
      // slot in the scan order.
      tensors[earlier] = std::move(merged);
      tensors.erase(tensors.begin() + static_cast<std::ptrdiff_t>(later));
      return true;
    }
  }
  return false;
}

inline void reduce(Network& net) {
  while (fix_first(net)) {
  }
  // `absorb_first` passes over tensors without legs, so the scalars present after fixing are
  // folded in before it runs.
  fold(net.tensors);
  while (net.tensors.size() > 1 && absorb_first(net)) {
  }
}

// Greedy contraction choosing, at every step, the cheapest of all live
// candidates by a scan.
inline std::size_t greedy(double alpha, double temperature, std::span<const std::size_t> ids, Entries& entries,
                          std::vector<Step>& path, std::span<const std::uint64_t> dims, std::span<const Leg> output,
                          splitmix::SplitMix64& random) {
  if (ids.size() == 1) return ids[0];
  const Scoring scoring{alpha, temperature, dims, output, random};
  struct Candidate {
    double score;
    std::size_t a, b;
  };
  // Equal scores fall back to the ids, so the choice does not depend on where a candidate stands
  // in the list.
  const auto before = [](const Candidate& x, const Candidate& y) {
    if (x.score != y.score) return x.score < y.score;
    if (x.a != y.a) return x.a < y.a;
    return x.b < y.b;
  };
  std::map<Leg, std::vector<std::size_t>> carriers;
  for (const std::size_t id : ids)
    for (const Leg leg : *entries[id]) carriers[leg].push_back(id);
  std::vector<Candidate> candidates;
  std::set<std::pair<std::size_t, std::size_t>> seen;
  for (const auto& [leg, list] : carriers)
    for (std::size_t p = 0; p < list.size(); ++p)
      for (std::size_t q = p + 1; q < list.size(); ++q) {
        const std::size_t a = std::min(list[p], list[q]);
        const std::size_t b = std::max(list[p], list[q]);
        // A pair sharing several legs is entered and scored once here. Scoring carries the random
        // generator, so the order of the calls, by ascending leg, is part of the result.
        if (seen.emplace(a, b).second) candidates.push_back({pair_score(scoring, *entries[a], *entries[b]), a, b});
      }
  std::vector<std::size_t> live(ids.begin(), ids.end());
  while (!candidates.empty()) {
    std::size_t chosen = 0;
    for (std::size_t i = 1; i < candidates.size(); ++i)
      if (before(candidates[i], candidates[chosen])) chosen = i;
    const std::size_t a = candidates[chosen].a;
    const std::size_t b = candidates[chosen].b;
    std::erase_if(candidates, [a, b](const Candidate& c) { return c.a == a || c.a == b || c.b == a || c.b == b; });
    const std::size_t c = append_contraction(a, b, entries, path, output);
    std::erase(live, a);
    std::erase(live, b);
    for (const Leg leg : *entries[c]) {
      const auto found = carriers.find(leg);
      if (found == carriers.end()) continue;
      std::erase(found->second, a);
      std::erase(found->second, b);
      // Unlike the first round, nothing filters repeats: a tensor sharing two legs with `c` is
      // scored and entered twice. The erase above removes all copies once either tensor is used.
      for (const std::size_t x : found->second)
        candidates.push_back({pair_score(scoring, *entries[x], *entries[c]), x, c});
      found->second.push_back(c);
    }
    live.push_back(c);
  }
  // With no candidates left, the remaining tensors are joined smallest two first, ties by lower
  // id. Each result goes back into the pool and is sized again.
  while (live.size() > 1) {
    std::vector<std::pair<double, std::size_t>> sized;
    for (const std::size_t id : live) sized.emplace_back(size_of(*entries[id], dims), id);
    std::sort(sized.begin(), sized.end());
    const std::size_t c = append_contraction(sized[0].second, sized[1].second, entries, path, output);
    live.clear();
    for (std::size_t i = 2; i < sized.size(); ++i) live.push_back(sized[i].second);
    live.push_back(c);
  }
  return live.front();
}

// Fiduccia–Mattheyses passes choosing each move by a scan of every vertex.
inline void refine(double low, double high, const WGraph& graph, Flags& flags, unsigned passes) {
  const std::size_t n = graph.weights.size();
  for (unsigned pass = 0; pass < passes; ++pass) {
    Flags work = flags;
    std::vector<bool> locked(n, false);
    auto [first_weight, cut] = weigh(graph, work);
    Flags best = work;
    double best_cut = cut;
    double running = cut;
    std::vector<double> gain(n, 0.0);
    // A vertex's gain is how much the cut falls if it changes sides: edges across count plus,
    // edges within its side minus.
    for (std::size_t u = 0; u < n; ++u)
      for (const auto& [v, w] : graph.adj[u]) gain[u] += work[v] == work[u] ? -w : w;
    for (std::size_t move = 0; move < n; ++move) {
      std::size_t chosen = n;
      for (std::size_t u = 0; u < n; ++u) {
        if (locked[u]) continue;
        const double after = work[u] ? first_weight - graph.weights[u] : first_weight + graph.weights[u];
        if (after < low || after > high) continue;
        // The strict comparison gives ties to the lowest-numbered vertex.
        if (chosen == n || gain[u] > gain[chosen]) chosen = u;
      }
      if (chosen == n) break;
      const double saved = gain[chosen];
      locked[chosen] = true;
      first_weight = work[chosen] ? first_weight - graph.weights[chosen] : first_weight + graph.weights[chosen];
      work[chosen] = work[chosen] ? 0 : 1;
      gain[chosen] = -saved;
      // `work[chosen]` is already flipped here. An edge of weight 3 to a neighbour now on the same
      // side went from +3 to -3 in that neighbour's gain, hence the change of -6.
      for (const auto& [v, w] : graph.adj[chosen]) gain[v] += work[v] == work[chosen] ? -2.0 * w : 2.0 * w;
      running -= saved;
      // Moves that raise the cut are still made, since later ones may more than repay them; only
      // the best state seen is kept. The margin stops rounding residue from counting as an
      // improvement.
      if (running < best_cut - 1e-9) {
        best = work;
        best_cut = running;
      }
    }
    if (best == flags) return;
    flags = std::move(best);
  }
}

inline SubsetTable search_subsets(const ContractionTree& tree, std::span<const std::size_t> frontier,
                                  std::span<const Leg> output, std::span<const double> dims) {
  const std::size_t k = frontier.size();
  const std::uint64_t count = std::uint64_t{1} << k;
  SubsetTable table{std::vector<std::vector<Leg>>(count),
                    std::vector<double>(count, std::numeric_limits<double>::infinity()),
                    std::vector<std::uint64_t>(count, 0)};
  for (std::size_t i = 0; i < k; ++i) {
    table.legs[std::uint64_t{1} << i] = tree.legs[frontier[i]];
    table.cost[std::uint64_t{1} << i] = 0.0;
  }
  // Ascending order guarantees that both halves of any split, being smaller numbers than `s`, are
  // already complete. Single entries were filled in above at cost 0.
  for (std::uint64_t s = 1; s < count; ++s) {
    if ((s & (s - 1)) == 0) continue;
    const std::uint64_t low = s & (~s + 1);
    table.legs[s] = sym_diff(table.legs[low], table.legs[s ^ low], output);
    // Walks the proper subsets of `s` downwards; requiring the lowest bit visits each split once
    // instead of twice. For 0b111 the first halves tried are 0b101, 0b011 and 0b001.
    for (std::uint64_t a = (s - 1) & s; a != 0; a = (a - 1) & s) {
      if (!(a & low)) continue;
      const std::uint64_t b = s ^ a;
      // The halves' costs are added first, and regrouping the sum could change its last bit. For
      // A(0), B(0,1), C(1) with all dimensions 2, the splits of 0b111 cost 4 + 4 = 8, 4 + 2 = 6
      // and again 6, so 0b011 is kept.
      const double cost = (table.cost[a] + table.cost[b]) + union_size(table.legs[a], table.legs[b], dims);
      if (cost < table.cost[s]) {
        table.cost[s] = cost;
        table.split[s] = a;
      }
    }
  }
  return table;
}

}  // namespace kiv_zuverur::zuverur_tn::rescan
