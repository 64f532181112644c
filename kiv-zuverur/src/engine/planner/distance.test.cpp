/*
 * Pins the figures of distance and expected_split to exact values, so a change in the order of the
 * floating steps that moves a last digit shows up here. Small maps are written as JSON text and
 * the whole result is compared as one string. The later tests take a sampling bound of exactly 1,
 * sums too large to stay integers, and expected splits on both sides of 8192.
 */
#include "engine/planner/distance.hpp"

#include <gtest/gtest.h>

#include "json.hpp"

namespace kiv_zuverur::engine::planner::distance_tests {
namespace {

// Comparing the dumped text holds the order of the members and their printed digits as well as the
// values; a refused pair reads as none.
std::string distance_of(const char* first, const char* second, std::uint64_t shots) {
  const auto d = distance(Json::parse(first), Json::parse(second), shots);
  return d ? json::dump(*d) : "none";
}

TEST(Distance, FiguresOfSmallMaps) {
  // In the first case the pooled counts are 11 and 9. Their expected splits, 2.70703125 and
  // 2.4609375, add up to 5.16796875, and over the denominator 20 that is the bound 0.2583984375.
  const std::vector<std::tuple<const char*, const char*, std::uint64_t, std::string>> cases = {
      {R"({"00":5,"11":5})", R"({"00":6,"11":4})", 10,
       R"({"computed":true,"numerator":2,"denominator":20,"total_variation":0.1,)"
       R"("hellinger_fidelity":0.9898979485566359,"sampling_tvd_bound":0.2583984375})"},
      {R"({"0":4})", R"({"0":4})", 4,
       R"({"computed":true,"numerator":0,"denominator":8,"total_variation":0.0,"hellinger_fidelity":1.0,)"
       R"("sampling_tvd_bound":0.2734375})"},
      {R"({"0":3})", R"({"1":3})", 3,
       R"({"computed":true,"numerator":6,"denominator":6,"total_variation":1.0,"hellinger_fidelity":0.0,)"
       R"("sampling_tvd_bound":0.5})"},
      {R"({"0":1})", R"({"0":1})", 1,
       R"({"computed":true,"numerator":0,"denominator":2,"total_variation":0.0,"hellinger_fidelity":1.0,)"
       R"("sampling_tvd_bound":0.5})"},
      // Fewer counts than shots are accepted; only the pooled total is bounded.
      {R"({"0":1})", R"({"0":1})", 5,
       R"({"computed":true,"numerator":0,"denominator":10,"total_variation":0.0,"hellinger_fidelity":0.04,)"
       R"("sampling_tvd_bound":0.1})"},
      // 3.0, -2 and "3" count 0, as does an outcome the other map lacks.
      {R"({"0":3.0,"1":-2,"2":"3","3":2})", R"({"3":2})", 2,
       R"({"computed":true,"numerator":0,"denominator":4,"total_variation":0.0,"hellinger_fidelity":1.0,)"
       R"("sampling_tvd_bound":0.375})"},
      {R"({"0":1})", R"({"0":1,"1":1})", 1, "none"},
      {R"({"0":1})", R"({"0":1})", 0, "none"},
      {R"([])", R"({"0":1})", 1, "none"},
      {R"({"0":1})", R"(null)", 1, "none"},
  };
  for (const auto& [first, second, shots, expected] : cases) {
    EXPECT_EQ(distance_of(first, second, shots), expected) << first << " " << second;
    // The figures must not depend on which map comes first.
    EXPECT_EQ(distance_of(second, first, shots), expected) << "turned round: " << first << " " << second;
  }
}

TEST(Distance, ManyRareOutcomesAreCappedAtOne) {
  Json first = Json::object();
  Json second = Json::object();
  for (int i = 0; i < 6; ++i) {
    first["a" + std::to_string(i)] = 1;
    second["b" + std::to_string(i)] = 1;
  }
  // Twelve outcomes are seen once each, and each has an expected split of 1: 12 over the
  // denominator 2 * 6 is exactly 1.
  EXPECT_EQ(distance(first, second, 6)->at("sampling_tvd_bound"), 1.0);
}

TEST(Distance, LargeSumsBecomeDoubles) {
  constexpr std::uint64_t two52 = std::uint64_t{1} << 52;
  Json first = Json::object();
  first["0"] = two52;
  first["1"] = two52;
  // The counts add up to 2^53, exactly twice the shots, which is still accepted; the numerator and
  // denominator then both reach 2^53 and are written as doubles.
  const Json d = *distance(first, Json::object(), two52);
  EXPECT_TRUE(d["numerator"].is_number_float());
  EXPECT_EQ(d["numerator"].get<double>(), 9007199254740992.0);
  EXPECT_TRUE(d["denominator"].is_number_float());
  EXPECT_EQ(d["total_variation"], 1.0);
  // One shot fewer gives a denominator of 2^53 - 2, which stays an integer.
  const Json below = *distance(Json::parse(R"({"0":3})"), Json::object(), two52 - 1);
  EXPECT_TRUE(below["denominator"].is_number_unsigned());
  // Counts up to 2^64 - 1 are read whole.
  Json top = Json::object();
  top["0"] = std::numeric_limits<std::uint64_t>::max();
  // The two counts together are 2^65 - 2, so their sum does not fit in 64 bits.
  const Json d_top = *distance(top, top, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(d_top["numerator"], 0u);
  EXPECT_EQ(d_top["hellinger_fidelity"], 1.0);
}

TEST(Distance, TheExpectedSplitBothWays) {
  const std::vector<std::pair<std::uint64_t, double>> cases = {
      {0, 0.0},     {1, 1.0},     {2, 1.0},     {3, 1.5},
      {4, 1.5},     {5, 1.875},   {6, 1.875},   {7, 2.1875},
      {8, 2.1875},  {8192, 72.21406286218573}, {8193, 72.22287805540601}, {8194, 72.22287805540601},
  };
  // An even g has the split of the odd number below it: for 3, |2X - 3| is 3 with probability 1/4
  // and 1 with 3/4, which gives 1.5, and 4 gives 1.5 too.
  for (const auto& [g, h] : cases) EXPECT_EQ(expected_split(g), h) << g;
}

}  // namespace
}  // namespace kiv_zuverur::engine::planner::distance_tests
