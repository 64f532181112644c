#include "zuverur_tn/bisect.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <utility>

#include "numeric/repro.hpp"
#include "result.hpp"

namespace kiv_zuverur::zuverur_tn {

namespace {

// Coarsening stops below this many vertices, or when a level keeps more than
// this share of them.
constexpr std::size_t kCoarseEnough = 25;
constexpr double kLeastShrink = 0.95;
constexpr int kAttempts = 6;
constexpr int kCycles = 2;
// A move sequence counts as better only by more than this much cut.
constexpr double kCutSlack = 1e-9;

struct Level {
  WGraph graph;
  Flags flags;                   // used by the refinement cycles only
  std::vector<std::size_t> map;  // from the level below to this one
};

// Coarser and coarser levels from `finest` until they are small or stop
// shrinking; with `flags`, matching stays within each half.
std::vector<Level> coarsen_levels(const WGraph& finest, const Flags* flags, splitmix::SplitMix64& random) {
  std::vector<Level> levels;
  levels.push_back({finest, flags ? *flags : Flags{}, {}});
  while (levels.back().graph.weights.size() >= kCoarseEnough) {
    const Level& top = levels.back();
    Coarsened coarse = coarsen(top.graph, flags ? &top.flags : nullptr, random);
    const std::size_t n = top.graph.weights.size();
    if (static_cast<double>(coarse.graph.weights.size()) > kLeastShrink * static_cast<double>(n)) break;
    Flags coarse_flags;
    if (flags) {
      coarse_flags.assign(coarse.graph.weights.size(), 0);
      for (std::size_t v = 0; v < n; ++v) coarse_flags[coarse.map[v]] = top.flags[v];
    }
    levels.push_back({std::move(coarse.graph), std::move(coarse_flags), std::move(coarse.map)});
  }
  return levels;
}

// Carries the coarsest level's flags down to the finest, refining on each.
Flags project_down(const std::vector<Level>& levels, Flags flags, double low, double high, unsigned passes) {
  for (std::size_t l = levels.size() - 1; l > 0; --l) {
    const auto& map = levels[l].map;
    Flags finer(map.size());
    for (std::size_t v = 0; v < map.size(); ++v) finer[v] = flags[map[v]];
    flags = std::move(finer);
    refine(low, high, levels[l - 1].graph, flags, passes);
  }
  return flags;
}

// Grows the first half breadth-first from `start` until it weighs `target`;
// an untaken start is found in cyclic order whenever the queue runs dry.
Flags grow_region(const WGraph& graph, double target, std::size_t start) {
  const std::size_t n = graph.weights.size();
  Flags flags(n, 0);
  double grown = 0.0;
  std::size_t taken = 0;
  std::deque<std::size_t> queue;
  const auto take = [&](std::size_t v) {
    flags[v] = 1;
    grown += graph.weights[v];
    ++taken;
    queue.push_back(v);
  };
  while (grown < target) {
    if (queue.empty()) {
      if (taken == n) break;
      while (flags[start]) start = (start + 1) % n;
      take(start);
      continue;
    }
    const std::size_t v = queue.front();
    queue.pop_front();
    for (const auto& [neighbour, weight] : graph.adj[v])
      if (!flags[neighbour] && grown < target) take(neighbour);
  }
  return flags;
}

// Six region-growing attempts on the coarsest graph, each refined; the
// best balanced one with the smallest cut wins, the first one when none is
// balanced.
Flags initial_bisection(const WGraph& graph, double low, double high, unsigned passes,
                        splitmix::SplitMix64& random) {
  const std::size_t n = graph.weights.size();
  Flags best;
  bool have_best = false;
  double best_cut = std::numeric_limits<double>::infinity();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const double target = low + random.next_open() * (high - low);
    const std::size_t start = random.next() % n;
    Flags flags = grow_region(graph, target, start);
    refine(low, high, graph, flags, passes);
    const auto [weight, cut] = weigh(graph, flags);
    const bool better = low <= weight && weight <= high && cut < best_cut;
    if (!have_best || better) {
      best = std::move(flags);
      have_best = true;
    }
    if (better) best_cut = cut;
  }
  return best;
}

}  // namespace

Adjacency merged(Adjacency lists) {
  for (auto& list : lists) {
    std::stable_sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::pair<std::size_t, double>> runs;
    for (const auto& edge : list) {
      if (!runs.empty() && runs.back().first == edge.first)
        runs.back().second += edge.second;
      else
        runs.push_back(edge);
    }
    list = std::move(runs);
  }
  return lists;
}

WGraph connection_graph(std::span<const std::size_t> ids, const Entries& entries, std::span<const std::uint64_t> dims) {
  std::map<Leg, std::vector<std::size_t>> carriers;
  for (std::size_t p = 0; p < ids.size(); ++p) {
    const std::size_t id = ids[p];
    if (id >= entries.size() || !entries[id]) internal_fault("bisection met a tensor without legs");
    for (const Leg leg : *entries[id]) carriers[leg].push_back(p);
  }
  const double ln2 = repro::ln(2.0);
  WGraph graph{std::vector<double>(ids.size(), 1.0), Adjacency(ids.size())};
  for (const auto& [leg, positions] : carriers) {
    if (positions.size() != 2) continue;
    const double weight = repro::ln(static_cast<double>(dims[leg])) / ln2;
    graph.adj[positions[0]].emplace_back(positions[1], weight);
    graph.adj[positions[1]].emplace_back(positions[0], weight);
  }
  graph.adj = merged(std::move(graph.adj));
  return graph;
}

Coarsened coarsen(const WGraph& graph, const Flags* flags, splitmix::SplitMix64& random) {
  const std::size_t n = graph.weights.size();
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  for (std::size_t i = n; i >= 2; --i) std::swap(order[i - 1], order[random.next() % i]);

  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> partner(n, kNone);
  for (const std::size_t u : order) {
    if (partner[u] != kNone) continue;
    std::size_t chosen = u;
    double heaviest = 0.0;
    for (const auto& [v, weight] : graph.adj[u]) {
      if (v == u || partner[v] != kNone) continue;
      if (flags && (*flags)[v] != (*flags)[u]) continue;
      if (chosen == u || weight > heaviest) {
        chosen = v;
        heaviest = weight;
      }
    }
    partner[u] = chosen;
    partner[chosen] = u;
  }

  Coarsened out;
  out.map.assign(n, kNone);
  for (std::size_t u = 0; u < n; ++u) {
    if (out.map[u] != kNone) continue;
    const std::size_t number = out.graph.weights.size();
    out.map[u] = number;
    out.map[partner[u]] = number;
    out.graph.weights.push_back(partner[u] == u ? graph.weights[u] : graph.weights[u] + graph.weights[partner[u]]);
  }
  Adjacency adj(out.graph.weights.size());
  for (std::size_t u = 0; u < n; ++u)
    for (const auto& [v, weight] : graph.adj[u])
      if (out.map[u] != out.map[v]) adj[out.map[u]].emplace_back(out.map[v], weight);
  out.graph.adj = merged(std::move(adj));
  return out;
}

std::pair<std::vector<std::size_t>, std::vector<std::size_t>> halves(std::span<const std::size_t> ids,
                                                                      const Flags& flags) {
  const bool split = std::any_of(flags.begin(), flags.end(), [&](std::uint8_t f) { return f != flags[0]; });
  std::pair<std::vector<std::size_t>, std::vector<std::size_t>> out;
  for (std::size_t p = 0; p < ids.size(); ++p) {
    const bool first = split ? flags[p] != 0 : p < ids.size() / 2;
    (first ? out.first : out.second).push_back(ids[p]);
  }
  return out;
}

std::pair<double, double> weigh(const WGraph& graph, const Flags& flags) {
  double weight = 0.0;
  double cut = 0.0;
  for (std::size_t u = 0; u < graph.weights.size(); ++u) {
    if (flags[u]) weight += graph.weights[u];
    for (const auto& [v, w] : graph.adj[u])
      if (u < v && flags[u] != flags[v]) cut += w;
  }
  return {weight, cut};
}

namespace {

// The vertices not yet moved in a pass, one queue per side, best first: the
// larger gain, then the smaller number. The best vertex that may move is the
// better of the two sides' first ones that keep the balance, as a scan of
// every vertex in number order would choose it. A gain that changes queues
// the vertex again and leaves its old entry to be dropped when it comes up:
// an ordered set erased and refilled at every change spent most of the
// refinement on its nodes.
class MoveOrder {
 public:
  MoveOrder(const WGraph& graph, const Flags& sides, const std::vector<double>& gain)
      : graph_(graph), gain_(gain), stamp_(gain.size(), 0), locked_(gain.size(), false) {
    for (std::size_t u = 0; u < sides.size(); ++u) {
      queues_[sides[u] ? 1 : 0].push_back({gain[u], u, 0});
      lightest_ = std::min(lightest_, graph.weights[u]);
    }
    for (auto& queue : queues_) std::make_heap(queue.begin(), queue.end(), Lower{});
  }

  // The vertex to move next with the first half weighing `first_weight`, or
  // the vertex count when none keeps the first half within [low, high].
  std::size_t best(double first_weight, double low, double high) {
    const std::size_t none = gain_.size();
    std::size_t chosen = none;
    for (int side = 0; side < 2; ++side) {
      // Where even the lightest vertex would carry its half past the
      // window, none of that side can move; at the finest level, where every
      // vertex weighs the same, that spares a pass through the whole side.
      const double lightest_after = side == 1 ? first_weight - lightest_ : first_weight + lightest_;
      if (side == 1 ? lightest_after < low : lightest_after > high) continue;
      const std::size_t u = first_fitting(queues_[side], side == 1, first_weight, low, high);
      if (u != none && (chosen == none || better(u, chosen))) chosen = u;
    }
    return chosen;
  }

  // Takes u out of the order (it has moved and is locked for the pass).
  void lock(std::size_t u) { locked_[u] = true; }

  // Changes the gain of u, moving it within its side's order when unlocked.
  void change(std::size_t u, bool side, double delta) {
    gain_[u] += delta;
    if (locked_[u]) return;
    auto& queue = queues_[side ? 1 : 0];
    queue.push_back({gain_[u], u, ++stamp_[u]});
    std::push_heap(queue.begin(), queue.end(), Lower{});
  }

  double gain(std::size_t u) const { return gain_[u]; }
  void set_gain(std::size_t u, double g) { gain_[u] = g; }

 private:
  struct Entry {
    double gain;
    std::size_t u;
    std::uint32_t stamp;
  };
  // x comes after y: the smaller gain, then the larger number.
  struct Lower {
    bool operator()(const Entry& x, const Entry& y) const {
      if (x.gain != y.gain) return x.gain < y.gain;
      return x.u > y.u;
    }
  };

  bool better(std::size_t x, std::size_t y) const {
    if (gain_[x] != gain_[y]) return gain_[x] > gain_[y];
    return x < y;
  }

  bool current(const Entry& entry) const { return !locked_[entry.u] && entry.stamp == stamp_[entry.u]; }

  // The side's best vertex whose move keeps the balance. Vertices ahead of
  // it that may not move are put back as they were.
  std::size_t first_fitting(std::vector<Entry>& queue, bool from_first, double first_weight, double low, double high) {
    std::size_t found = gain_.size();
    held_.clear();
    while (!queue.empty()) {
      const Entry top = queue.front();
      std::pop_heap(queue.begin(), queue.end(), Lower{});
      queue.pop_back();
      if (!current(top)) continue;
      held_.push_back(top);
      const double w = graph_.weights[top.u];
      const double after = from_first ? first_weight - w : first_weight + w;
      if (after < low || after > high) continue;
      found = top.u;
      break;
    }
    for (const Entry& entry : held_) {
      queue.push_back(entry);
      std::push_heap(queue.begin(), queue.end(), Lower{});
    }
    return found;
  }

  const WGraph& graph_;
  std::vector<double> gain_;
  std::vector<std::uint32_t> stamp_;
  std::vector<bool> locked_;
  std::array<std::vector<Entry>, 2> queues_;
  std::vector<Entry> held_;
  double lightest_ = std::numeric_limits<double>::infinity();
};

}  // namespace

void refine(double low, double high, const WGraph& graph, Flags& flags, unsigned passes) {
  const std::size_t n = graph.weights.size();
  for (unsigned pass = 0; pass < passes; ++pass) {
    Flags work = flags;
    auto [first_weight, cut] = weigh(graph, work);
    double best_cut = cut;
    double running = cut;
    // The moves of the pass in order, and how many of them the best cut met
    // had made: the pass ends on that prefix.
    std::vector<std::size_t> moves;
    std::size_t best_moves = 0;

    // The cut each vertex would save by changing sides.
    std::vector<double> gain(n, 0.0);
    for (std::size_t u = 0; u < n; ++u)
      for (const auto& [v, w] : graph.adj[u]) gain[u] += work[v] == work[u] ? -w : w;
    MoveOrder order(graph, work, gain);

    for (std::size_t move = 0; move < n; ++move) {
      const std::size_t chosen = order.best(first_weight, low, high);
      if (chosen == n) break;
      const double saved = order.gain(chosen);
      order.lock(chosen);
      first_weight = work[chosen] ? first_weight - graph.weights[chosen] : first_weight + graph.weights[chosen];
      work[chosen] = work[chosen] ? 0 : 1;
      order.set_gain(chosen, -saved);
      for (const auto& [v, w] : graph.adj[chosen])
        order.change(v, work[v] != 0, work[v] == work[chosen] ? -2.0 * w : 2.0 * w);
      running -= saved;
      moves.push_back(chosen);
      if (running < best_cut - kCutSlack) {
        best_cut = running;
        best_moves = moves.size();
      }
    }
    // Every vertex moves at most once a pass, so only an empty prefix leaves
    // the flags as they were.
    if (best_moves == 0) return;
    for (std::size_t i = 0; i < best_moves; ++i) flags[moves[i]] = flags[moves[i]] ? 0 : 1;
  }
}

std::size_t partition_rec(std::span<const std::size_t> ids, Entries& entries, std::vector<Step>& path,
                          std::span<const std::uint64_t> dims, std::span<const Leg> output,
                          const PartitionParams& params, splitmix::SplitMix64& random) {
  const std::size_t m = ids.size();
  if (m <= std::max<std::size_t>(2, params.leaf_size))
    return greedy_steps(params.alpha, params.temperature, ids, entries, path, dims, output, random);

  const WGraph graph = connection_graph(ids, entries, dims);
  const std::vector<Level> levels = coarsen_levels(graph, nullptr, random);
  const double size = static_cast<double>(m);
  const double low = std::max((0.5 - params.imbalance * 0.5) * size, 1.0);
  const double high = std::min((params.imbalance * 0.5 + 0.5) * size, size - 1.0);

  Flags flags = initial_bisection(levels.back().graph, low, high, params.passes, random);
  flags = project_down(levels, std::move(flags), low, high, params.passes);
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    const std::vector<Level> within = coarsen_levels(graph, &flags, random);
    Flags coarse = within.back().flags;
    refine(low, high, within.back().graph, coarse, params.passes);
    flags = project_down(within, std::move(coarse), low, high, params.passes);
  }
  const auto [first, second] = halves(ids, flags);
  const std::size_t a = partition_rec(first, entries, path, dims, output, params, random);
  const std::size_t b = partition_rec(second, entries, path, dims, output, params, random);
  return append_contraction(a, b, entries, path, output);
}

}  // namespace kiv_zuverur::zuverur_tn
