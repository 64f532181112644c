#include "zuverur_cutrank/chunked.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::zuverur_cutrank {
namespace {

// Σ 1/(k+1) and Σ √k over a unit range, accumulated unit by unit: sums whose
// rounding depends on the order they are added in.
Sums harmonic(std::uint64_t start, std::uint64_t end) {
  double h = 0.0;
  double r = 0.0;
  for (std::uint64_t k = start; k < end; ++k) {
    h = h + 1.0 / static_cast<double>(k + 1);
    r = r + std::sqrt(static_cast<double>(k));
  }
  return Sums{h, r, static_cast<double>(end - start), 0.0};
}

TEST(Chunked, EveryUnitOnceAndTheSameSumsOnAnyNumberOfThreads) {
  for (std::uint64_t units : {std::uint64_t{0}, std::uint64_t{3}, std::uint64_t{1000}, std::uint64_t{100003}}) {
    // The fixed blocks: 256 chunks at most, added in chunk order.
    const std::uint64_t chunks = std::max<std::uint64_t>(1, std::min<std::uint64_t>(256, units));
    const std::uint64_t size = (units + chunks - 1) / chunks;
    Sums expected{0.0, 0.0, 0.0, 0.0};
    for (std::uint64_t c = 0; c < chunks; ++c) {
      const std::uint64_t start = std::min(c * size, units);
      const std::uint64_t end = std::min(start + size, units);
      if (start >= end) continue;
      const Sums s = harmonic(start, end);
      for (int k = 0; k < 4; ++k) expected[k] = expected[k] + s[k];
    }
    for (std::size_t threads : {1, 2, 7}) {
      const zuverur_sv::ProcessorOverride processors(threads);
      std::vector<int> visits(units, 0);
      const Sums got = chunked(units, [&](std::uint64_t start, std::uint64_t end) {
        for (std::uint64_t k = start; k < end; ++k) ++visits[k];
        return harmonic(start, end);
      });
      EXPECT_EQ(got, expected) << units << " units on " << threads << " threads";
      EXPECT_EQ(std::count(visits.begin(), visits.end(), 1), static_cast<std::ptrdiff_t>(units));
    }
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_cutrank
