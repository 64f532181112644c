/*
 * Checks the cut-rank walk against answers computed without it. Small random records are compared
 * with a term-by-term sum, wide ones with a closed product over tied pairs, since a full sum there
 * is out of reach. Records get their ranks and plan through with_order and are then read through
 * amplitude_in and sample_in; one test steps the table directly. The sampling tests hold each
 * shot's probability to the exact one and the tallies to a chi-square bound. The generators start
 * from fixed seeds, so a failure repeats.
 */
#include "zuverur_cutrank/walk.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <numeric>
#include <vector>

#include "splitmix.hpp"
#include "zuverur_cutrank/graph_form.hpp"
#include "zuverur_cutrank/records.test.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::zuverur_cutrank {
namespace {

using linalg::C;
using testing::cd;
using testing::g1;
using testing::g2;
using testing::K;
using testing::random_record;
using testing::shuffled;
using testing::summed;

// One storage mode of the table with the error allowed in it: `single` is handed to amplitude_in
// and sample_in, and the looser 1e-5 belongs to entries kept as floats, which carry about seven
// decimal digits.
struct Precision {
  bool single;
  double tolerance;
};
constexpr Precision kPrecisions[] = {{false, 1e-12}, {true, 1e-5}};

// Qubit q is bit q of y, lowest first: y = 5 on 4 qubits gives 1, 0, 1, 0. index_of undoes this,
// and the two must agree or tallies and expected amplitudes no longer line up.
std::vector<bool> bits_of(std::uint64_t y, std::uint32_t n) {
  std::vector<bool> out(n);
  for (std::uint32_t q = 0; q < n; ++q) out[q] = ((y >> q) & 1) != 0;
  return out;
}

// Holds for at most 64 bits; a longer string would shift past the word.
std::uint64_t index_of(const std::vector<bool>& bits) {
  std::uint64_t y = 0;
  for (std::size_t q = 0; q < bits.size(); ++q) y |= std::uint64_t{bits[q]} << q;
  return y;
}

cd as_cd(C c) { return cd(c.re, c.im); }

// A one-qubit unitary from three angles.
gates::M2 unitary(double theta, double phi, double lambda) {
  const double c = std::cos(theta / 2), s = std::sin(theta / 2);
  return gates::M2{C{c, 0}, C{-s * std::cos(lambda), -s * std::sin(lambda)}, C{s * std::cos(phi), s * std::sin(phi)},
                   C{c * std::cos(phi + lambda), c * std::sin(phi + lambda)}};
}

// A random Clifford circuit on n qubits, then a random unitary on each: a
// normalised state, whose outcome probabilities sum to 1.
ProductMeasured normalised_record(splitmix::SplitMix64& g, std::uint32_t n) {
  std::vector<zuverur_tableau::Clifford> gates;
  for (std::uint32_t k = 0; k < 6 * n; ++k) {
    const auto a = static_cast<std::uint32_t>(g.next() % n);
    // The offset 1 + next % (n − 1) runs from 1 to n − 1, so b never equals a. This needs n of at
    // least 2, as n = 1 would take a remainder by zero.
    const auto b = static_cast<std::uint32_t>((a + 1 + g.next() % (n - 1)) % n);
    // The casts rest on the order of the enumerators in K: values 0 to 7 are taken as one-qubit
    // gates and 8 to 11 as two-qubit gates.
    gates.push_back(g.next() % 2 == 0 ? g1(static_cast<K>(g.next() % 8), a) : g2(static_cast<K>(8 + g.next() % 4), a, b));
  }
  std::vector<gates::M2> finals;
  for (std::uint32_t q = 0; q < n; ++q) finals.push_back(unitary(3 * g.next_double(), 6 * g.next_double(), 6 * g.next_double()));
  auto r = graph_form(n, gates, finals);
  EXPECT_TRUE(r.ok());
  auto placed = std::move(r).value().with_order(shuffled(g, n));
  EXPECT_TRUE(placed.ok());
  return std::move(placed).value();
}

// n = 2m qubits, qubit i tied to qubit i + m: along the identity order the cut
// grows to m, and the amplitude is a product over the m pairs.
ProductMeasured matching(splitmix::SplitMix64& g, std::uint32_t m) {
  ProductMeasured r = random_record(g, 2 * m, 0);
  for (std::uint32_t i = 0; i < m; ++i) {
    const std::uint32_t j = i + m;
    // The tie goes into both rows because either end may be placed first, and its row must then
    // name the other. With m = 21, qubit 3 sets bit 24 of row 3 and bit 3 of row 24.
    r.rows[i][j / 64] |= std::uint64_t{1} << (j % 64);
    r.rows[j][i / 64] |= std::uint64_t{1} << (i % 64);
  }
  std::vector<std::uint32_t> order(2 * m);
  std::iota(order.begin(), order.end(), 0u);
  // Comes after the rows are changed, since with_order computes ranks and plan from them; earlier
  // ones would describe the record without its ties.
  auto placed = std::move(r).with_order(order);
  EXPECT_TRUE(placed.ok());
  return std::move(placed).value();
}

// With qubit i tied to i + m alone, the sum over all inputs splits into m sums of four terms: 84
// terms for m = 21 in place of 2^42. A term changes sign when both inputs of its pair are 1. The
// order plays no part, so a reordered record has the same value.
cd matching_amplitude(const ProductMeasured& r, const std::vector<bool>& y) {
  const std::uint32_t m = r.n / 2;
  cd total = 1;
  for (std::uint32_t i = 0; i < m; ++i) {
    cd pair = 0;
    for (int a = 0; a < 2; ++a) {
      for (int b = 0; b < 2; ++b) {
        const cd term = as_cd(r.weights[i][2 * y[i] + a]) * as_cd(r.weights[i + m][2 * y[i + m] + b]);
        pair += (a & b) != 0 ? -term : term;
      }
    }
    total *= pair;
  }
  return total;
}

TEST(CutRankWalk, AmplitudesAreTheTermByTermSumAlongAnyOrder) {
  splitmix::SplitMix64 g(31);
  for (std::uint32_t n : {1u, 3u, 6u, 9u}) {
    for (std::uint64_t density : {2u, 5u, 8u}) {
      const ProductMeasured r = random_record(g, n, density);
      for (int trial = 0; trial < 3; ++trial) {
        // with_order consumes its record, so each trial hands it a copy and `r` stays whole for
        // the next shuffle.
        auto placed = ProductMeasured(r).with_order(shuffled(g, n));
        ASSERT_TRUE(placed.ok());
        for (std::uint64_t y = 0; y < (std::uint64_t{1} << n); ++y) {
          const cd expected = summed(*placed, y);
          for (const Precision p : kPrecisions) {
            const auto a = placed->amplitude_in(bits_of(y, n), placed->widest_cut(), p.single);
            ASSERT_TRUE(a.ok());
            EXPECT_LT(std::abs(as_cd(*a) - expected), p.tolerance) << n << " " << density << " " << y;
          }
        }
      }
    }
  }
}

// ranks[k] is the cut after k + 1 placed qubits, so step k must leave 2^ranks[k] entries, whether
// the outcome is fixed or drawn. After the last step no qubit is left across the cut, which brings
// the table back to one entry.
TEST(CutRankWalk, TheTableHoldsTwoToTheCutRankEntriesAfterEveryStep) {
  splitmix::SplitMix64 g(8);
  for (std::uint32_t n : {4u, 7u, 12u}) {
    const ProductMeasured r = normalised_record(g, n);
    for (bool sampling : {false, true}) {
      Walk<double> walk(r.widest_cut());
      std::uint64_t stream = 77;
      for (std::size_t k = 0; k < r.plan.size(); ++k) {
        const WalkStep& s = r.plan[k];
        walk.step(s, r.weights[s.qubit], true, sampling ? &stream : nullptr);
        EXPECT_EQ(walk.length(), std::uint64_t{1} << r.ranks[k]) << n << " step " << k;
      }
      EXPECT_EQ(walk.length(), 1u);
    }
  }
}

TEST(CutRankWalk, WithoutEntanglementTheAmplitudeIsAProductOfRowSums) {
  splitmix::SplitMix64 g(2);
  std::vector<gates::M2> finals;
  for (int q = 0; q < 4; ++q) finals.push_back(unitary(g.next_double(), g.next_double(), g.next_double()));
  // One-qubit gates alone tie no qubits together, so each cut has rank 0 and the amplitude is the
  // product over the qubits of w[y][0] + w[y][1].
  const std::vector<zuverur_tableau::Clifford> gates{g1(K::H, 0), g1(K::S, 1), g1(K::X, 2), g1(K::Sx, 3), g1(K::H, 1)};
  auto r = graph_form(4, gates, finals);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->ranks, (std::vector<std::uint32_t>{0, 0, 0, 0}));
  for (std::uint64_t y = 0; y < 16; ++y) {
    cd expected = 1;
    for (std::uint32_t q = 0; q < 4; ++q) {
      const int yq = (y >> q) & 1;
      expected *= as_cd(r->weights[q][2 * yq]) + as_cd(r->weights[q][2 * yq + 1]);
    }
    const auto a = r->amplitude_in(bits_of(y, 4), 0, false);
    ASSERT_TRUE(a.ok());
    EXPECT_LT(std::abs(as_cd(*a) - expected), 1e-15) << y;
  }
}

// With n = 0 there is nothing to place: the empty product is 1, and each shot is an empty string
// of probability 1.
TEST(CutRankWalk, NoQubitsGiveAmplitudeOneAndEmptyShots) {
  auto none = graph_form(0, {}, {});
  ASSERT_TRUE(none.ok());
  const auto a = none->amplitude_in({}, 0, false);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(*a, (C{1.0, 0.0}));
  const auto shots = none->sample_in(3, 5, 0, true);
  ASSERT_TRUE(shots.ok());
  EXPECT_EQ(*shots, (std::vector<Shot>(3, Shot{{}, 1.0})));
}

TEST(CutRankWalk, AWidestCutAtTheLimitRunsAndOneMoreBitIsRefused) {
  splitmix::SplitMix64 g(13);
  const ProductMeasured r = matching(g, 21);
  ASSERT_EQ(r.widest_cut(), 21u);
  std::vector<bool> y(42);
  for (std::size_t q = 0; q < y.size(); ++q) y[q] = g.next() % 2 == 0;
  const auto a = r.amplitude_in(y, 21, false);
  ASSERT_TRUE(a.ok());
  const cd expected = matching_amplitude(r, y);
  // The bound scales with the expected value, a product of 21 factors; if that product were tiny,
  // a fixed 1e-12 could pass a wrong amplitude.
  EXPECT_LT(std::abs(as_cd(*a) - expected), 1e-12 * std::abs(expected));

  const auto refused = r.amplitude_in(y, 20, false);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "a cut of 21 bits along the order; at most 20");
  const auto not_sampled = r.sample_in(1, 1, 20, true);
  ASSERT_FALSE(not_sampled.ok());
  EXPECT_EQ(not_sampled.error(), (CutRankError{CutRankError::TooWide{21, 20}}));
  // The limit of 21 is wide enough here, so the refusal must come from giving 41 bits for 42
  // qubits.
  const auto short_bits = r.amplitude_in(std::vector<bool>(41), 21, false);
  ASSERT_FALSE(short_bits.ok());
  EXPECT_EQ(short_bits.error().message(), "a bit string is not one bit per qubit");
}

// Asking for more shots must not change the earlier ones: the first 40 of 80 equal a run of 40
// from the same seed, so a shot's draws cannot depend on how many were asked for.
TEST(CutRankWalk, ShotsRepeatPerSeedAndExtendAsAPrefix) {
  splitmix::SplitMix64 g(4);
  const ProductMeasured r = normalised_record(g, 9);
  for (const Precision p : kPrecisions) {
    const auto short_run = r.sample_in(40, 123, r.widest_cut(), p.single);
    const auto again = r.sample_in(40, 123, r.widest_cut(), p.single);
    const auto long_run = r.sample_in(80, 123, r.widest_cut(), p.single);
    ASSERT_TRUE(short_run.ok() && again.ok() && long_run.ok());
    EXPECT_EQ(*short_run, *again);
    ASSERT_EQ(long_run->size(), 80u);
    EXPECT_TRUE(std::equal(short_run->begin(), short_run->end(), long_run->begin()));
    EXPECT_NE(*short_run, *r.sample_in(40, 124, r.widest_cut(), p.single));
    // Each shot's probability is that of its outcome.
    for (const Shot& shot : *short_run) {
      const cd a = summed(r, index_of(shot.first));
      EXPECT_NEAR(shot.second, std::norm(a), p.tolerance);
    }
  }
}

// The 99% point of the chi-square law with k degrees of freedom (Wilson and
// Hilferty's cube-root form).
double chi_square_99(double k) {
  // For k = 10, v is 0.0222 and its root 0.149, so the bracket is 1 − 0.022 + 0.347 = 1.325 and
  // the result about 23.2. k must be positive, since v divides by it.
  const double v = 2.0 / (9.0 * k);
  return k * std::pow(1.0 - v + 2.3263478740408408 * std::sqrt(v), 3);
}

TEST(CutRankWalk, ShotsFollowTheExactLaw) {
  splitmix::SplitMix64 g(61);
  constexpr std::uint64_t kShots = 20000;
  constexpr std::uint32_t kN = 6;
  // Steps that fold the table, and steps that add shifted entries: the two
  // whose outcome law needs the cross term.
  bool folded = false;
  bool shifted = false;
  for (const Precision p : kPrecisions) {
    for (int trial = 0; trial < 4; ++trial) {
      const ProductMeasured r = normalised_record(g, kN);
      for (const WalkStep& s : r.plan) {
        folded = folded || (s.drop && s.in_span);
        shifted = shifted || (!s.drop && s.in_span && s.shift != 0);
      }
      const auto shots = r.sample_in(kShots, 99 + trial, r.widest_cut(), p.single);
      ASSERT_TRUE(shots.ok());
      ASSERT_EQ(shots->size(), kShots);
      std::map<std::uint64_t, std::uint64_t> tally;
      for (const Shot& shot : *shots) ++tally[index_of(shot.first)];
      double total = 0.0;
      double statistic = 0.0;
      int bins = 0;
      double rest_expected = 0.0;
      double rest_observed = 0.0;
      for (std::uint64_t y = 0; y < (1u << kN); ++y) {
        const double probability = std::norm(summed(r, y));
        total += probability;
        const double expected = probability * kShots;
        const double observed = static_cast<double>(tally[y]);
        // Outcomes expected fewer than 5 times, here those with probability under 5 / 20000 =
        // 0.00025, are too rare for the chi-square approximation one by one, so they share a bin.
        // The check inside catches shots of an outcome that is impossible up to rounding, which
        // the shared bin could hide.
        if (expected < 5.0) {
          rest_expected += expected;
          rest_observed += observed;
          EXPECT_FALSE(probability < 1e-20 && observed > 0) << y << " has no probability";
          continue;
        }
        statistic += (observed - expected) * (observed - expected) / expected;
        ++bins;
      }
      // The shared bin counts only if it expects 5 shots itself; otherwise its outcomes stay out
      // of the statistic.
      if (rest_expected >= 5.0) {
        statistic += (rest_observed - rest_expected) * (rest_observed - rest_expected) / rest_expected;
        ++bins;
      }
      EXPECT_NEAR(total, 1.0, 1e-12);
      // The degrees of freedom are one fewer than the bins, so at least two bins are needed for
      // the bound below to exist.
      ASSERT_GT(bins, 1);
      EXPECT_LT(statistic, chi_square_99(bins - 1)) << trial << (p.single ? " single" : " double");
    }
  }
  // Guards the test itself: without it, records that never reach these two kinds of step could
  // pass unnoticed.
  EXPECT_TRUE(folded && shifted);
}

TEST(CutRankWalk, ThreadsChangeNoBitOfShotsOrAmplitudes) {
  splitmix::SplitMix64 g(23);
  // A cut of 17 bits: the widest operations run on threads.
  ProductMeasured r = matching(g, 17);
  std::vector<std::uint32_t> order = r.order;
  // A shuffled tail brings swaps, merges and folds into the walk.
  std::reverse(order.begin() + 17, order.end());
  // Both positions lie in the first half, so positions 0 to 16 still hold qubits 0 to 16 and the
  // cut still reaches 17 bits.
  std::swap(order[0], order[5]);
  auto placed = std::move(r).with_order(order);
  ASSERT_TRUE(placed.ok());
  ASSERT_GE(placed->widest_cut(), 16u);
  std::vector<bool> y(34);
  for (std::size_t q = 0; q < y.size(); ++q) y[q] = g.next() % 2 == 0;
  for (const Precision p : kPrecisions) {
    std::vector<Shot> shots[2];
    C amplitude[2];
    const std::size_t processors[2] = {1, 6};
    for (int k = 0; k < 2; ++k) {
      const zuverur_sv::ProcessorOverride over(processors[k]);
      shots[k] = placed->sample_in(2, 7, placed->widest_cut(), p.single).value();
      amplitude[k] = placed->amplitude_in(y, placed->widest_cut(), p.single).value();
    }
    // Equality is exact because the two runs differ only in the processor count, 1 or 6: a sum
    // whose grouping followed the number of threads could show up in the last bits.
    EXPECT_EQ(shots[0], shots[1]);
    EXPECT_EQ(amplitude[0], amplitude[1]);
    EXPECT_LT(std::abs(as_cd(amplitude[0]) - matching_amplitude(*placed, y)), p.tolerance);
  }
}

TEST(CutRankWalk, ScaleMultipliesTheFirstPlacedQubitsWeights) {
  splitmix::SplitMix64 g(3);
  ProductMeasured r = random_record(g, 4, 5);
  auto placed = std::move(r).with_order({2, 0, 3, 1});
  ASSERT_TRUE(placed.ok());
  ProductMeasured scaled = *placed;
  const C z{0.6, -0.8};
  scaled.scale(z);
  for (std::uint32_t q = 0; q < 4; ++q) {
    for (int e = 0; e < 4; ++e) {
      EXPECT_EQ(scaled.weights[q][e], q == 2 ? placed->weights[q][e] * z : placed->weights[q][e]) << q;
    }
  }
  // The amplitude is linear in each qubit's weights, so scaling one matrix scales the whole by z.
  // The limit of 3 cannot refuse: a cut through four qubits has at most two on its smaller side,
  // which bounds the rank.
  const cd a = as_cd(scaled.amplitude_in(bits_of(5, 4), 3, false).value());
  EXPECT_LT(std::abs(a - cd(0.6, -0.8) * summed(*placed, 5)), 1e-12);

  // Without an order the first weight matrix takes the factor; without
  // weights nothing happens.
  ProductMeasured unordered;
  unordered.weights = {gates::M2{C{1, 0}, C{}, C{}, C{1, 0}}};
  unordered.scale(z);
  EXPECT_EQ(unordered.weights[0][0], z);
  ProductMeasured empty;
  empty.scale(z);
  EXPECT_TRUE(empty.weights.empty());
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_cutrank
