#include "saturating.hpp"

#include <gtest/gtest.h>

namespace kiv_zuverur {
namespace {

TEST(Saturating, SumsAndProductsStopAtTheLargestCount) {
  const struct {
    std::uint64_t a;
    std::uint64_t b;
    std::uint64_t sum;
    std::uint64_t product;
  } cases[] = {
      {0, 0, 0, 0},
      {3, 4, 7, 12},
      {0, kMostCount, kMostCount, 0},
      {1, kMostCount, kMostCount, kMostCount},
      {kMostCount - 1, 1, kMostCount, kMostCount - 1},
      {kMostCount - 1, 2, kMostCount, kMostCount},
      {std::uint64_t{1} << 32, std::uint64_t{1} << 31, (std::uint64_t{1} << 32) + (std::uint64_t{1} << 31),
       std::uint64_t{1} << 63},
      {std::uint64_t{1} << 32, std::uint64_t{1} << 32, std::uint64_t{1} << 33, kMostCount},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saturating_add(c.a, c.b), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(saturating_add(c.b, c.a), c.sum) << c.b << " + " << c.a;
    EXPECT_EQ(saturating_times(c.a, c.b), c.product) << c.a << " × " << c.b;
    EXPECT_EQ(saturating_times(c.b, c.a), c.product) << c.b << " × " << c.a;
  }
}

}  // namespace
}  // namespace kiv_zuverur
