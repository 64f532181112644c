/*
 * Gives each cell the interval of local fields its neighbours can produce, sorts the intervals by
 * their low end and merges them in one pass. Because of the sort, only the last range can meet the
 * next interval.
 */
#include "zuverur_landscape/kernels/reach.hpp"

#include <algorithm>
#include <limits>
#include <tuple>

namespace kiv_zuverur::zuverur_landscape::reach {

namespace {

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  // The limit is tested before the addition, since signed overflow would be undefined.
  if (b > 0 && a > kMost - b) return kMost;
  if (b < 0 && a < kLeast - b) return kLeast;
  return a + b;
}

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  if (b < 0 && a > kMost + b) return kMost;
  if (b > 0 && a < kLeast + b) return kLeast;
  return a - b;
}

}  // namespace

Reach reach(const settle::Workload& workload) {
  const std::size_t n = workload.n;
  std::vector<std::tuple<std::int64_t, std::int64_t, std::size_t>> intervals;
  intervals.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t a = workload.fields[i];
    // A coupling moves the field by at most 1, so the row's entry count is the interval's radius.
    const auto d = static_cast<std::int64_t>(
        std::min<std::size_t>(workload.row_starts[i + 1] - workload.row_starts[i], static_cast<std::size_t>(kMost)));
    intervals.emplace_back(saturating_sub(a, d), saturating_add(a, d), i);
  }
  std::sort(intervals.begin(), intervals.end());
  Reach out;
  out.offsets.assign(n, 0);
  std::int64_t total = 0;
  std::int64_t base = 0;
  for (const auto& [low, high, cell] : intervals) {
    std::int64_t count = 0;
    if (out.ranges.empty() || saturating_add(out.ranges.back().second, 1) < low) {
      out.ranges.emplace_back(low, high);
      base = total;
      count = saturating_add(saturating_sub(high, low), 1);
    } else {
      const std::int64_t old = out.ranges.back().second;
      out.ranges.back().second = std::max(old, high);
      // An interval lying inside the range adds no new values.
      count = std::max<std::int64_t>(0, saturating_sub(high, old));
    }
    // Maps the range's low end to `base`. After a first range [0, 2], the range [4, 6] has base 3
    // and offset -1, so value 4 gets index 3.
    out.offsets[cell] = base - out.ranges.back().first;
    total += count;
  }
  out.entries = total;
  return out;
}

}  // namespace kiv_zuverur::zuverur_landscape::reach
