#include "zuverur_tableau/frames.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kiv_zuverur::zuverur_tableau {
namespace {

using K = Clifford::Kind;
using Words = std::vector<std::uint64_t>;
using Observables = std::vector<std::vector<PauliPair>>;

FrameStep gate(K kind, std::uint32_t a, std::uint32_t b = 0) { return FrameStep::Gate{Clifford{kind, a, b}}; }

// A noisy brickwork of random Clifford gates with every kind of noise step.
std::vector<FrameStep> noisy_circuit(std::uint32_t n, int depth, std::uint64_t seed) {
  splitmix::SplitMix64 g(seed);
  std::vector<FrameStep> steps;
  for (int d = 0; d < depth; ++d) {
    for (std::uint32_t q = 0; q < n; ++q) {
      steps.push_back(gate(static_cast<K>(g.next() % 8), q));
      steps.push_back(FrameStep::Depolarize1{q, 0.02});
    }
    for (std::uint32_t q = d % 2; q + 1 < n; q += 2) {
      steps.push_back(gate(static_cast<K>(8 + g.next() % 4), q, q + 1));
      steps.push_back(FrameStep::Depolarize2{q, q + 1, 0.03});
      steps.push_back(FrameStep::PhaseFlip{q + 1, 0.01});
    }
  }
  return steps;
}

std::vector<std::uint32_t> all_qubits(std::uint32_t n) {
  std::vector<std::uint32_t> q(n);
  for (std::uint32_t i = 0; i < n; ++i) q[i] = i;
  return q;
}

std::uint64_t total(const std::vector<OutcomeCount>& counts) {
  std::uint64_t t = 0;
  for (const auto& c : counts) t += c.second;
  return t;
}

TEST(FrameSeeds, BatchGeneratorsOfSeedZero) {
  splitmix::SplitMix64 first = batch_generator(0, 0);
  EXPECT_EQ(first.state(), 0x9e386e5d64ef7c16ULL);
  // The gauge's first two Z words are the batch's first two draws.
  const Frames f = Frames::gauge(2, 1, first);
  EXPECT_EQ(f.z[0], 0x6b11e635c0926ec7ULL);
  EXPECT_EQ(f.z[1], 0x58f133a633622bfcULL);
  EXPECT_EQ(f.x, (Words{0, 0}));
  EXPECT_EQ(batch_generator(0, 1).state(), 0x6fed384ab3826917ULL);
}

TEST(FrameBatches, PlanAndOrder) {
  struct Case {
    std::uint64_t shots;
    std::size_t words;
    std::vector<std::pair<std::uint64_t, std::size_t>> batches;
  };
  const Case cases[] = {
      {0, 1, {}},
      {1, 1, {{0, 1}}},
      {100, 2, {{0, 100}}},
      {8192, 128, {{0, 8192}}},
      {8193, 128, {{0, 8192}, {1, 1}}},
      {20000, 128, {{0, 8192}, {1, 8192}, {2, 3616}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BatchPlan(c.shots).words, c.words) << c.shots;
    for (const std::size_t threads : {0, 1, 2, 8}) {
      const auto ran = frame_batches(c.shots, threads, [](std::uint64_t i, std::size_t shots) {
        return std::pair<std::uint64_t, std::size_t>{i, shots};
      });
      EXPECT_EQ(ran, c.batches) << c.shots << " shots on " << threads << " threads";
    }
  }
}

// Each gate's frame update agrees with the tableau's conjugation: after one
// gate on |00⟩ the tableau's rows are the images of X0, X1, Z0, Z1, and four
// lanes holding those Paulis must carry the same images, up to sign.
TEST(FrameGates, AgreeWithTheTableau) {
  for (std::uint32_t code = 0; code <= 11; ++code) {
    const Clifford g{static_cast<K>(code), 0, 1};
    const Tableau t = std::move(Tableau::run(2, std::vector<Clifford>{g})).value();
    Frames f;
    f.words = 1;
    f.x = {0b0001, 0b0010};  // lane 0: X0, lane 1: X1
    f.z = {0b0100, 0b1000};  // lane 2: Z0, lane 3: Z1
    f.gate(g);
    for (std::size_t row = 0; row < 4; ++row) {
      for (std::size_t q = 0; q < 2; ++q) {
        EXPECT_EQ((f.x_row(q)[0] >> row) & 1U, (t.x_col(q)[0] >> row) & 1U) << "code " << code << " row " << row;
        EXPECT_EQ((f.z_row(q)[0] >> row) & 1U, (t.z_col(q)[0] >> row) & 1U) << "code " << code << " row " << row;
      }
    }
  }
}

TEST(FrameNoise, CertainChannelsHitEveryLane) {
  splitmix::SplitMix64 gen(5);
  Frames f;
  f.words = 2;
  f.x.assign(4, 0);
  f.z.assign(4, 0);
  f.channel(FrameStep::PhaseFlip{1, 1.0}, gen);
  EXPECT_EQ(f.z, (Words{0, 0, ~0ULL, ~0ULL}));
  EXPECT_EQ(f.x, (Words{0, 0, 0, 0}));
  f.channel(FrameStep::Depolarize1{0, 1.0}, gen);
  std::size_t xs = 0, ys = 0, zs = 0;
  for (std::size_t lane = 0; lane < 128; ++lane) {
    const bool x = (f.x[lane / 64] >> (lane % 64)) & 1U, z = (f.z[lane / 64] >> (lane % 64)) & 1U;
    EXPECT_TRUE(x || z) << lane;
    xs += x && !z;
    ys += x && z;
    zs += !x && z;
  }
  EXPECT_GT(xs, 20u);
  EXPECT_GT(ys, 20u);
  EXPECT_GT(zs, 20u);
  // Every lane gets a non-identity pair.
  Frames g = Frames::gauge(2, 2, gen);
  const Frames before = g;
  g.channel(FrameStep::Depolarize2{0, 1, 1.0}, gen);
  for (std::size_t j = 0; j < 2; ++j) {
    const std::uint64_t changed = (g.x[j] ^ before.x[j]) | (g.z[j] ^ before.z[j]) | (g.x[2 + j] ^ before.x[2 + j]) |
                                  (g.z[2 + j] ^ before.z[2 + j]);
    EXPECT_EQ(changed, ~0ULL);
  }
  // Probability 0 draws nothing.
  const std::uint64_t state = gen.state();
  g.channel(FrameStep::Depolarize1{0, 0.0}, gen);
  EXPECT_EQ(gen.state(), state);
}

TEST(FrameNoise, GapLengths) {
  splitmix::SplitMix64 gen(11);
  EXPECT_EQ(gap(gen, 1.0), 1u);
  EXPECT_EQ(gen.state(), 11u) << "probability 1 draws nothing";
  // A probability whose complement rounds to 1 never hits (rather than
  // hitting every lane through a logarithm of 0).
  EXPECT_EQ(gap(gen, 1e-17), std::numeric_limits<std::uint64_t>::max());
  double sum = 0;
  for (int i = 0; i < 20000; ++i) sum += static_cast<double>(gap(gen, 0.1));
  EXPECT_NEAR(sum / 20000, 10.0, 0.3);  // the mean of a geometric law, 1/p
}

TEST(FrameChecks, ErrorsBeforeAnySampling) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::uint32_t n;
    std::vector<FrameStep> steps;
    std::vector<std::uint32_t> measured;
    double readout;
    const char* message;
  };
  const Case cases[] = {
      {2, {FrameStep::Depolarize1{0, 1.5}}, {0}, 0.0, "1.5 is not a probability"},
      {2, {FrameStep::PhaseFlip{1, nan}}, {0}, 0.0, "NaN is not a probability"},
      {2, {FrameStep::Depolarize2{0, 1, -0.25}}, {0}, 0.0, "-0.25 is not a probability"},
      {4, {FrameStep::Depolarize2{3, 3, 0.1}}, {0}, 0.0, "qubit 3 named twice"},
      {4, {FrameStep::Depolarize2{1, 4, 0.1}}, {0}, 0.0, "qubit 4 of a 4-qubit tableau"},
      {2, {FrameStep::Depolarize1{2, 0.1}}, {0}, 0.0, "qubit 2 of a 2-qubit tableau"},
      // The first bad step in circuit order.
      {2, {FrameStep::PhaseFlip{0, 2.0}, FrameStep::Depolarize1{5, 0.1}}, {0}, 0.0, "2 is not a probability"},
      {2, {}, {0}, 1.25, "1.25 is not a probability"},
      {2, {gate(K::Cx, 0, 0)}, {0}, 0.0, "qubit 0 named twice"},
      {2, {}, {0, 2}, 0.0, "qubit 2 of a 2-qubit tableau"},
      // The steps pass before the size is judged.
      {40000, {FrameStep::Depolarize1{3, 0.1}}, {0}, 0.0, "40000 qubits; a tableau holds at most 32768"},
      {40000, {FrameStep::Depolarize1{3, 7.0}}, {0}, 0.0, "7 is not a probability"},
  };
  for (const Case& c : cases) {
    const auto counts = frame_counts(c.n, c.steps, c.measured, c.readout, 100, 1, 1);
    ASSERT_FALSE(counts.ok()) << c.message;
    EXPECT_EQ(counts.error().message(), c.message);
  }
  const Observables twice = {{{1, 'Z'}, {1, 'x'}}};
  EXPECT_EQ(frame_expectations(2, {}, twice, 10, 1, 1).error().message(), "qubit 1 named twice");
  EXPECT_EQ(frame_expectations(2, std::vector<FrameStep>{FrameStep::PhaseFlip{0, nan}}, Observables{}, 10, 1, 1)
                .error()
                .message(),
            "NaN is not a probability");
}

TEST(FrameCounts, EdgeCases) {
  const std::vector<FrameStep> bell = {gate(K::H, 0), gate(K::Cx, 0, 1)};
  EXPECT_TRUE(frame_counts(2, bell, std::vector<std::uint32_t>{0, 1}, 0.0, 0, 1, 4)->empty());
  // No measured qubits: one empty key holding every shot.
  const auto none = frame_counts(2, bell, std::vector<std::uint32_t>{}, 0.3, 500, 1, 1).value();
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0], (OutcomeCount{Words{}, 500}));
  // Readout 1 flips every measured bit of every shot; a qubit listed twice
  // is two bits.
  const auto flipped =
      frame_counts(2, std::vector<FrameStep>{}, std::vector<std::uint32_t>{0, 1, 0}, 1.0, 8193, 3, 2).value();
  EXPECT_EQ(flipped, (std::vector<OutcomeCount>{{Words{0b111}, 8193}}));
}

TEST(FrameCounts, NoiselessShotsStayInTheSupport) {
  // A GHZ state on 70 qubits, measured with a 71st qubit that stays 0 between
  // them: only the two GHZ outcomes, about half each.
  std::vector<FrameStep> steps = {gate(K::H, 0)};
  for (std::uint32_t q = 1; q < 70; ++q) steps.push_back(gate(K::Cx, q - 1, q));
  std::vector<std::uint32_t> measured = all_qubits(71);
  std::swap(measured[35], measured[70]);
  const auto counts = frame_counts(71, steps, measured, 0.0, 10000, 9, 2).value();
  ASSERT_EQ(counts.size(), 2u);
  Words ones = {~0ULL, 0x7f};
  ones[0] &= ~(1ULL << 35);
  EXPECT_EQ(counts[0].first.size(), 2u);
  for (const auto& [key, count] : counts) {
    EXPECT_TRUE(key == Words({0, 0}) || key == ones) << key[0] << " " << key[1];
    EXPECT_NEAR(static_cast<double>(count), 5000.0, 250.0);
  }
  EXPECT_GE(counts[0].second, counts[1].second);
}

TEST(FrameCounts, NoiseRates) {
  // One qubit left in |0⟩: a bit flip (X or Y) with probability 2p/3, then
  // a readout flip with probability r.
  const double p = 0.3, r = 0.1;
  const auto counts = frame_counts(1, std::vector<FrameStep>{FrameStep::Depolarize1{0, p}},
                                   std::vector<std::uint32_t>{0}, r, 100000, 4, 8)
                          .value();
  std::uint64_t ones = 0;
  for (const auto& [key, count] : counts) ones += key[0] == 1 ? count : 0;
  const double flip = 2 * p / 3;
  const double expected = flip * (1 - r) + (1 - flip) * r;
  EXPECT_NEAR(static_cast<double>(ones) / 100000, expected, 4 * std::sqrt(expected * (1 - expected) / 100000));
  EXPECT_EQ(total(counts), 100000u);
}

TEST(FrameExpectations, ValuesAndErrors) {
  const double p = 0.3;
  const std::vector<FrameStep> steps = {gate(K::X, 0), FrameStep::Depolarize1{0, p}, gate(K::H, 1)};
  const Observables obs = {{{0, 'z'}}, {{1, 'X'}}, {{1, 'Z'}}, {}, {{0, 'I'}, {1, 'x'}}};
  const auto e = frame_expectations(2, steps, obs, 50000, 2, 8).value();
  ASSERT_EQ(e.size(), 5u);
  // ⟨Z⟩ of |1⟩ after depolarizing: −(1 − 4p/3); X and Y flip it.
  EXPECT_NEAR(e[0].first, -(1 - 4 * p / 3), 4 * e[0].second);
  EXPECT_NEAR(e[0].second, std::sqrt((1 - 0.6 * 0.6) / 50000), 1e-4);
  EXPECT_EQ(e[1], (std::pair<double, double>{1.0, 0.0}));  // no noise on qubit 1
  EXPECT_EQ(e[2], (std::pair<double, double>{0.0, 0.0}));  // reference 0, whatever the noise
  EXPECT_EQ(e[3], (std::pair<double, double>{1.0, 0.0}));  // the identity
  EXPECT_EQ(e[4], (std::pair<double, double>{1.0, 0.0}));
  // Shots 0 run as one shot, with no standard error.
  const auto one = frame_expectations(2, steps, obs, 0, 2, 8).value();
  EXPECT_TRUE(one[0].first == 1.0 || one[0].first == -1.0);
  EXPECT_EQ(one[0].second, 0.0);
}

TEST(FrameResults, IndependentOfThreads) {
  const std::uint32_t n = 12;
  const std::vector<FrameStep> steps = noisy_circuit(n, 6, 3);
  const Observables obs = {{{0, 'Z'}, {1, 'Z'}}, {{2, 'X'}}, {{3, 'Y'}, {5, 'Z'}}};
  const auto counts = frame_counts(n, steps, all_qubits(n), 0.05, 20000, 77, 1).value();
  const auto values = frame_expectations(n, steps, obs, 20000, 77, 1).value();
  EXPECT_EQ(total(counts), 20000u);
  EXPECT_GT(counts.size(), 100u);
  for (const std::size_t threads : {2, 8}) {
    EXPECT_EQ(frame_counts(n, steps, all_qubits(n), 0.05, 20000, 77, threads).value(), counts) << threads;
    EXPECT_EQ(frame_expectations(n, steps, obs, 20000, 77, threads).value(), values) << threads;
  }
  EXPECT_NE(frame_counts(n, steps, all_qubits(n), 0.05, 20000, 78, 1).value(), counts);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_tableau
