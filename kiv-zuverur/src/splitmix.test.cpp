#include "splitmix.hpp"

#include <gtest/gtest.h>

namespace kiv_zuverur::splitmix {
namespace {

TEST(SplitMix64, PublishedFirstOutputsForSeedZero) {
  SplitMix64 g(0);
  EXPECT_EQ(g.next(), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(g.next(), 0x6e789e6aa1b965f4ULL);
  EXPECT_EQ(g.next(), 0x06c45d188009454fULL);
}

TEST(SplitMix64, StateAdvancesByTheIncrementAndWraps) {
  SplitMix64 g(~0ULL);
  g.next();
  EXPECT_EQ(g.state(), kIncrement - 1);
}

TEST(SplitMix64, UniformDoubleUsesTheTop53Bits) {
  SplitMix64 a(0), b(0);
  const std::uint64_t first = a.next();
  EXPECT_EQ(b.next_double(), static_cast<double>(first >> 11) / 9007199254740992.0);
  // The largest output maps below one.
  EXPECT_LT(static_cast<double>(~0ULL >> 11) * 0x1.0p-53, 1.0);
}

TEST(SplitMix64, OpenUniformStaysStrictlyInsideTheUnitInterval) {
  SplitMix64 a(0), b(0);
  const std::uint64_t first = a.next();
  EXPECT_EQ(b.next_open(), (static_cast<double>(first >> 11) + 0.5) * 0x1.0p-53);
}

}  // namespace
}  // namespace kiv_zuverur::splitmix
