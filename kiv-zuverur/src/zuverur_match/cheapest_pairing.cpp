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
  std::vector<std::uint32_t> lowest;      // per group: its lowest detector
  std::vector<std::uint32_t> first;       // per group + 1: where its savings start in `local`
  std::vector<std::uint32_t> led;         // per detector: the pairs listed with it as u
  std::vector<std::uint32_t> row_start;   // per detector with pairs: where they start in `local`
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
  // Each pair's v lies above the one before it in its row, the first above
  // u itself.
  std::uint32_t last_v = 0;
  const auto out_of_order = [] { internal_fault("offered pairs that name no two detectors or come out of order"); };
  for (const OfferedPair& p : pairs) {
    if (p.u != row) {
      if (row != k && p.u < row) out_of_order();
      row = p.u;
      row_leader = find_leader(g.leader, p.u);
      last_v = p.u;
    }
    if (p.v <= last_v || p.v >= k) out_of_order();
    last_v = p.v;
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
  g.lowest.clear();
  for (std::size_t x = 0; x < k; ++x) {
    const std::uint32_t root = find_leader(g.leader, static_cast<std::uint32_t>(x));
    if (root == x) {
      g.group[x] = static_cast<std::uint32_t>(g.group_size.size());
      g.group_size.push_back(0);
      g.lowest.push_back(root);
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
  g.row_start.resize(k);
  // A detector's pairs are listed together, so where they go in their
  // group's part of `local` is looked up once per detector.
  row = k;
  std::uint32_t at = 0;
  std::size_t row_place = 0;
  std::int64_t row_exit = 0;
  for (std::size_t e = 0; e < pairs.size(); ++e) {
    const OfferedPair& p = pairs[e];
    if (p.u != row) {
      if (row != k) g.first[g.group[row] + 1] = at;
      row = p.u;
      at = g.first[g.group[row] + 1];
      g.row_start[row] = at;
      row_place = g.place[row];
      row_exit = exits[row];
    }
    const std::int64_t length = *p.length;
    const std::int64_t saving = row_exit + exits[p.v] - length;
    // A negative length reads as one past the range.
    if (static_cast<std::uint64_t>(length) >= static_cast<std::uint64_t>(kLongestLength) || saving <= 0) {
      internal_fault("an offered pair too long or no shorter than its ways out");
    }
    g.local[at] = {row_place, g.place[p.v], saving};
    g.local_pair[at] = static_cast<std::uint32_t>(e);
    ++at;
  }
  if (row != k) g.first[g.group[row] + 1] = at;
  for (std::size_t c = 0; c < groups; ++c) {
    const std::uint32_t from = g.first[c], to = g.first[c + 1];
    if (to - from == 1) g.joined.push_back(g.local_pair[from]);
    if (to - from <= 1) continue;  // a lone detector leaves, a lone pair is joined
    const std::span<const Edge> local(g.local.data() + from, to - from);
    const auto mates = heaviest_matching(g.group_size[c], local, stop);
    if (!mates) return std::nullopt;
    // The group's detectors, ascending, are its vertices 0, 1, ...; a
    // matched pair lies among the pairs of its lower end.
    const std::size_t size = g.group_size[c];
    for (std::size_t d = g.lowest[c], x = 0; x < size; ++d) {
      if (g.group[d] != c) continue;
      const std::optional<std::size_t>& mate = (*mates)[x];
      if (mate && *mate > x) {
        std::size_t e = g.row_start[d];
        const std::size_t end = e + g.led[d];
        while (e < end && g.local[e].v != *mate) ++e;
        if (e == end) internal_fault("a matched pair that was not offered");
        g.joined.push_back(g.local_pair[e]);
      }
      ++x;
    }
  }
  std::sort(g.joined.begin(), g.joined.end());
  return std::span<const std::uint32_t>(g.joined);
}

}  // namespace kiv_zuverur::zuverur_match
