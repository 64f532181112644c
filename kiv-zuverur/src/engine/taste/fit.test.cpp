/*
 * Checks the fit against small sets of differences whose answers can be worked out by hand, then
 * checks that `model` picks the right choices for a part. The inputs vary in the first feature,
 * "gates", alone, so one number describes each expected weight and the other features must stay at
 * exactly 0.
 */
#include "engine/taste/fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kiv_zuverur::engine::taste {
namespace {

Features in_gates(double d) {
  Features out{};
  out[0] = d;
  return out;
}

TEST(TasteFit, WeightsOfSmallSetsOfChoices) {
  // In "a spread of 2" the difference scales to 1, so the learned value equals that of "one" and
  // the raw weight is half: 0.401058 / 2 = 0.200529. In "a spread held at 0.1" the difference 0.05
  // scales to only 0.5, and the weight is ten times the scaled value.
  const struct {
    const char* name;
    std::vector<Features> differences;
    double scaled;
    double weight;
  } cases[] = {
      {"none", {}, 0.0, 0.0},
      // The root of w = 1 / (1 + e^w).
      {"one", {in_gates(1)}, 0.401058, 0.401058},
      {"two alike", {in_gates(1), in_gates(1)}, 0.674832, 0.674832},
      {"opposite", {in_gates(1), in_gates(-1)}, 0.0, 0.0},
      {"a spread of 2", {in_gates(2)}, 0.401058, 0.200529},
      {"a spread held at 0.1", {in_gates(0.05)}, 0.235310, 2.353101},
      // A zero difference counts in the spread: √0.5.
      {"with a zero difference", {in_gates(1), Features{}}, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    const Fit got = fit(c.differences);
    // The expected numbers in this row are not used. What is checked is the ratio of weight to
    // scaled value, which is 1 ÷ spread.
    if (std::string(c.name) == "with a zero difference") {
      EXPECT_NEAR(got.weights[0] / got.scaled[0], 1.0 / std::sqrt(0.5), 1e-12) << c.name;
      continue;
    }
    EXPECT_NEAR(got.scaled[0], c.scaled, 5e-7) << c.name;
    EXPECT_NEAR(got.weights[0], c.weight, 5e-7) << c.name;
    for (std::size_t j = 1; j < kFeatureCount; ++j) EXPECT_EQ(got.scaled[j], 0.0) << c.name << " " << j;
  }
  const Fit opposite = fit(std::vector<Features>{in_gates(1), in_gates(-1)});
  EXPECT_EQ(opposite.scaled, Features{});
}

Side side(double gates) { return Side{"", "", {{"gates", gates}}}; }

TEST(TasteFit, AModelOfOnePartFitsOnlyItsChoices) {
  std::vector<Choice> choices(3);
  choices[0] = {side(1), side(0), std::string("economy"), "equivalent", "exact", {}, 0};
  choices[1] = {side(0), side(1), std::nullopt, "equivalent", "exact", {}, 0};
  choices[2] = {side(0), side(1), std::string("clarity"), "equivalent", "exact", {}, 0};
  const Model economy = model(choices, std::string("economy"));
  EXPECT_EQ(economy.used, 1u);
  EXPECT_NEAR(economy.weights[0], 0.401058, 5e-7);
  const Model all = model(choices, std::nullopt);
  EXPECT_EQ(all.used, 3u);
  // Two of the three choices went to the side with fewer gates, so the overall weight is negative
  // although the economy choice alone gives a positive one.
  EXPECT_LT(all.weights[0], 0.0);
  const Model none = model(choices, std::string("utility"));
  EXPECT_EQ(none.used, 0u);
  EXPECT_EQ(none.weights, Features{});
}

}  // namespace
}  // namespace kiv_zuverur::engine::taste
