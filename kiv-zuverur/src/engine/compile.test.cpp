#include "engine/compile.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace kiv_zuverur::engine::compile {
namespace {

TEST(QuarterMultiple, WholeMultiplesOfAQuarterRotation) {
  constexpr double kQuarter = 0.7853981633974483;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double theta;
    std::optional<std::uint8_t> multiple;
  } cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {kQuarter, 1},
      {2 * kQuarter, 2},
      {5 * kQuarter, 5},
      {8 * kQuarter, 0},
      // Negative multiples count modulo 8 in two's complement.
      {-kQuarter, 7},
      {-3 * kQuarter, 5},
      // The tolerance is 1e-12 in units of π/4, not radians.
      {kQuarter + 7e-13, 1},
      {kQuarter + 8e-13, std::nullopt},
      {0.3, std::nullopt},
      {kQuarter / 2, std::nullopt},
      // Far out every double is whole; the multiple saturates at 2^63 − 1.
      {1e300, 7},
      {-1e300, 0},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {kInf, std::nullopt},
      {-kInf, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(quarter_multiple(c.theta), c.multiple) << c.theta;
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
