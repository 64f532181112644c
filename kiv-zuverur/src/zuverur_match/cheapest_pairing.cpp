#include "zuverur_match/cheapest_pairing.hpp"

#include <algorithm>
#include <vector>


namespace kiv_zuverur::zuverur_match {

namespace {

// Savings stay far inside 64 bits, so that the matcher's doubled duals do.
constexpr std::int64_t kMostSaving = std::int64_t{1} << 61;

}  // namespace

std::optional<std::span<const std::uint32_t>> cheapest_pairing(std::size_t detectors, std::span<const Edge> pairs,
                                                               const std::atomic<bool>* stop) {
  // One run on all the detectors: no joined pair crosses from one group of
  // linked detectors to another, so the run matches each group as a run of
  // its own would, at no more cost, and the groups need not be found. The
  // run checks each pair names two detectors and saves what it may as it
  // reads them.
  const auto matched =
      heaviest_matching_edges(detectors, pairs, stop, EdgeLimits{.least = 1, .most = kMostSaving - 1, .loops = false});
  if (!matched) return std::nullopt;
  thread_local std::vector<std::uint32_t> joined;
  joined.assign(matched->begin(), matched->end());
  // Pairs listed in rows by their lower detector come back in order already.
  if (!std::is_sorted(joined.begin(), joined.end())) std::sort(joined.begin(), joined.end());
  return std::span<const std::uint32_t>(joined);
}

}  // namespace kiv_zuverur::zuverur_match
