#include "zuverur_match/memory_point.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "numeric/repro.hpp"

namespace kiv_zuverur::zuverur_match {
namespace {

TEST(MemoryPointPerRound, OneRoundIsTheFailureFractionHeldBelowHalf) {
  const struct {
    std::uint64_t shots, failures;
    double expected;
  } cases[] = {
      {1000, 10, 0.01},
      {1000, 300, 0.3},
      {1000, 500, 0.499999},
      {1000, 700, 0.499999},
      {0, 0, 0.499999},  // a NaN fraction falls to the cap too
  };
  for (const auto& c : cases) {
    const MemoryPoint point{0.001, c.shots, c.failures, 3, 1};
    EXPECT_NEAR(point.per_round(), c.expected, 1e-12) << c.failures << " of " << c.shots;
  }
}

TEST(MemoryPointPerRound, ManyRoundsShareTheFailuresOut) {
  // Half the shots failing would make 1 − 2P zero; the cap keeps the rate
  // finite and the same as for 499,999 in a million.
  const MemoryPoint half{0.001, 1000, 500, 3, 5};
  const MemoryPoint capped{0.001, 1000000, 499999, 3, 5};
  EXPECT_EQ(std::bit_cast<std::uint64_t>(half.per_round()), std::bit_cast<std::uint64_t>(capped.per_round()));
  EXPECT_LT(half.per_round(), 0.5);

  // 1 − 2·0.1 = 0.8 = (1 − 2r)^2 gives r = (1 − √0.8)/2.
  const MemoryPoint two{0.001, 1000, 100, 3, 2};
  EXPECT_NEAR(two.per_round(), (1.0 - 0.8944271909999159) / 2.0, 1e-15);
}

// Points at d = 3, 5, 7 whose per-round rates lie on a·(p/p*)^((d+1)/2) with
// a = 0.1 and p* = 0.01: each point's p is solved from its own rate.
std::vector<MemoryPoint> points_on_the_model() {
  const double a = 0.1;
  const double threshold = 0.01;
  std::vector<MemoryPoint> points = {
      {0.0, 1000000, 3000, 3, 3}, {0.0, 1000000, 400, 5, 5}, {0.0, 1000000, 50, 7, 7}};
  for (MemoryPoint& point : points) {
    const double x = (point.distance + 1) * 0.5;
    point.p = threshold * repro::exp(repro::ln(point.per_round() / a) / x);
  }
  return points;
}

TEST(FitCodeModel, PointsOnTheModelGiveItBack) {
  const auto fit = fit_code_model(points_on_the_model());
  ASSERT_TRUE(fit.has_value());
  EXPECT_NEAR(fit->a, 0.1, 1e-12);
  EXPECT_NEAR(fit->threshold, 0.01, 1e-12);
  // Sums in point order and the reproducible maths make these the bits on
  // every machine.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(fit->a), 0x3FB9999999999992ULL);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(fit->threshold), 0x3F847AE147AE1478ULL);

  // A point without failures is left out, even alone at its distance.
  std::vector<MemoryPoint> more = points_on_the_model();
  more.push_back({0.002, 1000, 0, 9, 9});
  EXPECT_EQ(fit_code_model(more), fit);
}

TEST(FitCodeModel, NoFitWithoutTwoDistancesThatFailed) {
  const struct {
    const char* name;
    std::vector<MemoryPoint> points;
  } cases[] = {
      {"no points", {}},
      {"no failures", {{0.001, 1000, 0, 3, 3}, {0.001, 1000, 0, 5, 5}}},
      {"one distance", {{0.001, 1000, 10, 5, 5}, {0.002, 1000, 40, 5, 5}}},
      {"the other distance never failed", {{0.001, 1000, 10, 3, 3}, {0.001, 1000, 0, 5, 5}}},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_code_model(c.points), std::nullopt) << c.name;
}

TEST(FitPrefactor, HeldAtTheModelsThresholdItGivesItsPrefactor) {
  EXPECT_NEAR(*fit_prefactor(points_on_the_model(), 0.01), 0.1, 1e-12);
  // Held at twice the threshold, every point says a is 2^x times more,
  // weighted by its failures: (3000·4 + 400·8 + 50·16) / 3450 in the log.
  const double log_a = (3000 * repro::ln(0.1 * 4) + 400 * repro::ln(0.1 * 8) + 50 * repro::ln(0.1 * 16)) / 3450;
  EXPECT_NEAR(*fit_prefactor(points_on_the_model(), 0.02), repro::exp(log_a), 1e-12);
  EXPECT_EQ(fit_prefactor({}, 0.01), std::nullopt);
  const std::vector<MemoryPoint> quiet = {{0.001, 1000, 0, 3, 3}};
  EXPECT_EQ(fit_prefactor(quiet, 0.01), std::nullopt);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_match
