#include "zuverur_match/cheapest_pairing.hpp"

#include <algorithm>
#include <vector>

namespace kiv_zuverur::zuverur_match {

namespace {

// Savings stay far inside 64 bits, so that the matcher's doubled duals do.
constexpr std::int64_t kMostSaving = std::int64_t{1} << 61;

// The numbers of the joined pairs, ascending; none when stopped.
std::optional<std::span<const std::uint32_t>> in_order(std::optional<std::span<const std::uint32_t>> matched) {
  if (!matched) return std::nullopt;
  thread_local std::vector<std::uint32_t> joined;
  joined.assign(matched->begin(), matched->end());
  // Pairs listed in rows by their lower detector come back in order already.
  if (!std::is_sorted(joined.begin(), joined.end())) std::sort(joined.begin(), joined.end());
  return std::span<const std::uint32_t>(joined);
}

// The run checks each pair names two detectors and saves what it may as it
// reads them.
constexpr EdgeLimits kSavings{.least = 1, .most = kMostSaving - 1, .loops = false};

}  // namespace

std::optional<std::span<const std::uint32_t>> cheapest_pairing(std::size_t detectors, std::span<const Edge> pairs,
                                                               const std::atomic<bool>* stop) {
  // One run on all the detectors: no joined pair crosses from one group of
  // linked detectors to another, so the run matches each group as a run of
  // its own would, at no more cost, and the groups need not be found.
  return in_order(heaviest_matching_edges(detectors, pairs, stop, kSavings));
}

std::optional<std::span<const std::uint32_t>> cheapest_pairing(std::size_t detectors, std::span<const Edge> pairs,
                                                               std::span<const std::uint32_t> near, EdgesElsewhere* far,
                                                               const std::atomic<bool>* stop) {
  return in_order(heaviest_matching_edges_from(detectors, pairs, near, stop, kSavings, far));
}

}  // namespace kiv_zuverur::zuverur_match
