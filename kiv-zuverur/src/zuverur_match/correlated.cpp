#include "zuverur_match/correlated.hpp"

#include <algorithm>
#include <bit>
#include <utility>

namespace kiv_zuverur::zuverur_match {

namespace {

// Up to this many candidates the cover cost searches every disjoint set.
constexpr std::size_t kExactCandidates = 24;

// The graph edge of a part, when the part is graphlike.
std::optional<GraphEdge> graph_edge_of(const zuverur_frame::Mechanism::Part& part, std::uint32_t boundary) {
  const auto& ds = part.detectors;
  if (ds.size() == 1) return GraphEdge{ds[0], boundary};
  if (ds.size() == 2) return GraphEdge{std::min(ds[0], ds[1]), std::max(ds[0], ds[1])};
  return std::nullopt;
}

// Costs saturate like path lengths: the price of an impossible edge stays
// impossible instead of wrapping around.
std::int64_t less_saturated(std::int64_t a, std::int64_t b) {
  std::int64_t difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) return b < 0 ? kMostWeight : -kMostWeight - 1;
  return difference;
}

// The weight of the first of a's entries leading to b; none when the graph
// has no such edge.
std::optional<std::int64_t> graph_weight(const MatchingGraph& graph, const GraphEdge& e) {
  if (e.first >= graph.adjacency.size()) return std::nullopt;
  for (const Neighbour& n : graph.adjacency[e.first]) {
    if (n.to == e.second) return n.weight;
  }
  return std::nullopt;
}

// The same, 0 when none.
std::int64_t edge_price(const MatchingGraph& graph, const GraphEdge& e) { return graph_weight(graph, e).value_or(0); }

struct CoverCandidate {
  std::int64_t saving = 0;
  const std::vector<GraphEdge>* edges = nullptr;
};

// Branch and bound over include-then-exclude: the largest total saving of
// candidates from position i on that share no edge with `used` or each
// other, raised into `best_saving`.
void best(std::span<const CoverCandidate> candidates, std::size_t i, std::vector<GraphEdge>& used,
          std::int64_t accumulated, std::int64_t& best_saving) {
  for (;;) {
    best_saving = std::max(best_saving, accumulated);
    if (i == candidates.size()) return;
    std::int64_t rest = 0;
    for (std::size_t j = i; j < candidates.size(); ++j) rest = add_lengths(rest, candidates[j].saving);
    if (best_saving >= add_lengths(accumulated, rest)) return;
    const std::vector<GraphEdge>& edges = *candidates[i].edges;
    const bool clashes = std::any_of(edges.begin(), edges.end(), [&](const GraphEdge& e) {
      return std::find(used.begin(), used.end(), e) != used.end();
    });
    if (!clashes) {
      used.insert(used.end(), edges.begin(), edges.end());
      best(candidates, i + 1, used, add_lengths(accumulated, candidates[i].saving), best_saving);
      used.resize(used.size() - edges.size());
    }
    ++i;
  }
}

}  // namespace

MatchResult<CorrelatedMatching> CorrelatedMatching::from_model(const zuverur_frame::ErrorModel& model) {
  auto graph = MatchingGraph::from_model(model);
  if (!graph) return std::move(graph).error();
  return over(std::move(graph).value(), model);
}

CorrelatedMatching CorrelatedMatching::over(MatchingGraph graph, const zuverur_frame::ErrorModel& model) {
  CorrelatedMatching c;
  c.graph = std::move(graph);
  const auto boundary = static_cast<std::uint32_t>(c.graph.boundary);
  for (const zuverur_frame::Mechanism& m : model.mechanisms) {
    const double p = m.probability;
    std::vector<GraphEdge> edges;
    for (const auto& part : m.parts) {
      if (const auto e = graph_edge_of(part, boundary)) edges.push_back(*e);
    }
    if (edges.empty()) continue;
    for (const GraphEdge& e : edges) {
      double& marginal = c.marginals[e];
      marginal = (p + marginal) - (marginal + marginal) * p;
    }
    std::vector<GraphEdge> sorted = edges;
    std::sort(sorted.begin(), sorted.end());
    // A mechanism that lists an edge twice cancels it out: no record.
    if (edges.size() < 2 || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) continue;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      std::vector<GraphEdge> others = edges;
      others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
      c.conditionals[edges[i]].push_back({p, std::move(others)});
      c.containing[edges[i]].push_back(c.hyperedges.size());
    }
    c.hyperedges.push_back({weight_of(p), std::move(edges)});
  }
  return c;
}

namespace {

using zuverur_frame::heap_bytes;
using zuverur_frame::list_bytes;

// A map's node: the tree's links and colour beside its entry.
template <class Map>
constexpr std::uint64_t node_bytes() {
  return heap_bytes(4 * sizeof(void*) + sizeof(typename Map::value_type));
}

// The room a list grown one entry at a time from empty has for `n` entries.
std::uint64_t grown_room(std::uint64_t n) { return n == 0 ? 0 : std::bit_ceil(n); }

}  // namespace

std::uint64_t CorrelatedMatching::build_bytes(const zuverur_frame::ErrorModel& model, const MatchingGraph& graph) {
  const auto boundary = static_cast<std::uint32_t>(graph.boundary);
  // Of the mechanisms of two edges or more: how many, their edges in all,
  // and the lists each holds of them.
  std::uint64_t joined = 0, seen = 0, lists = 0;
  for (const zuverur_frame::Mechanism& m : model.mechanisms) {
    std::uint64_t k = 0;
    for (const auto& part : m.parts) k += graph_edge_of(part, boundary).has_value();
    if (k < 2) continue;
    ++joined;
    seen += k;
    // Its edges, grown one by one, and per edge a copy of them all but one.
    lists += heap_bytes(grown_room(k) * sizeof(GraphEdge)) + k * heap_bytes(k * sizeof(GraphEdge));
  }
  std::uint64_t edges = 0;
  for (const std::vector<Neighbour>& list : graph.adjacency) edges += list.size();
  edges /= 2;
  // Per edge a node of each table and the allocator's own bytes of its two
  // lists, whose rooms grow to at most twice what they hold; the list of
  // mechanisms likewise.
  const std::uint64_t nodes = edges * (node_bytes<decltype(marginals)>() + node_bytes<decltype(conditionals)>() +
                                       node_bytes<decltype(containing)>() + 2 * heap_bytes(1));
  const std::uint64_t rooms = 2 * seen * (sizeof(Conditional) + sizeof(std::size_t));
  return nodes + rooms + heap_bytes(2 * joined * sizeof(Hyperedge)) + lists;
}

std::uint64_t CorrelatedMatching::table_bytes() const {
  std::uint64_t bytes = list_bytes(hyperedges);
  for (const Hyperedge& h : hyperedges) bytes += list_bytes(h.edges);
  bytes += marginals.size() * node_bytes<decltype(marginals)>();
  for (const auto& [edge, given] : conditionals) {
    bytes += node_bytes<decltype(conditionals)>() + list_bytes(given);
    for (const Conditional& c : given) bytes += list_bytes(c.others);
  }
  for (const auto& [edge, listed] : containing) bytes += node_bytes<decltype(containing)>() + list_bytes(listed);
  return bytes;
}

std::uint64_t CorrelatedMatching::shot_bytes(std::size_t fired) const {
  const std::uint64_t pass = zuverur_match::shot_bytes(graph, fired, true);
  if (pass == UINT64_MAX) return UINT64_MAX;
  // The first pass's edges are at most every node's path for each fired
  // detector; a lowered weight is kept per graph edge at most, in a map.
  std::uint64_t graph_edges = 0;
  for (const std::vector<Neighbour>& list : graph.adjacency) graph_edges += list.size();
  const std::uint64_t first_edges = std::uint64_t{fired} * (graph.boundary + 1) * sizeof(GraphEdge);
  const std::uint64_t lowered = graph_edges / 2 * (sizeof(GraphEdge) + sizeof(std::int64_t) + 4 * sizeof(void*));
  return graph.held_bytes() + pass + first_edges + lowered;
}

std::map<GraphEdge, std::int64_t> CorrelatedMatching::reweighting(std::span<const GraphEdge> chosen) const {
  std::map<GraphEdge, std::int64_t> lowered;
  for (const GraphEdge& e : chosen) {
    const auto conditional = conditionals.find(e);
    if (conditional == conditionals.end()) continue;
    const auto marginal = marginals.find(e);
    if (marginal == marginals.end() || !(marginal->second > 0.0)) continue;
    for (const Conditional& given : conditional->second) {
      const std::int64_t w = weight_of(std::min(given.probability / marginal->second, 1.0));
      for (const GraphEdge& x : given.others) {
        const auto [at, added] = lowered.try_emplace(x, w);
        if (!added) at->second = std::min(at->second, w);
      }
    }
  }
  // Only edges of the graph that really get cheaper change the second pass.
  std::erase_if(lowered, [&](const auto& entry) {
    const auto& [edge, weight] = entry;
    const std::optional<std::int64_t> now = graph_weight(graph, edge);
    return !now || weight >= *now;
  });
  return lowered;
}

MatchResult<CorrelatedDecode> CorrelatedMatching::decode(std::span<const std::uint32_t> fired,
                                                         const std::atomic<bool>* stop) const {
  auto first = decode_edges(graph, fired, stop);
  if (!first) return std::move(first).error();
  CorrelatedDecode out;
  out.observables = out.first_observables = first->observables;
  const std::map<GraphEdge, std::int64_t> lowered = reweighting(first->edges);
  if (lowered.empty()) return out;

  MatchingGraph copy = graph;
  // The copy serves this shot alone: bounded searches beat keeping whole ones.
  copy.kept_paths.limit_bytes = 0;
  for (std::size_t a = 0; a < copy.adjacency.size(); ++a) {
    for (Neighbour& n : copy.adjacency[a]) {
      const auto at = static_cast<std::uint32_t>(a);
      const auto found = lowered.find({std::min(at, n.to), std::max(at, n.to)});
      if (found != lowered.end()) n.weight = std::min(n.weight, found->second);
    }
  }
  copy.settle_boundary();
  auto second = decode_edges(copy, fired, stop);
  if (!second) return std::move(second).error();
  out.reweighted = lowered.size();
  out.second_pass = true;
  out.first_cost = cover_cost(first->edges);
  out.second_cost = cover_cost(second->edges);
  if (*out.second_cost < *out.first_cost) out.observables = second->observables;
  return out;
}

std::int64_t CorrelatedMatching::cover_cost(std::span<const GraphEdge> edges) const {
  if (edges.empty()) return 0;
  std::vector<GraphEdge> distinct(edges.begin(), edges.end());
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  std::int64_t base = 0;
  for (const GraphEdge& e : distinct) base = add_lengths(base, edge_price(graph, e));

  std::vector<CoverCandidate> candidates;
  std::vector<bool> seen(hyperedges.size(), false);
  for (const GraphEdge& e : distinct) {
    const auto listed = containing.find(e);
    if (listed == containing.end()) continue;
    for (std::size_t h : listed->second) {
      if (h >= hyperedges.size()) internal_fault("a mechanism index past the hyperedge records");
      if (seen[h]) continue;
      seen[h] = true;
      const Hyperedge& record = hyperedges[h];
      const bool all_chosen = std::all_of(record.edges.begin(), record.edges.end(), [&](const GraphEdge& x) {
        return std::binary_search(distinct.begin(), distinct.end(), x);
      });
      if (!all_chosen) continue;
      std::int64_t parts = 0;
      for (const GraphEdge& x : record.edges) parts = add_lengths(parts, edge_price(graph, x));
      const std::int64_t saving = less_saturated(parts, record.weight);
      if (saving >= 1) candidates.push_back({saving, &record.edges});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const CoverCandidate& a, const CoverCandidate& b) {
    if (a.saving != b.saving) return a.saving > b.saving;
    return *a.edges > *b.edges;
  });

  std::int64_t saving = 0;
  if (candidates.size() > kExactCandidates) {
    std::vector<GraphEdge> taken;
    for (const CoverCandidate& c : candidates) {
      const bool clashes = std::any_of(c.edges->begin(), c.edges->end(), [&](const GraphEdge& e) {
        return std::find(taken.begin(), taken.end(), e) != taken.end();
      });
      if (clashes) continue;
      taken.insert(taken.end(), c.edges->begin(), c.edges->end());
      saving = add_lengths(saving, c.saving);
    }
  } else {
    std::vector<GraphEdge> used;
    best(candidates, 0, used, 0, saving);
  }
  return less_saturated(base, saving);
}

}  // namespace kiv_zuverur::zuverur_match
