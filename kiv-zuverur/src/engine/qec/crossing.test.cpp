#include "engine/qec/crossing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kiv_zuverur::engine::qec::crossing {
namespace {

// A grid of points of 1000 shots: failures[i][k] at distances[i] and
// rates[k].
std::vector<Swept> grid(const std::vector<std::uint64_t>& distances, const std::vector<double>& rates,
                        const std::vector<std::vector<std::uint64_t>>& failures) {
  std::vector<Swept> out;
  for (std::size_t i = 0; i < distances.size(); ++i) {
    for (std::size_t k = 0; k < rates.size(); ++k) out.push_back({distances[i], rates[k], 1000, failures[i][k]});
  }
  return out;
}

TEST(QecCrossing, DistanceHelpsWhateverTheOrderOfTheDistances) {
  // At 0.01 distance 5 fails less than 3 and 7 less than 5; at 0.02 distance
  // 7 fails more than 5.
  std::vector<Swept> points = grid({3, 5, 7}, {0.01, 0.02}, {{50, 100}, {20, 90}, {10, 95}});
  std::sort(points.begin(), points.end(), [](const Swept& a, const Swept& b) { return a.distance > b.distance; });
  do {
    EXPECT_TRUE(distance_helps(points, 0.01));
    EXPECT_FALSE(distance_helps(points, 0.02));
  } while (std::next_permutation(points.begin(), points.end(), [](const Swept& a, const Swept& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.p < b.p;
  }));
  // Equal rates help; a rate no point has, or a single distance, helps.
  EXPECT_TRUE(distance_helps(grid({3, 5}, {0.01}, {{7}, {7}}), 0.01));
  EXPECT_TRUE(distance_helps(points, 0.5));
  EXPECT_TRUE(distance_helps(grid({5}, {0.01}, {{7}}), 0.01));
}

TEST(QecCrossing, TheThresholdIsWhereTheCurvesMeet) {
  // Distance 5 fails half as often as 3 at 0.01 and twice as often at 0.02:
  // on logarithmic axes the curves meet halfway, at √(0.01 · 0.02).
  const std::optional<Placed> two =
      place(grid({3, 5}, {0.005, 0.01, 0.02, 0.04}, {{10, 100, 200, 300}, {2, 50, 400, 900}}));
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(two->where, Placed::Where::Between);
  EXPECT_EQ(two->low, 0.01);
  EXPECT_EQ(two->high, 0.02);
  EXPECT_NEAR(two->threshold, std::sqrt(0.01 * 0.02), 1e-12);
  EXPECT_EQ(two->statement(),
            "where the curves cross, between 0.01, where every larger distance fails less often, and 0.02, where a "
            "larger one fails more often");

  // A distance that never failed at the lower rate counts half a failure:
  // ln(0.5/2) at 0.01, ln(20/10) at 0.02, so they meet two thirds of the way.
  const std::optional<Placed> quiet = place(grid({3, 5}, {0.01, 0.02}, {{2, 10}, {0, 20}}));
  ASSERT_TRUE(quiet.has_value());
  EXPECT_NEAR(quiet->threshold, 0.01 * std::pow(2.0, 2.0 / 3.0), 1e-12);

  // Three distances: the pairs (3, 7) and (5, 7) cross here, (3, 5) does
  // not; the wider pair weighs four times as much.
  const std::optional<Placed> three = place(grid({3, 5, 7}, {0.01, 0.02}, {{100, 200}, {50, 150}, {25, 300}}));
  ASSERT_TRUE(three.has_value());
  const double wide = std::log(100.0 / 25.0) / std::log(100.0 / 25.0 * 300.0 / 200.0);
  const double near = std::log(50.0 / 25.0) / std::log(50.0 / 25.0 * 300.0 / 150.0);
  const double x = (16 * wide + 4 * near) / 20;
  EXPECT_NEAR(three->threshold, 0.01 * std::pow(2.0, x), 1e-12);

  // Two distances that never failed at the lower rate say nothing of where
  // they meet: halfway, on a linear axis from 0.
  const std::optional<Placed> from_zero = place(grid({3, 5}, {0.0, 0.02}, {{0, 10}, {0, 20}}));
  ASSERT_TRUE(from_zero.has_value());
  EXPECT_EQ(from_zero->low, 0.0);
  EXPECT_EQ(from_zero->threshold, 0.01);
}

TEST(QecCrossing, NoCrossingInsideTheRatesIsSaid) {
  const struct {
    std::vector<std::uint64_t> distances;
    std::vector<double> rates;
    std::vector<std::vector<std::uint64_t>> failures;
    Placed::Where where;
    const char* statement;
  } cases[] = {
      {{3, 5},
       {0.004, 0.01},
       {{30, 90}, {10, 80}},
       Placed::Where::Above,
       "distance helps at every one of the sampled rates (0.004 to 0.01), so the curves cross above 0.01 if "
       "anywhere: no threshold is given"},
      {{3, 5},
       {0.004},
       {{30}, {10}},
       Placed::Where::Above,
       "distance helps at the sampled rate (0.004), so the curves cross above 0.004 if anywhere: no threshold is "
       "given"},
      {{3, 5},
       {0.01, 0.02},
       {{30, 90}, {40, 180}},
       Placed::Where::Below,
       "distance helps at none of the sampled rates (0.01 to 0.02), so the curves cross below 0.01 if anywhere: no "
       "threshold is given"},
      {{3, 5},
       {0.015},
       {{30}, {40}},
       Placed::Where::Below,
       "distance does not help at the sampled rate (0.015), so the curves cross below 0.015 if anywhere: no "
       "threshold is given"},
      {{3, 5},
       {0.002, 0.004, 0.006, 0.008},
       {{3, 10, 40, 90}, {4, 8, 50, 80}},
       Placed::Where::Unclear,
       "distance helps at 0.004 and 0.008 but not at 0.002 and 0.006, so the curves cross more than once within the "
       "shots' noise: no threshold is given; more shots would place it"},
  };
  for (const auto& c : cases) {
    const std::optional<Placed> placed = place(grid(c.distances, c.rates, c.failures));
    ASSERT_TRUE(placed.has_value()) << c.statement;
    EXPECT_EQ(placed->where, c.where) << c.statement;
    EXPECT_EQ(placed->statement(), c.statement);
  }
  // One distance, or none: nothing to cross.
  EXPECT_FALSE(place(grid({5}, {0.01, 0.02}, {{3, 9}})).has_value());
  EXPECT_FALSE(place({}).has_value());
}

TEST(QecCrossing, TheOrderOfThePointsChangesNothing) {
  std::vector<Swept> points = grid({3, 5, 7}, {0.004, 0.006, 0.008}, {{40, 90, 150}, {25, 85, 190}, {12, 70, 230}});
  const std::optional<Placed> first = place(points);
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(first->where, Placed::Where::Between);
  std::reverse(points.begin(), points.end());
  const std::optional<Placed> reversed = place(points);
  ASSERT_TRUE(reversed.has_value());
  EXPECT_EQ(reversed->threshold, first->threshold);
  EXPECT_EQ(reversed->statement(), first->statement());
  // A point given twice is pooled with itself: the same rates, the same
  // crossing.
  points.push_back(points.front());
  EXPECT_EQ(place(points)->threshold, first->threshold);
}

}  // namespace
}  // namespace kiv_zuverur::engine::qec::crossing
