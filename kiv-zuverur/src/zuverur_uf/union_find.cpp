#include "zuverur_uf/union_find.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "result.hpp"

namespace kiv_zuverur::zuverur_uf {

namespace {

constexpr std::int64_t kLongest = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kLatest = std::numeric_limits<std::uint64_t>::max();

// An impossible edge weighs the most a weight can; doubling it, and the
// growth and times that follow from it, stay at the end of the range so that
// such an edge is merely the last to complete.
std::int64_t length_of(std::int64_t weight) {
  if (weight < 1) return 0;
  return weight > kLongest / 2 ? kLongest : 2 * weight;
}

std::int64_t grown_by(std::int64_t grown, std::int64_t rate, std::uint64_t elapsed) {
  std::uint64_t more = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(rate), elapsed, &more)) return kLongest;
  const auto room = static_cast<std::uint64_t>(kLongest - grown);
  return more >= room ? kLongest : grown + static_cast<std::int64_t>(more);
}

std::uint64_t later_by(std::uint64_t t, std::uint64_t wait) { return wait > kLatest - t ? kLatest : t + wait; }

// Root of v's cluster, pointing each vertex passed at its grandparent.
std::uint32_t find_root(Workspace& ws, std::uint32_t v) {
  while (ws.parent[v] != v) {
    ws.parent[v] = ws.parent[ws.parent[v]];
    v = ws.parent[v];
  }
  return v;
}

bool is_active(const Workspace& ws, std::uint32_t root) { return ws.parity[root] != 0 && ws.boundary[root] == 0; }

// Pairs off the defects of each cluster along its tree of fully grown edges,
// walked breadth-first from the boundary when the cluster holds it: leaves
// first, a defect moves to its parent across the edge that reached it, and
// that edge's observables flip.
std::uint64_t peel(const UnionFind& uf, Workspace& ws) {
  std::vector<std::uint32_t> roots;
  for (const std::uint32_t v : ws.touched_vertices) {
    if (ws.parent[v] == v) roots.push_back(v);
  }
  std::sort(roots.begin(), roots.end());

  std::uint64_t flips = 0;
  for (const std::uint32_t r : roots) {
    const std::uint32_t start = ws.boundary[r] != 0 ? uf.boundary() : r;
    ws.visited[start] = 1;
    ws.breadth.assign(1, start);
    for (std::size_t at = 0; at < ws.breadth.size(); ++at) {
      const std::uint32_t x = ws.breadth[at];
      for (std::size_t i = uf.offsets[x]; i < uf.offsets[x + 1]; ++i) {
        const std::uint32_t y = uf.neighbours[i];
        const std::uint32_t e = uf.incident[i];
        if (ws.touched[y] == 0 || ws.visited[y] != 0 || ws.edge_touched[e] == 0 || ws.full[e] == 0) continue;
        if (find_root(ws, y) != r) continue;
        ws.visited[y] = 1;
        ws.via[y] = e;
        ws.breadth.push_back(y);
      }
    }
    for (std::size_t at = ws.breadth.size(); at-- > 1;) {
      const std::uint32_t x = ws.breadth[at];
      if (ws.defect[x] == 0) continue;
      ws.defect[x] = 0;
      const std::uint32_t e = ws.via[x];
      flips ^= uf.observables[e];
      const auto [a, b] = uf.edges[e];
      ws.defect[a == x ? b : a] ^= 1;
    }
  }
  return flips;
}

}  // namespace

UnionFind UnionFind::from_graph(const zuverur_match::MatchingGraph& graph) {
  UnionFind uf;
  const std::size_t n = graph.boundary;
  if (graph.adjacency.size() != n + 1) internal_fault("matching graph without one list per node");
  uf.vertices = static_cast<std::uint32_t>(n + 1);
  uf.offsets.push_back(0);
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> numbers;
  for (std::uint32_t u = 0; u <= n; ++u) {
    for (const zuverur_match::Neighbour& nb : graph.adjacency[u]) {
      if (nb.to > n) internal_fault("matching graph edge to a node past the boundary");
      const std::pair key{std::min(u, nb.to), std::max(u, nb.to)};
      const auto [at, added] = numbers.try_emplace(key, static_cast<std::uint32_t>(uf.edges.size()));
      if (added) {
        uf.edges.push_back(key);
        uf.lengths.push_back(length_of(nb.weight));
        uf.observables.push_back(nb.observables);
      }
      uf.neighbours.push_back(nb.to);
      uf.incident.push_back(at->second);
    }
    uf.offsets.push_back(uf.neighbours.size());
  }
  return uf;
}

Workspace UnionFind::workspace() const {
  Workspace ws;
  const std::size_t e = edges.size();
  ws.parent.resize(vertices);
  for (std::uint32_t v = 0; v < vertices; ++v) ws.parent[v] = v;
  ws.parity.assign(vertices, 0);
  ws.boundary.assign(vertices, 0);
  ws.members.resize(vertices);
  ws.frontier.resize(vertices);
  ws.touched.assign(vertices, 0);
  ws.grown.assign(e, 0);
  ws.since.assign(e, 0);
  ws.rate.assign(e, 0);
  ws.generation.assign(e, 0);
  ws.full.assign(e, 0);
  ws.edge_touched.assign(e, 0);
  ws.defect.assign(vertices, 0);
  ws.via.assign(vertices, kNoEdge);
  ws.visited.assign(vertices, 0);
  return ws;
}

void Workspace::reset() {
  for (const std::uint32_t v : touched_vertices) {
    touched[v] = 0;
    parent[v] = v;
    members[v].clear();
    frontier[v].clear();
    defect[v] = 0;
    visited[v] = 0;
    via[v] = kNoEdge;
  }
  touched_vertices.clear();
  for (const std::uint32_t e : touched_edges) edge_touched[e] = 0;
  touched_edges.clear();
  heap.clear();
  breadth.clear();
}

void UnionFind::touch(Workspace& ws, std::uint32_t v) const {
  if (ws.touched[v] != 0) return;
  ws.touched[v] = 1;
  ws.touched_vertices.push_back(v);
  ws.parent[v] = v;
  ws.parity[v] = 0;
  ws.boundary[v] = v == boundary() ? 1 : 0;
  ws.members[v].assign(1, v);
  ws.defect[v] = 0;
  ws.frontier[v].clear();
  // The boundary vertex never grows.
  if (v != boundary()) ws.frontier[v].assign(incident.begin() + offsets[v], incident.begin() + offsets[v + 1]);
}

bool UnionFind::reschedule(Workspace& ws, std::uint32_t e, std::uint64_t t) const {
  if (ws.edge_touched[e] == 0) {
    ws.edge_touched[e] = 1;
    ws.touched_edges.push_back(e);
    ws.grown[e] = 0;
    ws.since[e] = t;
    ws.rate[e] = 0;
    ws.generation[e] = 0;
    ws.full[e] = 0;
  }
  if (ws.full[e] != 0) return false;

  const auto [a, b] = edges[e];
  const bool touched_a = ws.touched[a] != 0;
  const bool touched_b = ws.touched[b] != 0;
  const std::uint32_t root_a = touched_a ? find_root(ws, a) : a;
  const std::uint32_t root_b = touched_b ? find_root(ws, b) : b;
  bool growing = true;
  std::int64_t new_rate = 0;
  if (touched_a && touched_b && root_a == root_b) {
    growing = false;
  } else {
    new_rate = (touched_a && is_active(ws, root_a) ? 1 : 0) + (touched_b && is_active(ws, root_b) ? 1 : 0);
  }

  // Same rate: the event already scheduled still falls at the right time.
  if (new_rate == ws.rate[e] && ws.generation[e] != 0) return growing;

  ws.grown[e] = grown_by(ws.grown[e], ws.rate[e], t - ws.since[e]);
  ws.since[e] = t;
  if (++ws.generation[e] == 0) ws.generation[e] = 1;
  ws.rate[e] = new_rate;
  if (new_rate == 0) return growing;

  const std::int64_t remaining = lengths[e] - ws.grown[e];
  std::uint64_t due = t;
  if (remaining > 0) {
    const auto left = static_cast<std::uint64_t>(remaining);
    const auto r = static_cast<std::uint64_t>(new_rate);
    due = later_by(t, left / r + (left % r != 0 ? 1 : 0));
  }
  ws.heap.push({due, e, ws.generation[e]});
  return growing;
}

void UnionFind::reschedule_frontier(Workspace& ws, std::uint32_t r, std::uint64_t t) const {
  std::vector<std::uint32_t>& edges_out = ws.frontier[r];
  std::size_t kept = 0;
  for (std::size_t i = 0; i < edges_out.size(); ++i) {
    if (reschedule(ws, edges_out[i], t)) edges_out[kept++] = edges_out[i];
  }
  edges_out.resize(kept);
}

zuverur_match::MatchResult<std::uint64_t> UnionFind::decode(Workspace& ws, std::span<const std::uint32_t> fired) const {
  ws.reset();

  for (const std::uint32_t d : fired) {
    if (d >= boundary()) internal_fault("fired detector " + std::to_string(d) + " past the boundary");
    touch(ws, d);
    ws.parity[d] ^= 1;
    ws.defect[d] ^= 1;
  }
  for (const std::uint32_t d : fired) {
    if (is_active(ws, d)) reschedule_frontier(ws, d, 0);
  }

  while (const std::optional<Event> event = ws.heap.pop()) {
    const std::uint32_t e = event->edge;
    if (ws.full[e] != 0 || event->generation != ws.generation[e]) continue;
    const std::uint64_t t = event->time;
    ws.full[e] = 1;
    ws.grown[e] = lengths[e];
    ws.rate[e] = 0;
    const auto [a, b] = edges[e];
    touch(ws, a);
    touch(ws, b);
    const std::uint32_t ra = find_root(ws, a);
    const std::uint32_t rb = find_root(ws, b);
    if (ra == rb) continue;

    const bool active_a = is_active(ws, ra);
    const bool active_b = is_active(ws, rb);
    // Union by size; on equal sizes the second end's cluster joins the first.
    const bool a_joins = ws.members[ra].size() < ws.members[rb].size();
    const std::uint32_t child = a_joins ? ra : rb;
    const std::uint32_t root = a_joins ? rb : ra;
    const bool root_was_active = a_joins ? active_b : active_a;
    const bool child_was_active = a_joins ? active_a : active_b;

    ws.parent[child] = root;
    ws.members[root].insert(ws.members[root].end(), ws.members[child].begin(), ws.members[child].end());
    ws.members[child].clear();
    ws.parity[root] ^= ws.parity[child];
    ws.boundary[root] |= ws.boundary[child];
    const bool merged_active = is_active(ws, root);

    std::vector<std::uint32_t> child_frontier;
    child_frontier.swap(ws.frontier[child]);
    if (merged_active != root_was_active) reschedule_frontier(ws, root, t);
    std::vector<std::uint32_t>& out = ws.frontier[root];
    for (const std::uint32_t edge : child_frontier) {
      if (merged_active == child_was_active || reschedule(ws, edge, t)) out.push_back(edge);
    }
    // The child never grows again; its list keeps the storage for later shots.
    child_frontier.clear();
    ws.frontier[child].swap(child_frontier);
  }

  for (const std::uint32_t v : ws.touched_vertices) {
    if (ws.parent[v] == v && is_active(ws, v)) return zuverur_match::MatchError::unmatchable();
  }

  return peel(*this, ws);
}

zuverur_match::MatchResult<std::uint64_t> UnionFind::decode(std::optional<Workspace>& slot,
                                                            std::span<const std::uint32_t> fired) const {
  if (!slot) slot = workspace();
  return decode(*slot, fired);
}

}  // namespace kiv_zuverur::zuverur_uf
