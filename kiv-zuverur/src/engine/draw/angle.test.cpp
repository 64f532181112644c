#include "engine/draw/angle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kiv_zuverur::engine::draw {
namespace {

constexpr double kPiForAngleTests = 3.141592653589793;

struct AngleCase {
  double theta;
  std::string text;
};

TEST(DrawAngle, FractionsOfPi) {
  const double pi = kPiForAngleTests;
  const std::vector<AngleCase> cases = {
      {0.0, "0"},
      {-0.0, "0"},
      {pi, "π"},
      {-pi, "-π"},
      {2 * pi, "2π"},
      {-3 * pi, "-3π"},
      {pi / 2, "π/2"},
      {-pi / 4, "-π/4"},
      {2 * pi / 3, "2π/3"},
      {5 * pi / 6, "5π/6"},
      {3 * pi / 8, "3π/8"},
      {5 * pi / 12, "5π/12"},
      {pi / 16, "π/16"},
      {-5 * pi / 6, "-5π/6"},
      {7 * pi / 12, "7π/12"},
      // Found at denominator 4 first, so never written 6π/8.
      {6 * pi / 8, "3π/4"},
      // π/4 to ten digits lies within the tolerance.
      {0.7853981634, "π/4"},
      // Below 10^-9·π: a whole multiple (zero) at denominator 1.
      {1e-10, "0"},
      // Beyond the 64-bit range the numerator saturates.
      {1e20, "9223372036854775807π"},
      {-1e20, "-9223372036854775808π"},
  };
  for (const AngleCase& c : cases) EXPECT_EQ(angle(c.theta), c.text) << c.theta;
}

TEST(DrawAngle, DecimalRadians) {
  const double pi = kPiForAngleTests;
  const std::vector<AngleCase> cases = {
      // Denominators 5 and 32 are not tried.
      {pi / 5, "0.6283"},
      {pi / 32, "0.0982"},
      {2.0, "2"},
      {0.1, "0.1"},
      {1.23456, "1.2346"},
      {-0.5, "-0.5"},
      {10.0, "10"},
      // Too large for "0" by the fraction test, too small for four decimals.
      {0.00001, "0"},
      {-0.00001, "-0"},
      // Exact binary ties round to the even digit.
      {0.03125, "0.0312"},
      {0.09375, "0.0938"},
  };
  for (const AngleCase& c : cases) EXPECT_EQ(angle(c.theta), c.text) << c.theta;
}

TEST(DrawAngle, NotFinite) {
  EXPECT_EQ(angle(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(angle(-std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(angle(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(angle(-std::numeric_limits<double>::infinity()), "-inf");
}

}  // namespace
}  // namespace kiv_zuverur::engine::draw
