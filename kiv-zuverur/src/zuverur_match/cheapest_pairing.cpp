#include "zuverur_match/cheapest_pairing.hpp"

#include <algorithm>

#include "result.hpp"

namespace kiv_zuverur::zuverur_match {

namespace {

// Savings stay far inside 64 bits, so that the matcher's doubled duals do.
constexpr std::int64_t kLongestLength = std::int64_t{1} << 60;

// The lists one call fills, kept per thread for the next shot: the savings
// as the matcher's edges, one per pair in the pairs' order, and the answer.
struct Lists {
  std::vector<Edge> savings;
  std::vector<std::uint32_t> joined;
};

}  // namespace

std::optional<std::span<const std::uint32_t>> cheapest_pairing(std::span<const std::int64_t> exits,
                                                               std::span<const OfferedPair> pairs,
                                                               const std::atomic<bool>* stop) {
  const std::size_t k = exits.size();
  for (const std::int64_t e : exits) {
    if (e < 0 || e >= kLongestLength) internal_fault("a way out too long to price a pairing by");
  }
  // One run on all the detectors: no joined pair crosses from one group of
  // linked detectors to another, so the run matches each group as a run of
  // its own would, at no more cost, and the groups need not be found.
  thread_local Lists g;
  g.savings.resize(pairs.size());
  for (std::size_t e = 0; e < pairs.size(); ++e) {
    const OfferedPair& p = pairs[e];
    if (p.u >= k || p.v >= k || p.u == p.v) internal_fault("an offered pair that names no two detectors");
    const std::int64_t length = *p.length;
    const std::int64_t saving = exits[p.u] + exits[p.v] - length;
    if (length < 0 || length >= kLongestLength || saving <= 0) {
      internal_fault("an offered pair too long or no shorter than its ways out");
    }
    g.savings[e] = {p.u, p.v, saving};
  }
  const auto matched = heaviest_matching_edges(k, g.savings, stop);
  if (!matched) return std::nullopt;
  g.joined.assign(matched->begin(), matched->end());
  std::sort(g.joined.begin(), g.joined.end());
  return std::span<const std::uint32_t>(g.joined);
}

}  // namespace kiv_zuverur::zuverur_match
