#include "engine/checks/stats.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace kiv_zuverur::engine::stats {
namespace {

// Reference values computed offline with Python's mpmath 1.3.0 at 40 digits
// (mpmath.gammainc(a, x, mpmath.inf, regularized=True) and mpmath.loggamma),
// an implementation independent of this one.
TEST(Stats, GammaQAgreesWithReferenceValues) {
  struct Case {
    double a, x, q;
  };
  const Case cases[] = {
      {0.5, 0.5, 0.31731050786291410283},   {0.5, 3.84, 0.0055836168063787651518},
      {1, 2, 0.13533528323661269189},       {2.5, 1.0, 0.84914503608460963623},
      {5, 10, 0.029252688076961072673},     {10, 3, 0.99889751186988452026},
      {50, 60, 0.084406681093691829623},    {0.5, 1e-10, 0.999988716208329421},
      {100, 90, 0.8417790108135698319},     {3, 30, 4.501016648012123985e-11},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(gamma_q(c.a, c.x), c.q, std::fabs(c.q) * 1e-12) << "a " << c.a << " x " << c.x;
  }
}

TEST(Stats, GammaQGivesTheChiSquaredTablesCriticalValues) {
  // The 5% points of the chi-squared law with 1 and 3 degrees of freedom.
  EXPECT_NEAR(gamma_q(0.5, 3.841458820694124 / 2), 0.05, 1e-13);
  EXPECT_NEAR(gamma_q(1.5, 7.814727903251178 / 2), 0.05, 1e-13);
}

TEST(Stats, GammaQEdges) {
  for (double a : {0.5, 1.0, 7.5, 1e6}) {
    EXPECT_EQ(gamma_q(a, 0.0), 1.0);
    EXPECT_EQ(gamma_q(a, -3.0), 1.0);
  }
  for (double x : {0.1, 1.0, 7.0, 40.0}) EXPECT_NEAR(gamma_q(1.0, x), std::exp(-x), std::exp(-x) * 1e-13) << x;
  // Far in the tail and far before it the value stays within [0, 1].
  EXPECT_EQ(gamma_q(0.5, 1e6), 0.0);
  EXPECT_EQ(gamma_q(1e6, 1.0), 1.0);
  EXPECT_TRUE(std::isnan(gamma_q(0.0, 1.0)));
}

TEST(Stats, LnGammaAgreesWithReferenceValues) {
  struct Case {
    double x, value;
  };
  const Case cases[] = {{0.1, 2.252712651734205902},      {0.5, 0.57236494292470008707},
                        {1.5, -0.12078223763524522235},   {3, 0.69314718055994530942},
                        {10, 12.801827480081469611},      {100, 359.13420536957539878},
                        {1000.5, 5908.6741758486774887}};
  for (const Case& c : cases) EXPECT_NEAR(ln_gamma(c.x), c.value, std::fabs(c.value) * 1e-13) << c.x;
  EXPECT_NEAR(ln_gamma(1.0), 0.0, 1e-15);
  EXPECT_NEAR(ln_gamma(2.0), 0.0, 1e-15);
  EXPECT_EQ(ln_gamma(0.0), std::numeric_limits<double>::infinity());
  // A negative argument is NaN at once, however far below 0 it lies.
  EXPECT_TRUE(std::isnan(ln_gamma(-2.5)));
  EXPECT_TRUE(std::isnan(ln_gamma(-1e300)));
}

Json fit_of(std::string_view test, const Counts& observed, const Distribution& stated, double alpha = 0.05) {
  auto fit = goodness_of_fit(test, observed, stated, alpha);
  EXPECT_TRUE(fit.ok()) << fit.error().message;
  return fit.ok() ? *fit : Json();
}

TEST(Stats, AFairSampleOfAFairDistribution) {
  const Json fit = fit_of("chi_squared", {{"00", 500}, {"11", 500}}, {{"00", 0.5}, {"11", 0.5}});
  EXPECT_EQ(fit.dump(),
            R"({"test":"chi_squared","statistic":0.0,"dof":1,"p_value":1.0,"alpha":0.05,"shots":1000,)"
            R"("rejected":false,"smallest_expected":500.0,"impossible":[],"impossible_outcomes":0,)"
            R"("note":"Pearson's chi-squared test of 1000 samples against the stated distribution, 1 degrees of freedom"})");
}

TEST(Stats, StatisticsAndPValuesAgainstReferenceValues) {
  // 30 against 10 where 20 and 20 are expected: chi-squared 10, G 10.464962875...;
  // the p-values from mpmath as above.
  const Json chi = fit_of("chi_squared", {{"0", 30}, {"1", 10}}, {{"0", 0.5}, {"1", 0.5}});
  EXPECT_EQ(chi["statistic"].get<double>(), 10.0);
  EXPECT_NEAR(chi["p_value"].get<double>(), 0.0015654022580025496775, 1e-16);
  EXPECT_TRUE(chi["rejected"].get<bool>());
  const Json g = fit_of("g_test", {{"0", 30}, {"1", 10}}, {{"0", 0.5}, {"1", 0.5}}, 0.001);
  EXPECT_NEAR(g["statistic"].get<double>(), 10.46496287529095673, 1e-13);
  EXPECT_NEAR(g["p_value"].get<double>(), 0.0012165999233774936112, 1e-16);
  EXPECT_FALSE(g["rejected"].get<bool>());
  EXPECT_EQ(g["note"], "the G-test of 40 samples against the stated distribution, 1 degrees of freedom");
}

TEST(Stats, AWideTableAgreesWithAPublicLibrary) {
  // SciPy 1.10.1's scipy.stats.chisquare and power_divergence (G-test) on
  // 1024 outcomes, 83 + (i * 7919 mod 35) each, against the uniform law. SciPy
  // adds its cells in another order, so the two agree to about 12 digits.
  Counts counts;
  Distribution stated;
  for (int i = 0; i < 1024; ++i) {
    std::string outcome;
    for (int bit = 9; bit >= 0; --bit) outcome += ((i >> bit) & 1) ? '1' : '0';
    counts[outcome] = 83 + static_cast<std::uint64_t>(i) * 7919 % 35;
    stated[outcome] = 1.0 / 1024;
  }
  const Json chi = fit_of("chi_squared", counts, stated);
  EXPECT_EQ(chi["dof"], 1023);
  EXPECT_EQ(chi["shots"], 102361);
  EXPECT_NEAR(chi["statistic"].get<double>(), 1046.7738201072675, 1e-9);
  EXPECT_NEAR(chi["p_value"].get<double>(), 0.29588159520163393, 1e-11);
  const Json g = fit_of("g_test", counts, stated);
  EXPECT_NEAR(g["statistic"].get<double>(), 1049.9728789051023, 1e-9);
  EXPECT_NEAR(g["p_value"].get<double>(), 0.2723042840189961, 1e-11);
}

TEST(Stats, SmallExpectedCountsAreNamed) {
  const Json fit = fit_of("chi_squared", {{"00", 3}, {"11", 1}}, {{"00", 0.5}, {"11", 0.5}});
  EXPECT_EQ(fit["note"],
            "Pearson's chi-squared test of 4 samples against the stated distribution, 1 degrees of freedom; its "
            "chi-squared law is asymptotic, and the smallest expected count here is 2.00, under 5, so the p-value is "
            "a rougher approximation");
  EXPECT_EQ(fit["smallest_expected"], 2.0);
  // An expected count of exactly 5 is not under 5; the unobserved stated
  // outcome is still a cell, adding nothing to the G statistic.
  const Json g = fit_of("g_test", {{"00", 10}}, {{"00", 0.5}, {"11", 0.5}});
  EXPECT_EQ(g["dof"], 1);
  EXPECT_DOUBLE_EQ(g["statistic"].get<double>(), 20.0 * std::log(2.0));
  EXPECT_EQ(g["note"], "the G-test of 10 samples against the stated distribution, 1 degrees of freedom");
}

TEST(Stats, OneCellHasNoDegreesOfFreedom) {
  // The stated outcome of probability 0 that was never seen is neither a
  // cell nor impossible.
  const Json fit = fit_of("chi_squared", {{"0", 10}}, {{"0", 1.0}, {"1", 0.0}});
  EXPECT_EQ(fit["dof"], 0);
  EXPECT_EQ(fit["statistic"], 0.0);
  EXPECT_EQ(fit["p_value"], 1.0);
  EXPECT_EQ(fit["impossible"], Json::array());
  EXPECT_EQ(fit["note"], "Pearson's chi-squared test of 10 samples against the stated distribution, 0 degrees of freedom");
}

TEST(Stats, ImpossibleOutcomesRejectWhateverAlpha) {
  const Json fit = fit_of("chi_squared", {{"01", 1}, {"00", 99}}, {{"00", 1.0}}, 1e-300);
  EXPECT_EQ(fit["p_value"], 0.0);
  EXPECT_TRUE(fit["rejected"].get<bool>());
  EXPECT_EQ(fit["impossible"], Json::array({"01"}));
  EXPECT_EQ(fit["impossible_outcomes"], 1);
  EXPECT_EQ(fit["note"], "01 sampled, which the stated distribution gives probability 0");
}

TEST(Stats, OnlyTheFirst64ImpossibleOutcomesAreListed) {
  Counts counts{{"0000000", 1}};
  for (int i = 1; i <= 70; ++i) {
    std::string outcome;
    for (int bit = 6; bit >= 0; --bit) outcome += ((i >> bit) & 1) ? '1' : '0';
    counts[outcome] = 2;
  }
  const Json fit = fit_of("g_test", counts, {{"0000000", 1.0}});
  EXPECT_EQ(fit["impossible"].size(), 64u);
  EXPECT_EQ(fit["impossible"][0], "0000001");
  EXPECT_EQ(fit["impossible"][63], "1000000");
  EXPECT_EQ(fit["impossible_outcomes"], 70);
  const std::string note = fit["note"];
  EXPECT_TRUE(note.starts_with("0000001, 0000010, ")) << note;
  EXPECT_TRUE(note.ends_with(", 1000000 and 6 more sampled, which the stated distribution gives probability 0")) << note;
}

TEST(Stats, RefusedTests) {
  struct Case {
    std::string test;
    Counts counts;
    double alpha;
    std::string message;
  };
  const Case cases[] = {
      {"t_test", {{"0", 1}}, 0.05, "t_test: the tests are chi_squared and g_test"},
      {"chi_squared", {{"0", 1}}, 1.0, "a significance level is between 0 and 1, as 0.01"},
      {"chi_squared", {{"0", 1}}, 0.0, "a significance level is between 0 and 1, as 0.01"},
      {"g_test", {{"0", 1}}, std::nan(""), "a significance level is between 0 and 1, as 0.01"},
      {"g_test", {}, 0.05, "no samples to test"},
      {"chi_squared", {{"0", 0}, {"1", 0}}, 0.05, "no samples to test"},
  };
  for (const Case& c : cases) {
    const auto fit = goodness_of_fit(c.test, c.counts, {{"0", 1.0}}, c.alpha);
    ASSERT_FALSE(fit.ok()) << c.message;
    EXPECT_EQ(fit.error().message, c.message);
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::stats
