/*
 * Checks the matrix product chain by running small circuits and comparing what it reports with
 * closed-form values or with a dense state vector of the same gates. The helpers build gates, run
 * a list under a budget that cannot be passed, and test amplitudes or the canonical form. Most
 * cases go through Chain::run_within, then read the report, amplitudes, expectations or shots from
 * the chain it returns. Random inputs come from fixed seeds or the shared circuit generator, and
 * tolerances are set per case. Sampling and centre moves change a chain's tensors but not its
 * state, so some cases check the state again afterwards.
 */
#include "zuverur_mpsim.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <set>
#include <span>
#include <variant>

#include "numeric/random_gates.test.hpp"
#include "splitmix.hpp"
#include "zuverur_sv/zuverur_sv.hpp"
#include "zuverur_tn/mps_price.hpp"

namespace kiv_zuverur::zuverur_mpsim {
namespace {

using gates::Gate;

// An amplitude, not a weight: about 0.7071, whose square is one half.
const double kHalf = std::sqrt(0.5);

// Entries are row by row, so the minus sign sits at row 1, column 1 and only the |1⟩ to |1⟩
// amplitude changes sign.
Gate h(std::uint32_t q) { return gates::one(q, {C{kHalf, 0}, C{kHalf, 0}, C{kHalf, 0}, C{-kHalf, 0}}); }
Gate x(std::uint32_t q) { return gates::one(q, {C{}, C{1, 0}, C{1, 0}, C{}}); }
// Ry with cos(θ/2) = √p0: |0⟩ becomes √p0·|0⟩ + √(1 − p0)·|1⟩.
Gate ry_weight(std::uint32_t q, double p0) {
  // The first column of the row-major matrix, (c, s), is the image of |0⟩. For p0 = 0.8 it is
  // about (0.894, 0.447), whose squares are 0.8 and 0.2. p0 must lie within 0 to 1, or a square
  // root gives NaN.
  const double c = std::sqrt(p0), s = std::sqrt(1.0 - p0);
  return gates::one(q, {C{c, 0}, C{-s, 0}, C{s, 0}, C{c, 0}});
}
// The control is listed first, so the matrix index is 2·control + target. Entry 14 is row 3,
// column 2 and takes |10⟩ to |11⟩; entry 11 is row 2, column 3 and takes it back; entries 0 and 5
// leave the states with control 0 alone.
Gate cx(std::uint32_t control, std::uint32_t target) {
  Gate g;
  g.qubits = {control, target};
  g.matrix.assign(16, C{});
  g.matrix[0] = g.matrix[5] = g.matrix[11] = g.matrix[14] = C{1, 0};
  return g;
}

// The budget is 2^64 − 1, the value at which the work count saturates, so the work cannot exceed
// it. With the default cutoff of 0 only the bond limit and the fixed floor can drop a direction.
Chain run(std::uint32_t n, const std::vector<Gate>& list, std::uint64_t max_bond = 64, double cutoff = 0.0) {
  auto chain = Chain::run_within(n, list, max_bond, ~std::uint64_t{0}, cutoff);
  if (!chain.ok()) ADD_FAILURE() << "run_within stopped";
  return std::move(chain).value();
}

// Uses EXPECT because the ASSERT macros return without a value and need a void function. When the
// stop is not Failed, the work_passed error stands in, and its text differs from the messages the
// callers expect, so their comparison fails as well.
MpsError failure(const Result<Chain, ChainStop>& r) {
  EXPECT_FALSE(r.ok());
  const auto* failed = std::get_if<ChainStop::Failed>(&r.error().stop);
  EXPECT_NE(failed, nullptr);
  return failed ? failed->error : MpsError::work_passed();
}

// Qubit 0 is the highest bit of the index, the order in which the dense state is read below. For n
// = 3, index 6 is binary 110 and gives {1, 1, 0}.
std::vector<std::uint8_t> bits_of(std::uint64_t index, std::uint32_t n) {
  std::vector<std::uint8_t> bits(n);
  for (std::uint32_t q = 0; q < n; ++q) bits[q] = (index >> (n - 1 - q)) & 1;
  return bits;
}

// Every amplitude of the chain against the dense state of the same gates.
void expect_matches_dense(const Chain& chain, const std::vector<Gate>& list, std::uint32_t n, double tol) {
  // Amplitudes are compared as complex numbers, so a global phase between chain and dense state
  // counts as an error. All 2^n amplitudes are read, which keeps this to small n.
  auto sv = zuverur_sv::StateVector::zero(n);
  ASSERT_TRUE(sv.ok());
  for (const Gate& g : list) ASSERT_TRUE(sv->apply(g).ok());
  double worst = 0.0;
  for (std::uint64_t i = 0; i < (std::uint64_t{1} << n); ++i) {
    const C a = chain.amplitude(bits_of(i, n)).value();
    worst = std::max(worst, std::hypot(a.re - sv->re[i], a.im - sv->im[i]));
  }
  EXPECT_LT(worst, tol);
}

// Sites left of the centre have orthonormal columns, sites right of it
// orthonormal rows.
void expect_canonical(const Chain& c) {
  for (std::uint64_t j = 0; j < c.qubit_count; ++j) {
    // The centre carries the norm and need not be orthonormal in either reading.
    if (j == c.center_site) continue;
    const auto& t = c.site_tensors[j];
    const std::size_t L = c.left_dims[j], R = c.right_dims[j];
    const bool left = j < c.center_site;
    // A left site gives R columns of 2·L entries, a right site L rows of 2·R entries. Both views
    // index the same flat tensor: with L = 1 and R = 2, column 1 of a left site is entries 1 and
    // 3, while row 0 of a right site is entries 0 to 3.
    const std::size_t k = left ? R : L, len = left ? 2 * L : 2 * R;
    const auto at = [&](std::size_t vec, std::size_t e) { return left ? t[e * R + vec] : t[vec * 2 * R + e]; };
    for (std::size_t a = 0; a < k; ++a) {
      for (std::size_t b = 0; b < k; ++b) {
        // The inner product of vectors a and b must be 1 when they are the same vector and 0
        // otherwise, which is the identity matrix entry by entry.
        C s{};
        for (std::size_t e = 0; e < len; ++e) s = s + linalg::conj(at(a, e)) * at(b, e);
        EXPECT_NEAR(s.re, a == b ? 1.0 : 0.0, 1e-10) << "site " << j;
        EXPECT_NEAR(s.im, 0.0, 1e-10) << "site " << j;
      }
    }
  }
}

TEST(MpsError, DisplaysItsMessage) {
  const std::vector<std::pair<MpsError, std::string>> cases = {
      {MpsError::too_many_qubits(0), "0 qubits; a chain holds at most 4096"},
      {MpsError::too_many_qubits(5000), "5000 qubits; a chain holds at most 4096"},
      {MpsError::not_on_chain(0), "gate 0 is not a one- or two-qubit gate on the chain"},
      {MpsError::refusal("no"), "no"},
      {MpsError::work_passed(), "the work passed the run's budget"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.message(), text);
}

// 0 and 4097 lie just outside the two ends of the allowed range 1 to 4096.
TEST(RunWithin, RefusesQubitCountsOffTheChain) {
  for (std::uint32_t n : {0u, 4097u, 5000u}) {
    EXPECT_EQ(failure(Chain::run_within(n, {}, 4, 100, 0.0)).message(),
              std::to_string(n) + " qubits; a chain holds at most 4096");
  }
}

// Each bad gate sits at index 3 behind three valid ones, so the message must count from 0. The
// shapes cover a matrix too large or too small for its qubits, a repeated qubit, a qubit past the
// end, and gates on three or no qubits whose matrices do have the matching size.
TEST(RunWithin, RefusesAGateThatIsNotOnTheChainByPosition) {
  Gate sixteen = gates::one(1, {});
  sixteen.matrix.assign(16, C{});
  Gate twice = cx(2, 2);
  Gate beyond = cx(1, 5);
  Gate three{{0, 1, 2}, std::vector<C>(64)};
  Gate none{{}, std::vector<C>(1)};
  Gate short_two = cx(0, 1);
  short_two.matrix.resize(4);
  for (const Gate& bad : {sixteen, twice, beyond, three, none, short_two, x(5)}) {
    const std::vector<Gate> list = {h(0), cx(0, 1), x(4), bad, x(0)};
    EXPECT_EQ(failure(Chain::run_within(5, list, 4, ~std::uint64_t{0}, 0.0)).message(),
              "gate 3 is not a one- or two-qubit gate on the chain");
  }
}

TEST(RunWithin, FreshChainsReportProductStates) {
  const Chain big = run(4096, {});
  EXPECT_EQ(big.site_tensors.size(), 4096u);
  EXPECT_EQ(big.report().bond_dims, std::vector<std::uint64_t>(4095, 1));

  const ChainReport five = run(5, {}).report();
  EXPECT_EQ(five.bond_dims, (std::vector<std::uint64_t>{1, 1, 1, 1}));
  EXPECT_EQ(five.max_bond_used, 1u);
  EXPECT_EQ(five.discarded_weight, 0.0);
  EXPECT_EQ(five.fidelity_estimate, 1.0);
  EXPECT_EQ(five.truncations, 0u);
  EXPECT_EQ(five.split_count, 0u);
  // A single site has no neighbour, so the list of bonds is empty rather than {1}.
  EXPECT_TRUE(run(1, {}).report().bond_dims.empty());

  // NaN compares unequal to everything, so the equality with 0.0 below also proves that the NaN
  // was replaced.
  const Chain odd = Chain::fresh(3, 0, 7, std::nan(""));
  EXPECT_EQ(odd.max_bond, 1u);
  EXPECT_EQ(odd.cutoff, 0.0);
  EXPECT_EQ(Chain::fresh(3, 2, 7, -1.0).cutoff, 0.0);
}

// Both Schmidt weights are one half, so neither is dropped. The discarded weight and fidelity are
// compared exactly because a split without a drop must leave them at their starting values.
TEST(RunWithin, BellPairHasBondTwoWithoutTruncation) {
  const ChainReport rep = run(2, {h(0), cx(0, 1)}).report();
  EXPECT_EQ(rep.bond_dims, std::vector<std::uint64_t>{2});
  EXPECT_EQ(rep.max_bond_used, 2u);
  EXPECT_EQ(rep.split_count, 1u);
  EXPECT_EQ(rep.truncations, 0u);
  EXPECT_EQ(rep.discarded_weight, 0.0);
  EXPECT_EQ(rep.fidelity_estimate, 1.0);
}

TEST(RunWithin, TruncatesTheSmallDirectionByBondAndCutoff) {
  // √0.8·|00⟩ + √0.2·|11⟩.
  const std::vector<Gate> list = {ry_weight(0, 0.8), cx(0, 1)};
  struct Case {
    std::uint64_t max_bond;
    double cutoff;
    bool drops;
  };
  // The Schmidt weights are 0.8 and 0.2. The first case drops 0.2 because only one direction fits,
  // the second because 0.2 is below the cutoff 0.25, and the third keeps it because 0.2 exceeds
  // 0.1.
  for (const Case& c : {Case{1, 0.0, true}, Case{2, 0.25, true}, Case{2, 0.1, false}}) {
    const Chain chain = run(2, list, c.max_bond, c.cutoff);
    const ChainReport rep = chain.report();
    EXPECT_EQ(rep.truncations, c.drops ? 1u : 0u);
    EXPECT_NEAR(rep.discarded_weight, c.drops ? 0.2 : 0.0, 1e-12);
    EXPECT_NEAR(rep.fidelity_estimate, c.drops ? 0.8 : 1.0, 1e-12);
    EXPECT_EQ(rep.bond_dims, std::vector<std::uint64_t>{c.drops ? 1u : 2u});
    // The norm is 1 even after a drop, so the kept part is scaled up again; without that the first
    // two cases would read 0.8.
    EXPECT_NEAR(chain.expectation({}).value(), 1.0, 1e-12);
    EXPECT_NEAR(chain.amplitude(std::vector<std::uint8_t>{1, 1}).value().re, c.drops ? 0.0 : std::sqrt(0.2), 1e-12);
  }
}

// The second weight is about 1e-15, below the 1e-12 floor, so it goes although the cutoff is 0 and
// the bond limit would hold it. The bond stays 1, yet no truncation is counted: a count of 0 does
// not mean that every direction was kept.
TEST(RunWithin, ANegligibleDropCountsOnlyTheSplit) {
  const ChainReport rep = run(2, {ry_weight(0, 1.0 - 1e-15), cx(0, 1)}).report();
  EXPECT_EQ(rep.split_count, 1u);
  EXPECT_EQ(rep.truncations, 0u);
  EXPECT_EQ(rep.discarded_weight, 0.0);
  EXPECT_EQ(rep.fidelity_estimate, 1.0);
  EXPECT_EQ(rep.max_bond_used, 1u);
}

TEST(RunWithin, DistantGateExchangesThereAndBack) {
  const std::vector<Gate> prefix = {h(0), h(1), h(3), cx(1, 2)};
  std::vector<Gate> list = prefix;
  list.push_back(cx(3, 0));
  const std::uint64_t before = run(4, prefix).split_count;
  const Chain chain = run(4, list);
  // Qubits 3 and 0 need two exchanges to become neighbours, one split for the gate and two
  // exchanges back, five splits in all. The dense comparison holds only if every qubit has
  // returned to its own site.
  EXPECT_EQ(chain.split_count, before + 5);
  expect_matches_dense(chain, list, 4, 1e-12);
}

TEST(RunWithin, ReversedQubitsEqualTheBitExchangedMatrix) {
  std::mt19937_64 rng(7);
  const std::vector<C> m = random_gates::random_unitary(4, rng);
  Gate reversed{{1, 0}, m};
  Gate exchanged{{0, 1}, std::vector<C>(16)};
  // Exchanging the two bits of an index maps 0, 1, 2, 3 to 0, 2, 1, 3. Applied to row and column,
  // entry (1, 2) of the new matrix is entry (2, 1) of m, that is m[9].
  const std::size_t swap_bits[4] = {0, 2, 1, 3};
  for (std::size_t r = 0; r < 4; ++r) {
    for (std::size_t c = 0; c < 4; ++c) exchanged.matrix[r * 4 + c] = m[swap_bits[r] * 4 + swap_bits[c]];
  }
  const Chain a = run(2, {h(0), ry_weight(1, 0.3), reversed});
  const Chain b = run(2, {h(0), ry_weight(1, 0.3), exchanged});
  for (std::uint64_t i = 0; i < 4; ++i) {
    const C x1 = a.amplitude(bits_of(i, 2)).value(), x2 = b.amplitude(bits_of(i, 2)).value();
    EXPECT_NEAR(x1.re, x2.re, 1e-14);
    EXPECT_NEAR(x1.im, x2.im, 1e-14);
  }
  // Two chains could agree on the same wrong qubit order, so one of them is also held against the
  // dense state.
  expect_matches_dense(a, {h(0), ry_weight(1, 0.3), reversed}, 2, 1e-14);
}

TEST(RunWithin, StopsOverBudgetAtTheStepThatPassesIt) {
  const std::uint64_t one = one_qubit_units(1, 1);
  // With budget 0 the first gate already passes it, and the stop reports gate 1 of 2, counted from
  // 1, with that gate's work included. An empty list spends nothing, so it succeeds on the same
  // budget.
  const auto stopped = Chain::run_within(3, {x(1), cx(0, 2)}, 4, 0, 0.0);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(std::get<ChainStop::OverBudget>(stopped.error().stop), (ChainStop::OverBudget{1, 2, one, 1}));
  EXPECT_TRUE(Chain::run_within(3, {}, 4, 0, 0.0).ok());

  // The one-qubit gate fits a budget of its own price; the exchange that
  // begins the second gate (the centre's step from site 0, then the update
  // of sites 1 and 2 at bonds 1, which keeps one direction) passes it.
  const auto later = Chain::run_within(3, {x(1), cx(0, 2)}, 4, one, 0.0);
  ASSERT_FALSE(later.ok());
  const auto& over = std::get<ChainStop::OverBudget>(later.error().stop);
  EXPECT_EQ(over.gate_number, 2u);
  EXPECT_EQ(over.gate_count, 2u);
  EXPECT_EQ(over.work_spent, one + step_right_units(1, 1, 1, 1) + update_units(UpdateSize{1, 1, 1, 2, 1}));
}

TEST(RunWithin, ASetStopFlagEndsTheRun) {
  std::atomic<bool> stop{true};
  // The budget cannot run out here, so the set flag is the only thing that can end the run.
  const auto stopped = Chain::run_within(3, {x(1), cx(0, 2)}, 4, ~std::uint64_t{0}, 0.0, &stop);
  ASSERT_FALSE(stopped.ok());
  EXPECT_TRUE(std::holds_alternative<ChainStop::Cancelled>(stopped.error().stop));
  Chain chain = Chain::run_within(2, {h(0), cx(0, 1)}, 4, ~std::uint64_t{0}, 0.0).value();
  std::uint64_t taken = 0;
  EXPECT_FALSE(chain.sample_each(
      10, 1, [&](std::span<const std::uint8_t>) { ++taken; }, &stop));
  EXPECT_EQ(taken, 0u);
}

// Five layers fill every bond to its largest size without any Schmidt weight
// at or below the 1e-12 floor (deeper circuits pass through such weights,
// which the update rightly drops), so the chain must be exact.
TEST(RunWithin, RandomCircuitMatchesTheStateVector) {
  const std::uint32_t n = 12;
  std::vector<Gate> list = random_gates::random_circuit(n, 5);
  std::mt19937_64 rng(11);
  // Two of the three pairs name the higher qubit first, so distant gates are exercised in both
  // orders.
  for (const auto& [a, b] : {std::pair{0u, 7u}, std::pair{9u, 3u}, std::pair{11u, 1u}}) {
    list.push_back(Gate{{a, b}, random_gates::random_unitary(4, rng)});
  }
  Chain chain = run(n, list, 64, 0.0);
  EXPECT_EQ(chain.truncations, 0u);
  // A bond can be no larger than the smaller side's dimension: after site 5 both sides hold six
  // qubits, giving 2^6 = 64, and after site 6 the right side holds five, giving 32. The limit of
  // 64 therefore never forces a drop.
  EXPECT_EQ(chain.report().bond_dims, (std::vector<std::uint64_t>{2, 4, 8, 16, 32, 64, 32, 16, 8, 4, 2}));
  expect_canonical(chain);
  expect_matches_dense(chain, list, n, 1e-10);

  auto sv = zuverur_sv::StateVector::zero(n);
  for (const Gate& g : list) ASSERT_TRUE(sv->apply(g).ok());
  const std::vector<std::vector<PauliTerm>> strings = {
      {{0, 'Z'}}, {{3, 'X'}, {4, 'Y'}}, {{11, 'Z'}, {0, 'X'}, {6, 'Y'}}, {{5, 'I'}, {2, 'Z'}}};
  for (const auto& s : strings) EXPECT_NEAR(chain.expectation(s).value(), sv->expectation(s), 1e-10);

  // Sampling moves the centre to site 0 and rewrites tensors on the way, so the canonical form and
  // all amplitudes are checked once more.
  chain.sample(1, 5);
  EXPECT_EQ(chain.center_site, 0u);
  expect_canonical(chain);
  expect_matches_dense(chain, list, n, 1e-10);
}

// Truncated runs lose about the weight they report.
TEST(RunWithin, DiscardedWeightEstimatesTheLostFidelity) {
  const std::uint32_t n = 10;
  const std::vector<Gate> list = random_gates::random_circuit(n, 20);
  auto sv = zuverur_sv::StateVector::zero(n);
  for (const Gate& g : list) ASSERT_TRUE(sv->apply(g).ok());
  // Ten qubits can need a middle bond of 2^5 = 32, so each of these limits is small enough to
  // force truncation.
  for (std::uint64_t max_bond : {8u, 16u, 24u}) {
    const Chain chain = run(n, list, max_bond);
    EXPECT_EQ(chain.max_bond_used, max_bond);
    EXPECT_GT(chain.truncations, 0u);
    EXPECT_NEAR(chain.expectation({}).value(), 1.0, 1e-12);
    C overlap{};
    for (std::uint64_t i = 0; i < (std::uint64_t{1} << n); ++i) {
      overlap = overlap + linalg::conj(chain.amplitude(bits_of(i, n)).value()) * C{sv->re[i], sv->im[i]};
    }
    const double fidelity = overlap.re * overlap.re + overlap.im * overlap.im;
    // The tolerance is half the reported loss itself: a discarded weight of 0.2 accepts a true
    // loss between 0.1 and 0.3. The sum of dropped weights is an estimate, not an exact figure.
    EXPECT_NEAR(1.0 - fidelity, chain.discarded_weight, 0.5 * chain.discarded_weight) << max_bond;
    EXPECT_NEAR(fidelity, chain.fidelity_estimate, 0.5 * (1.0 - chain.fidelity_estimate)) << max_bond;
  }
}

TEST(Qr, EdgeCases) {
  // The zero input still yields one column and one row, so a bond never shrinks to 0. The row has
  // two entries, one per input column.
  const QrFactors zero = qr({{C{}, C{}, C{}}, {C{}, C{}, C{}}}, 2, 3);
  ASSERT_EQ(zero.q.size(), 1u);
  EXPECT_EQ(zero.q[0], (std::vector<C>{C{1, 0}, C{}, C{}}));
  EXPECT_EQ(zero.r, (std::vector<std::vector<C>>{{C{}, C{}}}));

  // The column's length is √(9 + 16) = 5. Its copy adds no new direction, so one q remains and
  // both entries of its row are 5.
  const std::vector<C> col = {C{3, 0}, C{0, 4}};
  const QrFactors same = qr({col, col}, 2, 2);
  ASSERT_EQ(same.q.size(), 1u);
  ASSERT_EQ(same.r.size(), 1u);
  for (const C& e : same.r[0]) {
    EXPECT_NEAR(e.re, 5.0, 1e-14);
    EXPECT_NEAR(e.im, 0.0, 1e-14);
  }

  std::mt19937_64 rng(3);
  std::normal_distribution<double> d;
  std::vector<std::vector<C>> tall(4, std::vector<C>(9));
  for (auto& c : tall) {
    for (C& e : c) e = C{d(rng), d(rng)};
  }
  const QrFactors f = qr(tall, 4, 9);
  ASSERT_EQ(f.q.size(), 4u);
  for (std::size_t a = 0; a < 4; ++a) {
    for (std::size_t b = 0; b < 4; ++b) {
      C s{};
      for (std::size_t t = 0; t < 9; ++t) s = s + linalg::conj(f.q[a][t]) * f.q[b][t];
      EXPECT_NEAR(std::hypot(s.re - (a == b ? 1.0 : 0.0), s.im), 0.0, 1e-14);
    }
  }
  // Column j of the input must come back as the sum of q[a]·r[a][j] over a, which pins down that r
  // is indexed by direction first.
  for (std::size_t j = 0; j < 4; ++j) {
    for (std::size_t t = 0; t < 9; ++t) {
      C s{};
      for (std::size_t a = 0; a < 4; ++a) s = s + f.q[a][t] * f.r[a][j];
      EXPECT_NEAR(std::hypot(s.re - tall[j][t].re, s.im - tall[j][t].im), 0.0, 1e-13);
    }
  }
}

TEST(MoveCenter, KeepsTheStateOfAProductChain) {
  std::mt19937_64 rng(5);
  std::vector<Gate> list;
  for (std::uint32_t q = 0; q < 5; ++q) list.push_back(Gate{{q}, random_gates::random_unitary(2, rng)});
  Chain chain = run(5, list);
  // The centre travels to the last site and back to the first. The bonds must stay 1, since moving
  // the centre of a product state adds no direction.
  chain.move_center(4);
  EXPECT_EQ(chain.center_site, 4u);
  EXPECT_EQ(chain.report().bond_dims, (std::vector<std::uint64_t>{1, 1, 1, 1}));
  expect_canonical(chain);
  expect_matches_dense(chain, list, 5, 1e-14);
  chain.move_center(0);
  expect_canonical(chain);
  expect_matches_dense(chain, list, 5, 1e-14);
}

TEST(Expectation, ReadsPauliProducts) {
  struct Case {
    std::vector<Gate> list;
    std::vector<PauliTerm> terms;
    double value;
  };
  // Lower-case letters are accepted, and an empty product reads the squared norm. For the Bell
  // pair, Y on both qubits turns |00⟩ into −|11⟩ and |11⟩ into −|00⟩, hence −1.
  const std::vector<Case> cases = {
      {{}, {{0, 'Z'}}, 1.0},       {{x(0)}, {{0, 'Z'}}, -1.0}, {{h(0)}, {{0, 'Z'}}, 0.0},
      {{h(0)}, {{0, 'x'}}, 1.0},   {{}, {{1, 'z'}}, 1.0},      {{h(0), cx(0, 1)}, {{0, 'Y'}, {1, 'Y'}}, -1.0},
      {{h(0), cx(0, 1)}, {}, 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(run(2, c.list).expectation(c.terms).value(), c.value, 1e-14);
}

TEST(Expectation, RefusesBadTerms) {
  const Chain chain = run(5, {h(0)});
  // The messages fix three details: the letter is shown in upper case, a control character is
  // escaped, and the qubit is checked before the letter, as {7, 'q'} shows. Naming a qubit twice
  // is refused even with the same letter.
  const std::vector<std::pair<std::vector<PauliTerm>, std::string>> cases = {
      {{{0, 'q'}}, "'Q' is not a Pauli factor"},
      {{{0, '\n'}}, "'\\n' is not a Pauli factor"},
      {{{1, 'Z'}, {2, 'X'}, {2, 'X'}}, "qubit 2 is outside the chain or named twice"},
      {{{7, 'Z'}}, "qubit 7 is outside the chain or named twice"},
      {{{7, 'q'}}, "qubit 7 is outside the chain or named twice"},
  };
  for (const auto& [terms, message] : cases) {
    const auto r = chain.expectation(terms);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), MpsError::Kind::Refusal);
    EXPECT_EQ(r.error().message(), message);
  }
}

TEST(Amplitude, ReadsOneBitString) {
  const Chain chain = run(5, {});
  EXPECT_EQ(chain.amplitude(std::vector<std::uint8_t>(5, 0)).value(), (C{1, 0}));
  EXPECT_EQ(chain.amplitude(std::vector<std::uint8_t>{1, 0, 0, 0, 0}).value(), C{});
  // A wrong length and a value other than 0 or 1 share one message, which names the length the
  // chain expects.
  for (const auto& bits : {std::vector<std::uint8_t>(4, 0), std::vector<std::uint8_t>{0, 0, 2, 0, 0}}) {
    const auto r = chain.amplitude(bits);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "a bit string of 5 bits, each 0 or 1");
  }
}

TEST(Sample, BellShotsAgreeAndRepeat) {
  Chain chain = run(2, {h(0), cx(0, 1)});
  const std::vector<Shot> shots = chain.sample(200, 99);
  std::size_t ones = 0;
  for (const Shot& s : shots) {
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], s[1]);
    ones += s[0];
  }
  // About 100 ones are expected with a standard deviation near 7, so the bounds lie about seven
  // deviations away.
  EXPECT_GT(ones, 50u);
  EXPECT_LT(ones, 150u);
  // Each call starts its draws from the seed again, so a repeat gives the same shots and a longer
  // run begins with them, although the first call may have moved the centre.
  EXPECT_EQ(chain.sample(200, 99), shots);
  const std::vector<Shot> longer = chain.sample(300, 99);
  EXPECT_TRUE(std::equal(shots.begin(), shots.end(), longer.begin()));
  EXPECT_TRUE(chain.sample(0, 99).empty());
}

TEST(Sample, HandsEachShotOverAsItIsDrawnInOneBuffer) {
  // However many shots are asked, one is held: each arrives where the one
  // before it did, and together they are the shots `sample` keeps.
  Chain chain = run(3, {h(0), cx(0, 1), h(2)});
  const std::vector<Shot> kept = chain.sample(500, 7);
  std::vector<Shot> streamed;
  std::set<const std::uint8_t*> buffers;
  chain.sample_each(500, 7, [&](std::span<const std::uint8_t> shot) {
    buffers.insert(shot.data());
    // The shot has to be copied here, because the next one overwrites the span's memory.
    streamed.emplace_back(shot.begin(), shot.end());
  });
  EXPECT_EQ(streamed, kept);
  EXPECT_EQ(buffers.size(), 1u);
}

TEST(Sample, OneDrawPerQubitFromTheSaltedSeed) {
  // Qubit 0 reads 1 with weight 0.3; qubit 1 copies it; qubit 2 stays 0.
  Chain chain = run(3, {ry_weight(0, 0.7), cx(0, 1)});
  const std::uint64_t seed = 1234;
  // The expected draws are rebuilt from the same generator, so this constant, the 53-bit
  // conversion and the draw order must all match what the chain uses. Changing any of them changes
  // the shots a given seed yields.
  splitmix::SplitMix64 gen(seed ^ 0x3a5d0c1e5eed0002ULL);
  const std::vector<Shot> shots = chain.sample(50, seed);
  for (const Shot& s : shots) {
    // The top 53 bits plus one half, scaled by 2^−53, so u is never 0. Qubit 0 reads 1 once u
    // reaches the weight 0.7 of value 0: u = 0.65 gives 0 and u = 0.81 gives 1.
    const double u = (static_cast<double>(gen.next() >> 11) + 0.5) * 0x1.0p-53;
    const std::uint8_t expect = 0.7 <= u ? 1 : 0;
    EXPECT_EQ(s, (Shot{expect, expect, 0}));
    // Qubits 1 and 2 use up a draw each although their values are already settled. Skipping these
    // two would put the next shot's first draw out of step.
    gen.next();
    gen.next();
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_mpsim
