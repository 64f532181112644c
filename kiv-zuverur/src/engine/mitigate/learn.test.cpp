/*
 * Checks the learning of noise rates from both ends: the exact solve must undo fidelities_of, and
 * the simulated learning must give zero for a noise-free channel and repeatable, quantized rates
 * for a noisy one. Fidelities come from chosen rates, from plain ones or from native, so the
 * expected answer is known beforehand.
 */
#include "engine/mitigate/learn.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/catalog/catalog.hpp"
#include "engine/mitigate/exact.hpp"

namespace kiv_zuverur::engine::mitigate {
namespace {

// The last case works out by hand: halved negative logarithms of 0.99, 0.99 and 0.9 are about
// 0.00503, 0.00503 and 0.05268, so the third rate is (0.00503 + 0.00503 - 0.05268) / 2, about
// -0.0213. It must stay negative, not be clamped.
TEST(MitigateLearn, TrueRatesInvertTheFidelities) {
  const std::vector<double> single = {0, 0.01, 0.002, 0.03};
  const std::vector<double> back = true_rates(1, fidelities_of(1, single).values);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(back[i], single[i], 1e-15) << i;
  std::vector<double> pair(16);
  for (std::size_t i = 1; i < 16; ++i) pair[i] = 0.001 * static_cast<double>(i);
  const std::vector<double> pair_back = true_rates(2, fidelities_of(2, pair).values);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(pair_back[i], pair[i], 1e-14) << i;
  // Fidelities that no non-negative model gives: a negative true rate.
  EXPECT_LT(true_rates(1, std::vector<double>{1, 0.99, 0.99, 0.9})[3], 0.0);
}

TEST(MitigateLearn, NoiseFreeLearnsZeroAndSummaries) {
  for (const std::uint32_t n : {1u, 2u}) {
    // Fidelity 1 has logarithm 0, so the comparisons with zero can be exact.
    const std::vector<double> ones(std::size_t{1} << (2 * n), 1.0);
    const Learned learned = learn(n, ones, 500, 3);
    for (const double rate : learned.learned) EXPECT_EQ(rate, 0.0);
    const nlohmann::ordered_json summary = Learned::summary(learned);
    EXPECT_EQ(summary.at("qubits"), n);
    EXPECT_EQ(summary.at("generators"), n == 1 ? 3u : 15u);
    EXPECT_EQ(summary.at("total_rate"), 0.0);
    EXPECT_EQ(summary.at("mean_rate_error"), 0.0);
    EXPECT_EQ(summary.at("model_hash").get<std::string>().size(), 64u);
  }
}

TEST(MitigateLearn, LearnedRatesAreQuantizedAndRepeatable) {
  catalog::BuiltinNoise noise{};
  noise.depolarizing_2q = 0.03;
  noise.dephasing = 0.01;
  const std::vector<double> fidelities = native(noise, 2).values;
  const Learned a = learn(2, fidelities, 20000, 5);
  const Learned b = learn(2, fidelities, 20000, 5);
  EXPECT_EQ(Learned::summary(a).dump(), Learned::summary(b).dump());
  EXPECT_EQ(a.learned, b.learned);
  EXPECT_NE(learn(2, fidelities, 20000, 6).model_hash, a.model_hash);
  for (const double rate : a.learned) {
    EXPECT_GE(rate, 0.0);
    // Scaling by 2^20 is exact in a double, so a multiple of 2^-20 must come out whole.
    EXPECT_EQ(std::ldexp(rate, 20), std::round(std::ldexp(rate, 20)));
  }
  const nlohmann::ordered_json summary = Learned::summary(a);
  EXPECT_NEAR(summary.at("total_rate").get<double>(), summary.at("true_total_rate").get<double>(), 0.01);
}

}  // namespace
}  // namespace kiv_zuverur::engine::mitigate
