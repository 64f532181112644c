// Sums and products of counts that stop at the largest 64-bit number instead
// of wrapping round: a price of work compared with a bound must never come
// out small because the work was too large to count.
#pragma once

#include <cstdint>
#include <limits>

namespace kiv_zuverur {

inline constexpr std::uint64_t kMostCount = std::numeric_limits<std::uint64_t>::max();

// a + b, or kMostCount when that passes it.
constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > kMostCount - a ? kMostCount : a + b;
}

// a · b, or kMostCount when that passes it.
constexpr std::uint64_t saturating_times(std::uint64_t a, std::uint64_t b) {
  return a != 0 && b > kMostCount / a ? kMostCount : a * b;
}

}  // namespace kiv_zuverur
