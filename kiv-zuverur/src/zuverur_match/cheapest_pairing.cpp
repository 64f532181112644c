#include "zuverur_match/cheapest_pairing.hpp"

#include <algorithm>

#include "result.hpp"

namespace kiv_zuverur::zuverur_match {

namespace {

// Savings stay far inside 64 bits, so that the matcher's doubled duals do.
constexpr std::int64_t kLongestLength = std::int64_t{1} << 60;

// The lists one call fills, kept per thread for the next shot.
struct Groups {
  std::vector<std::uint32_t> leader;       // per detector: union-find parent
  std::vector<std::uint32_t> group;        // per detector: its group
  std::vector<std::uint32_t> place;        // per detector: its number within its group
  std::vector<std::uint32_t> group_size;   // per group
  std::vector<std::uint32_t> first_pair;   // per group + 1: where its pairs start in `by_group`
  std::vector<std::uint32_t> next_pair;    // per group: while grouping, its next free entry of `by_group`
  std::vector<std::uint32_t> by_group;     // pair numbers, grouped, in input order within a group
  std::vector<Edge> local;                 // one group's savings, numbered within the group
  std::vector<std::uint32_t> local_pair;   // the pair each entry of `local` stands for
};

std::uint32_t find_leader(std::vector<std::uint32_t>& leader, std::uint32_t x) {
  while (leader[x] != x) {
    leader[x] = leader[leader[x]];
    x = leader[x];
  }
  return x;
}

}  // namespace

std::optional<std::vector<bool>> cheapest_pairing(std::span<const std::int64_t> exits, std::span<const Edge> pairs,
                                                  const std::atomic<bool>* stop) {
  const std::size_t k = exits.size();
  for (const std::int64_t e : exits) {
    if (e < 0 || e >= kLongestLength) internal_fault("a way out too long to price a pairing by");
  }
  std::vector<bool> joined(pairs.size(), false);
  thread_local Groups g;
  g.leader.resize(k);
  for (std::size_t x = 0; x < k; ++x) g.leader[x] = static_cast<std::uint32_t>(x);
  for (const Edge& p : pairs) {
    if (p.u >= k || p.v >= k || p.u == p.v || p.weight < 0 || p.weight >= kLongestLength) {
      internal_fault("an offered pair that names no two detectors or is too long");
    }
    const std::uint32_t a = find_leader(g.leader, static_cast<std::uint32_t>(p.u));
    const std::uint32_t b = find_leader(g.leader, static_cast<std::uint32_t>(p.v));
    if (a != b) g.leader[std::max(a, b)] = std::min(a, b);
  }
  // Groups numbered in the order of their lowest detector; each detector's
  // place within its group follows detector order.
  g.group.resize(k);
  g.place.resize(k);
  g.group_size.clear();
  for (std::size_t x = 0; x < k; ++x) {
    const std::uint32_t root = find_leader(g.leader, static_cast<std::uint32_t>(x));
    if (root == x) {
      g.group[x] = static_cast<std::uint32_t>(g.group_size.size());
      g.group_size.push_back(0);
    } else {
      // A leader is the lowest of its group, so its group is numbered.
      g.group[x] = g.group[root];
    }
    g.place[x] = g.group_size[g.group[x]]++;
  }
  const std::size_t groups = g.group_size.size();
  g.first_pair.assign(groups + 1, 0);
  for (const Edge& p : pairs) ++g.first_pair[g.group[p.u] + 1];
  for (std::size_t c = 0; c < groups; ++c) g.first_pair[c + 1] += g.first_pair[c];
  g.by_group.resize(pairs.size());
  g.next_pair.assign(g.first_pair.begin(), g.first_pair.end() - 1);
  for (std::size_t e = 0; e < pairs.size(); ++e) {
    g.by_group[g.next_pair[g.group[pairs[e].u]]++] = static_cast<std::uint32_t>(e);
  }
  for (std::size_t c = 0; c < groups; ++c) {
    const std::uint32_t from = g.first_pair[c], to = g.first_pair[c + 1];
    if (from == to) continue;  // a lone detector leaves
    g.local.clear();
    g.local_pair.clear();
    for (std::uint32_t at = from; at < to; ++at) {
      const Edge& p = pairs[g.by_group[at]];
      const std::int64_t saving = exits[p.u] + exits[p.v] - p.weight;
      // A pair that saves nothing is never needed.
      if (saving <= 0) continue;
      g.local.push_back({g.place[p.u], g.place[p.v], saving});
      g.local_pair.push_back(g.by_group[at]);
    }
    if (g.local.size() == 1) {
      joined[g.local_pair[0]] = true;
      continue;
    }
    const auto mates = heaviest_matching(g.group_size[c], g.local, stop);
    if (!mates) return std::nullopt;
    for (std::size_t e = 0; e < g.local.size(); ++e) {
      const std::optional<std::size_t>& mate = (*mates)[g.local[e].u];
      if (mate && *mate == g.local[e].v) joined[g.local_pair[e]] = true;
    }
  }
  return joined;
}

}  // namespace kiv_zuverur::zuverur_match
