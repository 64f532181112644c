#include "zuverur_match/cheapest_pairing.hpp"

#include <algorithm>

#include "result.hpp"

namespace kiv_zuverur::zuverur_match {

namespace {

// Savings stay far inside 64 bits, so that the matcher's doubled duals do.
constexpr std::int64_t kLongestLength = std::int64_t{1} << 60;

// The lists one call fills, kept per thread for the next shot.
struct Groups {
  std::vector<std::uint32_t> leader;      // per detector: union-find parent
  std::vector<std::uint32_t> group;       // per detector: its group
  std::vector<std::uint32_t> place;       // per detector: its number within its group
  std::vector<std::uint32_t> group_size;  // per group
  std::vector<std::uint32_t> first;       // per group + 1: where its savings start in `local`
  std::vector<std::uint32_t> led;         // per detector: the pairs listed with it as u
  std::vector<Edge> local;                // the savings, grouped, numbered within each group
  std::vector<std::uint32_t> local_pair;  // the pair each entry of `local` stands for
  std::vector<std::uint32_t> joined;      // the answer
};

std::uint32_t find_leader(std::vector<std::uint32_t>& leader, std::uint32_t x) {
  while (leader[x] != x) {
    leader[x] = leader[leader[x]];
    x = leader[x];
  }
  return x;
}

}  // namespace

std::optional<std::span<const std::uint32_t>> cheapest_pairing(std::span<const std::int64_t> exits,
                                                               std::span<const OfferedPair> pairs,
                                                               const std::atomic<bool>* stop) {
  const std::size_t k = exits.size();
  for (const std::int64_t e : exits) {
    if (e < 0 || e >= kLongestLength) internal_fault("a way out too long to price a pairing by");
  }
  thread_local Groups g;
  g.joined.clear();
  g.leader.resize(k);
  for (std::size_t x = 0; x < k; ++x) g.leader[x] = static_cast<std::uint32_t>(x);
  // Every pair saves something, so every pair links its two groups. A
  // group's leader is its lowest detector; the leader of the detector whose
  // pairs are being linked is found once for all of them, and stays a leader
  // as other groups join it.
  g.led.assign(k, 0);
  std::size_t row = k;
  std::uint32_t row_leader = 0;
  for (const OfferedPair& p : pairs) {
    if (p.u >= k || p.v >= k || p.u == p.v) internal_fault("an offered pair that names no two detectors");
    if (p.u != row) {
      row = p.u;
      row_leader = find_leader(g.leader, p.u);
    }
    ++g.led[p.u];
    const std::uint32_t other = find_leader(g.leader, p.v);
    if (other < row_leader) {
      g.leader[row_leader] = other;
      row_leader = other;
    } else if (other > row_leader) {
      g.leader[other] = row_leader;
    }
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
  // Each group's savings together, in the order of the pairs.
  const std::size_t groups = g.group_size.size();
  g.first.assign(groups + 2, 0);
  for (std::size_t x = 0; x < k; ++x) g.first[g.group[x] + 2] += g.led[x];
  for (std::size_t c = 0; c < groups; ++c) g.first[c + 2] += g.first[c + 1];
  g.local.resize(g.first[groups + 1]);
  g.local_pair.resize(g.first[groups + 1]);
  for (std::size_t e = 0; e < pairs.size(); ++e) {
    const OfferedPair& p = pairs[e];
    const std::int64_t length = *p.length;
    const std::int64_t saving = exits[p.u] + exits[p.v] - length;
    if (length < 0 || length >= kLongestLength || saving <= 0) {
      internal_fault("an offered pair too long or no shorter than its ways out");
    }
    const std::uint32_t at = g.first[g.group[p.u] + 1]++;
    g.local[at] = {g.place[p.u], g.place[p.v], saving};
    g.local_pair[at] = static_cast<std::uint32_t>(e);
  }
  for (std::size_t c = 0; c < groups; ++c) {
    const std::uint32_t from = g.first[c], to = g.first[c + 1];
    if (to - from == 1) g.joined.push_back(g.local_pair[from]);
    if (to - from <= 1) continue;  // a lone detector leaves, a lone pair is joined
    const std::span<const Edge> local(g.local.data() + from, to - from);
    const auto matched = heaviest_matching_edges(g.group_size[c], local, stop);
    if (!matched) return std::nullopt;
    for (const std::uint32_t e : *matched) g.joined.push_back(g.local_pair[from + e]);
  }
  std::sort(g.joined.begin(), g.joined.end());
  return std::span<const std::uint32_t>(g.joined);
}

}  // namespace kiv_zuverur::zuverur_match
