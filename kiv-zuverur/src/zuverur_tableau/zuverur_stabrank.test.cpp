/*
 * Checks the stabilizer-rank sums against values worked out by hand and against a dense state
 * vector that applies the same gates one by one. `random_clifford_t` feeds both sides from a fixed
 * seed, and `all_targets` lists basis states in the order in which `dense_state` indexes them, so
 * entry k of one is compared with entry k of the other. Comparisons with the dense state allow a
 * tolerance, while those between thread counts demand identical doubles, because the counts behind
 * them are integers. The last test drives `spread` with small tasks of its own.
 */
#include "zuverur_stabrank.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "clifford_dense.test.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::zuverur_stabrank {
namespace {

using zuverur_tableau::Clifford;
using K = Clifford::Kind;
using Cx = std::complex<double>;
using Bits = std::vector<bool>;

CliffordT circuit_of(std::uint32_t n, std::vector<Clifford> gates, std::uint8_t phase = 0) {
  return CliffordT{std::move(gates), n, phase};
}

// H then T on one qubit: |0⟩ + e^(iπ/4)|1⟩ over √2.
CliffordT plus_t() { return circuit_of(1, {{K::H, 0, 0}, {K::T, 0, 0}}); }

// Every basis state of n qubits as a target, index k being entry q = bit q.
std::vector<Bits> all_targets(std::uint32_t n) {
  // For n = 3, k = 5 gives {true, false, true}.
  std::vector<Bits> out;
  for (std::size_t k = 0; k < (std::size_t{1} << n); ++k) {
    Bits b(n);
    for (std::uint32_t q = 0; q < n; ++q) b[q] = ((k >> q) & 1U) != 0;
    out.push_back(b);
  }
  return out;
}

// `t` is a ceiling, not a promise: each step places a T or T† with chance one in three until `t`
// are placed, so a short circuit may end with fewer. Braced initialisers evaluate left to right,
// so one seed always yields the same circuit.
CliffordT random_clifford_t(splitmix::SplitMix64& gen, std::uint32_t n, int length, std::uint32_t t) {
  CliffordT c{{}, n, static_cast<std::uint8_t>(gen.next() % 16)};
  std::uint32_t placed = 0;
  for (int i = 0; i < length; ++i) {
    if (placed < t && gen.next() % 3 == 0) {
      c.gates.push_back(Clifford{gen.next() % 2 == 0 ? K::T : K::Tdg, static_cast<std::uint32_t>(gen.next() % n), 0});
      ++placed;
      continue;
    }
    // Covers the Clifford codes 0 to 11; T and T† come only from the branch above, which keeps
    // their number limited.
    const auto kind = static_cast<K>(gen.next() % 12);
    const auto a = static_cast<std::uint32_t>(gen.next() % n);
    auto b = static_cast<std::uint32_t>(gen.next() % n);
    // A two-qubit gate needs two different qubits, so a clash moves to the next one; this needs n
    // of at least 2.
    if (b == a) b = (a + 1) % n;
    c.gates.push_back(Clifford{kind, a, b});
  }
  return c;
}

std::vector<Cx> dense_state(const CliffordT& c) {
  std::vector<Cx> psi(std::size_t{1} << c.qubits, 0.0);
  // The circuit's phase is a global factor, so putting it on the starting amplitude is the same as
  // multiplying the final state by it.
  psi[0] = std::polar(1.0, 2.0 * std::numbers::pi * (c.phase & 15) / 16.0);
  for (const Clifford& g : c.gates) zuverur_tableau::testing::dense_apply(psi, g);
  return psi;
}

// ---- exact sums ----

TEST(ExactSum, EachSlotAndPowerIsItsPhaseAndMagnitude) {
  // Powers 0 to 4 reach both the even and the odd weights and at least one halving of each.
  for (std::size_t power = 0; power < 5; ++power) {
    for (unsigned sixteenths = 0; sixteenths < 16; ++sixteenths) {
      ExactSum s;
      s.add_term(power, sixteenths);
      const auto [re, im] = s.value(1.0);
      const Cx expected = std::pow(std::numbers::sqrt2, -static_cast<double>(power)) *
                          std::polar(1.0, 2.0 * std::numbers::pi * sixteenths / 16.0);
      EXPECT_NEAR(re, expected.real(), 1e-15) << power << " " << sixteenths;
      EXPECT_NEAR(im, expected.imag(), 1e-15) << power << " " << sixteenths;
    }
  }
  // A phase of k+8 sixteenths cancels one of k exactly.
  ExactSum s;
  s.add_term(3, 5);
  s.add_term(3, 13);
  // Cancelled counts leave their records in place, so this sum is zero in value yet not equal to
  // an empty `ExactSum`.
  EXPECT_EQ(s.records.size(), 4U);
  EXPECT_EQ(s.value(2.0), (std::pair<double, double>{0.0, 0.0}));
  EXPECT_EQ(ExactSum{}.value(3.0), (std::pair<double, double>{0.0, 0.0}));
}

TEST(ExactSum, AddingGrowsTheShorterListAndAddsSlotBySlot) {
  ExactSum a, b;
  a.add_term(0, 1);
  // 9 sixteenths is slot 1 with a minus sign, hence the −1 expected in record 2.
  b.add_term(2, 9);
  b.add_term(0, 1);
  a.add(b);
  ASSERT_EQ(a.records.size(), 3U);
  EXPECT_EQ(a.records[0][1], 2);
  EXPECT_EQ(a.records[2][1], -1);
}

// ---- amplitudes ----

TEST(Amplitudes, OneTOnPlus) {
  const std::vector<Bits> targets{{false}, {true}};
  const auto one = amplitudes(plus_t(), targets, 1).value();
  EXPECT_NEAR(one[0].first, 1 / std::numbers::sqrt2, 1e-15);
  EXPECT_NEAR(one[0].second, 0.0, 1e-15);
  // e^(iπ/4)/√2 is 0.5 + 0.5i.
  EXPECT_NEAR(one[1].first, 0.5, 1e-15);
  EXPECT_NEAR(one[1].second, 0.5, 1e-15);
  // One T gate caps the expansion at one level, so four threads get two start entries and two
  // workers.
  EXPECT_EQ(amplitudes(plus_t(), targets, 4).value(), one);
}

TEST(Amplitudes, MatchTheDenseStateOnRandomCircuits) {
  splitmix::SplitMix64 gen(7);
  const std::uint32_t n = 4;
  const auto targets = all_targets(n);
  for (int round = 0; round < 40; ++round) {
    // `round % 9` asks for 0 to 8 T gates, so the rounds include circuits without a split and
    // reach at most 256 branches.
    const CliffordT c = random_clifford_t(gen, n, 40, round % 9);
    const std::vector<Cx> psi = dense_state(c);
    const auto single = amplitudes(c, targets, 1).value();
    for (std::size_t k = 0; k < psi.size(); ++k) {
      ASSERT_NEAR(single[k].first, psi[k].real(), 1e-12) << "round " << round << " basis " << k;
      ASSERT_NEAR(single[k].second, psi[k].imag(), 1e-12) << "round " << round << " basis " << k;
    }
    // Exact sums: any split of the branches gives the same bits.
    for (std::size_t threads : {2, 4, 7}) EXPECT_EQ(amplitudes(c, targets, threads).value(), single) << round;
  }
}

TEST(Amplitudes, ATargetOutsideEverySupportIsExactlyZero) {
  // H on qubit 0, T on it; qubit 1 stays 0 in every branch.
  const CliffordT c = circuit_of(2, {{K::H, 0, 0}, {K::T, 0, 0}});
  const auto a = amplitudes(c, std::vector<Bits>{{true, true}}, 3).value();
  // Both branches skip this target, so its sum never gets a record and evaluates to 0.0 without
  // rounding; exact comparison is therefore right.
  EXPECT_EQ(a[0], (std::pair<double, double>{0.0, 0.0}));
}

TEST(Amplitudes, RefusalsAreTheTableausErrors) {
  // A target with n+1 entries.
  const auto longer = amplitudes(plus_t(), std::vector<Bits>{{false}, {false, true}}, 1);
  ASSERT_FALSE(longer);
  // The number in the message is the length of the offending target, not an index into it.
  EXPECT_EQ(longer.error().message(), "qubit 2 of a 1-qubit tableau");
  // A T gate past the circuit's qubits: found on the branch that applies S.
  const auto past = amplitudes(circuit_of(1, {{K::T, 3, 0}}), std::vector<Bits>{{false}}, 4);
  // With four threads the error comes from the expansion in `amplitudes`, before any worker
  // starts.
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message(), "qubit 3 of a 1-qubit tableau");
  // One qubit above the limit, refused when the tableau is created; neither gates nor targets are
  // needed.
  EXPECT_EQ(amplitudes(circuit_of(32769, {}), std::vector<Bits>{}, 1).error().message(),
            "32769 qubits; a tableau holds at most 32768");
}

TEST(Amplitudes, TheCircuitsPhaseTurnsEveryAmplitude) {
  // Four sixteenths: a factor i.
  const auto a = amplitudes(circuit_of(1, {{K::X, 0, 0}}, 4), std::vector<Bits>{{true}}, 1).value();
  EXPECT_NEAR(a[0].first, 0.0, 1e-15);
  EXPECT_NEAR(a[0].second, 1.0, 1e-15);
}

// ---- sampled ----

TEST(Sampled, OneTOnPlusWithSixtyFourDraws) {
  // The S branch is taken where the first output of sample j's generator
  // is odd.
  std::int64_t s_branches = 0;
  // Repeats the seeding of `sampled` by hand. The circuit has a single T gate, so only the lowest
  // bit of each generator's first output matters.
  for (std::uint64_t j = 0; j < 64; ++j) {
    splitmix::SplitMix64 gen(0 ^ (j * 0xd1b54a32d192ed03ULL));
    s_branches += static_cast<std::int64_t>(gen.next() & 1U);
  }
  // The other 34 draws take the identity.
  EXPECT_EQ(s_branches, 30);
  const std::vector<Bits> targets{{false}, {true}};
  const Estimate e = sampled(plus_t(), targets, 1, 64, 0.05, 0).value();
  // At power 1: +34 in slot 1 and −30 in slot 7 for |0⟩, +34 in slot 1 and
  // +30 in slot 3 for |1⟩.
  ExactSum zero, one;
  zero.records.resize(2);
  one.records.resize(2);
  // The Hadamard puts all terms in record 1. The identity adds 1 sixteenth for both targets. S
  // adds 15, which is −1 in slot 7 for |0⟩; for |1⟩ it also brings a factor i, and 15 + 4 = 19
  // wraps to slot 3.
  zero.records[1][1] = 34;
  zero.records[1][7] = -30;
  one.records[1][1] = 34;
  one.records[1][3] = 30;
  EXPECT_EQ(e.values[0], zero.value(1.082392200292394 / 64.0));
  EXPECT_EQ(e.values[1], one.value(1.082392200292394 / 64.0));
  // At |0⟩ both branches have the same real part, so it is right for any mix of draws. The
  // imaginary parts are opposite, and the uneven 34 to 30 split leaves 0.018 where the exact value
  // is 0.
  EXPECT_NEAR(e.values[0].first, 0.70711, 1e-5);
  EXPECT_NEAR(e.values[0].second, 0.01831, 1e-5);
  EXPECT_NEAR(e.values[1].first, 0.51294, 1e-5);
  EXPECT_NEAR(e.values[1].second, 0.48706, 1e-5);
  EXPECT_NEAR(e.bound, 0.23155, 1e-5);
}

TEST(Sampled, TheSameForAnyThreadCountAndSeededByIndex) {
  splitmix::SplitMix64 gen(11);
  const CliffordT c = random_clifford_t(gen, 4, 60, 8);
  // Without a T gate the seed would have no effect, and the comparison of two seeds below would
  // fail.
  ASSERT_GT(c.t_count(), 0U);
  const auto targets = all_targets(4);
  // 1000 terms make 16 tasks, the last with only 40 draws, so an incomplete batch is covered too.
  const Estimate one = sampled(c, targets, 1, 1000, 0.1, 42).value();
  for (std::size_t threads : {3, 16}) {
    const Estimate other = sampled(c, targets, threads, 1000, 0.1, 42).value();
    EXPECT_EQ(other.values, one.values) << threads;
    EXPECT_EQ(other.bound, one.bound);
  }
  EXPECT_NE(sampled(c, targets, 1, 1000, 0.1, 43).value().values, one.values);
  // Estimates within their bound of the exact amplitudes (the bound holds
  // with probability 0.9 per amplitude; these seeds meet it).
  const auto exact = amplitudes(c, targets, 1).value();
  for (std::size_t k = 0; k < exact.size(); ++k) {
    // The bound limits the distance in the complex plane, not each part separately.
    EXPECT_LE(std::hypot(one.values[k].first - exact[k].first, one.values[k].second - exact[k].second), one.bound)
        << k;
  }
}

TEST(Sampled, ACliffordCircuitGivesItsExactAmplitudesAndNoBound) {
  splitmix::SplitMix64 gen(3);
  const CliffordT c = random_clifford_t(gen, 3, 30, 0);
  const auto targets = all_targets(3);
  const Estimate e = sampled(c, targets, 2, 100, 0.05, 9).value();
  EXPECT_EQ(e.bound, 0.0);
  const auto exact = amplitudes(c, targets, 1).value();
  for (std::size_t k = 0; k < exact.size(); ++k) {
    // Every draw follows the only branch, so 100 equal terms divided by 100 leave nothing but
    // rounding.
    EXPECT_NEAR(e.values[k].first, exact[k].first, 1e-15);
    EXPECT_NEAR(e.values[k].second, exact[k].second, 1e-15);
  }
}

// ---- the sandwich ----

TEST(Sandwich, PauliBetweenTheCircuitAndItsInverse) {
  const CliffordT c = circuit_of(2, {{K::H, 0, 0}, {K::S, 1, 0}, {K::Sx, 0, 0}, {K::T, 1, 0}, {K::Cy, 0, 1}}, 5);
  const CliffordT s = c.sandwich(std::vector<zuverur_tableau::PauliPair>{{1, 'y'}, {0, 'I'}}).value();
  const std::vector<Clifford> expected{{K::H, 0, 0},   {K::S, 1, 0},   {K::Sx, 0, 0}, {K::T, 1, 0},
                                       {K::Cy, 0, 1},  {K::Y, 1, 0},   {K::Cy, 0, 1}, {K::Tdg, 1, 0},
                                       {K::Sxdg, 0, 0}, {K::Sdg, 1, 0}, {K::H, 0, 0}};
  EXPECT_EQ(s.gates, expected);
  EXPECT_EQ(s.phase, 0);
  EXPECT_EQ(s.qubits, 2U);
  // ⟨Z⟩ and ⟨X⟩ of |+⟩ as amplitudes at |0⟩.
  const CliffordT h = circuit_of(1, {{K::H, 0, 0}});
  const std::vector<Bits> zero{{false}};
  using Pairs = std::vector<zuverur_tableau::PauliPair>;
  // H·Z·H is X, which takes |0⟩ to |1⟩; the target lies outside the support and the zero is exact.
  EXPECT_EQ(amplitudes(h.sandwich(Pairs{{0, 'Z'}}).value(), zero, 1).value()[0].first, 0.0);
  EXPECT_NEAR(amplitudes(h.sandwich(Pairs{{0, 'X'}}).value(), zero, 1).value()[0].first, 1.0, 1e-15);
}

TEST(Sandwich, TermsThatDoNotFit) {
  const CliffordT c = circuit_of(4, {{K::H, 0, 0}});
  using Pairs = std::vector<zuverur_tableau::PauliPair>;
  const struct {
    Pairs pairs;
    const char* message;
  } cases[] = {
      {{{9, 'Z'}}, "Z9: not a Pauli string of this circuit"},
      {{{0, 'w'}}, "W0: not a Pauli string of this circuit"},
      {{{1, 'x'}, {1, 'z'}}, "z1: not a Pauli string of this circuit"},
      {{{2, 'I'}, {2, 'X'}}, "X2: not a Pauli string of this circuit"},
  };
  for (const auto& c2 : cases) {
    const auto s = c.sandwich(c2.pairs);
    ASSERT_FALSE(s) << c2.message;
    EXPECT_EQ(s.error().message(), c2.message);
  }
  // Covers the other alternative of the variant, where the tableau error's own text is passed
  // through.
  EXPECT_EQ(StabrankError{zuverur_tableau::TableauError::qubit_twice(3)}.message(), "qubit 3 named twice");
}

TEST(Sandwich, ExpectationsMatchTheDenseState) {
  splitmix::SplitMix64 gen(5);
  const std::uint32_t n = 3;
  const std::vector<Bits> zero{Bits(n, false)};
  for (int round = 0; round < 10; ++round) {
    // Three T gates at most become six in the sandwich, so up to 64 branches must cancel
    // correctly.
    const CliffordT c = random_clifford_t(gen, n, 20, 3);
    const std::vector<Cx> psi = dense_state(c);
    // Qubit 1 is left out, which means the identity on it.
    const std::vector<zuverur_tableau::PauliPair> pauli{{0, 'X'}, {2, 'Y'}};
    std::vector<Cx> p_psi = psi;
    zuverur_tableau::testing::dense_apply(p_psi, Clifford{K::X, 0, 0});
    zuverur_tableau::testing::dense_apply(p_psi, Clifford{K::Y, 2, 0});
    Cx expected = 0.0;
    // ⟨ψ|P|ψ⟩ from the dense state; the circuit's phase cancels between the conjugated and the
    // plain factor.
    for (std::size_t k = 0; k < psi.size(); ++k) expected += std::conj(psi[k]) * p_psi[k];
    const auto got = amplitudes(c.sandwich(pauli).value(), zero, 2).value()[0];
    EXPECT_NEAR(got.first, expected.real(), 1e-12) << round;
    // A Pauli string is Hermitian, so its expectation is real.
    EXPECT_NEAR(got.second, 0.0, 1e-12) << round;
  }
}

// ---- the workers ----

TEST(Spread, TheFirstErrorInWorkerOrderAndTotalsOfEveryTask) {
  const auto totals = spread(100, 2, 4, [](std::uint64_t i, Sums& sums) -> zuverur_tableau::TableauResult<Unit> {
    // `i % 8` stays below 8, so every task adds +1 and nothing cancels; the total of all slots
    // then counts the tasks, and a lost or repeated index would change it.
    sums[i % 2].add_term(i % 3, static_cast<unsigned>(i % 8));
    return Unit{};
  });
  ASSERT_TRUE(totals);
  std::int64_t terms = 0;
  for (const ExactSum& s : totals.value()) {
    for (const auto& record : s.records) {
      for (std::int64_t c : record) terms += c;
    }
  }
  EXPECT_EQ(terms, 100);
  const auto failed = spread(10, 1, 3, [](std::uint64_t i, Sums&) -> zuverur_tableau::TableauResult<Unit> {
    // Only one index fails, so the error is the same whichever worker takes it.
    if (i == 6) return zuverur_tableau::TableauError::qubit_twice(6);
    return Unit{};
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "qubit 6 named twice");
  // No tasks: empty sums, one per output.
  const auto none = spread(0, 3, 8, [](std::uint64_t, Sums&) -> zuverur_tableau::TableauResult<Unit> {
    ADD_FAILURE() << "a task ran";
    return Unit{};
  });
  // Zero tasks still start one worker, and it creates its three empty sums before looking for an
  // index.
  EXPECT_EQ(none.value(), Sums(3));
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_stabrank
