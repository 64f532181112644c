/*
 * Pins the fixed-point helpers, the generator order and the byte encoding to exact values, then
 * runs learn end to end. Exact equality suits everything integer; only the comparison of learned
 * with true rates needs a tolerance, because the shots carry sampling error.
 */
#include "zuverur_noise.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kiv_zuverur::zuverur_noise {
namespace {

TEST(ZuverurNoise, FixedPointPiecesHitTheirValues) {
  // Covers a negative exponent, which clamps to 1.0, and both sides of the cutoff. 726817 is ln 2
  // itself, so the remainder is 0 and one shift halves 1.0.
  const std::vector<std::pair<std::int64_t, std::int64_t>> exponentials = {
      {0, kOne}, {-5, kOne}, {726817, 524288}, {1048576, 385567}, {45062653, 0}, {45062654, 0}};
  for (const auto& [x, expected] : exponentials) EXPECT_EQ(exp_neg(x), expected) << x;
  const std::vector<std::pair<std::int64_t, std::int64_t>> logarithms = {
      {kOne, 0}, {524288, -726814}, {1048, -4615090}};
  for (const auto& [m, expected] : logarithms) EXPECT_EQ(log_of(m), expected) << m;
  // The value at 524288 is exactly half the magnitude of log_of's, since both use the same series.
  const std::vector<std::pair<std::int64_t, std::int64_t>> halves = {{kOne, 0}, {524288, 363407}, {0, 10 * kOne}};
  for (const auto& [f, expected] : halves) EXPECT_EQ(half_log(f), expected) << f;
}

TEST(ZuverurNoise, GeneratorsAndTheirPauliIndices) {
  std::vector<std::uint32_t> single;
  for (const Generator& g : generators(1)) single.push_back(pauli_index(1, g.x, g.z));
  EXPECT_EQ(single, (std::vector<std::uint32_t>{1, 3, 2}));  // X, Z, Y
  std::vector<std::uint32_t> pair;
  for (const Generator& g : generators(2)) pair.push_back(pauli_index(2, g.x, g.z));
  // X, Z, Y on qubit 0 (the high digit), on qubit 1, then XX, XZ, XY, ZX, …
  EXPECT_EQ(pair, (std::vector<std::uint32_t>{4, 12, 8, 1, 3, 2, 5, 7, 6, 13, 15, 14, 9, 11, 10}));
}

TEST(ZuverurNoise, CanonicalBytesAndHash) {
  NoiseModel single{generators(1)};
  single.generators[0].rate = 1;   // X, key (1 << 32)
  single.generators[1].rate = -2;  // Z, key 1: first
  const std::vector<std::uint8_t> bytes = single.canonical_bytes();
  // 19 tag bytes plus 3 generators of 16 bytes each; the two-qubit model below has 19 + 15·16 =
  // 259.
  ASSERT_EQ(bytes.size(), 67u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 19), std::string("kiv:qc-noise-model\x01", 19));
  // The rate −2 appears in two's complement, low byte first.
  const std::vector<std::uint8_t> z_first = {1, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 19, bytes.begin() + 35), z_first);
  const std::vector<std::uint8_t> x_next = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 35, bytes.begin() + 51), x_next);
  EXPECT_EQ(NoiseModel{generators(2)}.canonical_bytes().size(), 259u);
  EXPECT_EQ(single.hash().size(), 64u);
  EXPECT_EQ(single.hash(), NoiseModel{single}.hash());
  EXPECT_NE(single.hash(), NoiseModel{generators(1)}.hash());
}

TEST(ZuverurNoise, NoiseFreeLearnsNothing) {
  for (std::uint32_t n : {1u, 2u}) {
    const std::vector<double> zero(std::size_t{1} << (2 * n), 0.0);
    // With zero rates every fidelity is 1.0, so every shot is +1 and each logarithm is 0. The
    // targets vanish and the first round sets all rates to exactly 0, whatever the seed.
    const LearnResult result = learn(n, zero, 1000, 7);
    for (const Generator& g : result.learned.generators) EXPECT_EQ(g.rate, 0);
    EXPECT_EQ(result.truth, result.learned);
  }
}

TEST(ZuverurNoise, LearnsRatesCloseToTheTruth) {
  std::vector<double> rates = {0, 0.01, 0.002, 0.03};
  const LearnResult a = learn(1, rates, 200000, 11);
  const LearnResult b = learn(1, rates, 200000, 11);
  EXPECT_EQ(a.learned, b.learned);
  // Another seed draws other shots, so the learned rates and their hash differ.
  EXPECT_NE(learn(1, rates, 200000, 12).learned.hash(), a.learned.hash());
  for (std::size_t g = 0; g < 3; ++g) {
    const Generator& learned = a.learned.generators[g];
    EXPECT_GE(learned.rate, 0);
    EXPECT_NEAR(static_cast<double>(learned.rate) / kOne, rates[pauli_index(1, learned.x, learned.z)], 0.004) << g;
    // llround rounds halves away from zero, as the quantization does.
    EXPECT_EQ(a.truth.generators[g].rate, std::llround(rates[pauli_index(1, learned.x, learned.z)] * kOne));
  }
  // A negative true rate is simulated as 0.
  rates[1] = -0.5;
  EXPECT_EQ(learn(1, rates, 100, 1).truth.generators[0].rate, 0);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_noise
