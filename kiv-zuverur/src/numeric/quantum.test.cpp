/*
 * Pins the fixed-point simulator bit for bit: rounding, gate application, validation, sampling,
 * byte layout and hashing. Small helpers build gates and run circuits, while times, plus and
 * matrix_of form a slow reference that treats a gate as a plain 2×2 matrix. Whole circuits are
 * compared between gate-by-gate application and simulate_from at several thread counts, and
 * sampling is compared with a direct cumulative search fed by the same seed. Amplitudes are
 * integers scaled by 2^30, so equality needs no tolerance.
 */
#include "quantum.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "splitmix.hpp"

namespace kiv_zuverur::quantum {
namespace {

// 759250125, which is √½ · 2^30 rounded. Being odd, it gives a product exactly halfway between two
// steps when multiplied by an odd multiple of 2^29.
constexpr std::int64_t s = kHalfSqrt2;

// Takes the rarely used fields last; Gate itself is filled in the order controls, parameter, base,
// target.
Gate gate(BaseGate base, std::uint8_t target, std::vector<std::uint8_t> controls = {}, std::uint16_t k = 0) {
  return Gate{std::move(controls), k, base, target};
}

StateVector run(std::uint8_t n, std::vector<Gate> gates) {
  auto r = Circuit{std::move(gates), n}.simulate_from();
  // ADD_FAILURE rather than an ASSERT macro, because those return without a value and so need a
  // void function.
  if (!r.ok()) ADD_FAILURE() << r.error().message();
  return std::move(r).value();
}

// A circuit that succeeds yields "(ran)", so a comparison with an expected message then fails with
// a readable text.
std::string failure(std::uint8_t n, std::vector<Gate> gates) {
  auto r = Circuit{std::move(gates), n}.simulate_from();
  if (r.ok()) return "(ran)";
  return r.error().message();
}

TEST(FixedPoint, MulRoundsHalvesUpAndWraps) {
  EXPECT_EQ(mul(3, 1 << 29), 2);    // 1.5 → 2
  EXPECT_EQ(mul(-3, 1 << 29), -1);  // -1.5 → -1
  // A negative entry is multiplied as itself, not as the negated product.
  EXPECT_EQ(mul(1 << 29, s), 379625063);
  // The exact product is −379625062.5, and a half goes towards plus infinity, so the result is not
  // the mirror image of the positive case.
  EXPECT_EQ(mul(1 << 29, -s), -379625062);
  EXPECT_EQ(mul(12345, kOne), 12345);
  EXPECT_EQ(mul(12345, -kOne), -12345);
  const auto min = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(mul(min, -kOne), min);  // the low 64 bits of 2^63
}

TEST(Circuit, HadamardOnZeroAndBack) {
  StateVector once = run(1, {gate(BaseGate::H, 0)});
  EXPECT_EQ(once.amplitudes, (std::vector<Amplitude>{{s, 0}, {s, 0}}));
  // The product s · s rounds to 2^29 and s · (−s) to −2^29, so the second H adds up to exactly
  // kOne in one place and exactly 0 in the other.
  StateVector twice = run(1, {gate(BaseGate::H, 0), gate(BaseGate::H, 0)});
  EXPECT_EQ(twice.amplitudes, (std::vector<Amplitude>{{kOne, 0}, {0, 0}}));
  EXPECT_EQ(twice.n_qubits, 1);
}

TEST(Circuit, BellStateAndControlsOnHigherQubits) {
  // Qubit q is bit q of the index: H spreads the weight over indices 0 and 1, and the controlled X
  // moves index 1 to index 3.
  StateVector bell = run(2, {gate(BaseGate::H, 0), gate(BaseGate::X, 1, {0})});
  EXPECT_EQ(bell.amplitudes, (std::vector<Amplitude>{{s, 0}, {0, 0}, {0, 0}, {s, 0}}));
  // X on qubits 0 and 2, then a Toffoli onto qubit 1: |101⟩ → |111⟩.
  StateVector t = run(3, {gate(BaseGate::X, 0), gate(BaseGate::X, 2), gate(BaseGate::X, 1, {2, 0})});
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(t.amplitudes[i], (i == 7 ? Amplitude{kOne, 0} : Amplitude{})) << i;
}

TEST(Circuit, EmptyCircuitOfNoQubits) {
  StateVector zero = run(0, {});
  // No qubits still means 2^0 = 1 amplitude, holding the whole weight.
  EXPECT_EQ(zero.amplitudes, (std::vector<Amplitude>{{kOne, 0}}));
  EXPECT_EQ(failure(0, {gate(BaseGate::X, 0)}), "invalid circuit: target 0 ≥ n_qubits 0");
}

TEST(Circuit, ValidationMessages) {
  std::vector<std::uint8_t> many(256, 9);  // counted before any control is looked at
  struct Case {
    Gate g;
    const char* message;
  };
  const Case cases[] = {
      {gate(BaseGate::X, 3), "target 3 ≥ n_qubits 3"},
      {gate(BaseGate::X, 0, many), "256 controls, more than 255"},
      {gate(BaseGate::X, 0, {1, 7}), "control 7 ≥ n_qubits 3"},
      {gate(BaseGate::X, 1, {1}), "control 1 equals target"},
      {gate(BaseGate::X, 0, {2, 2}), "control 2 repeated"},
      {gate(BaseGate::P, 0, {}, 0), "P(k) with k=0 out of 1..=32"},
      {gate(BaseGate::P, 0, {}, 33), "P(k) with k=33 out of 1..=32"},
      {gate(BaseGate::X, 0, {}, 1), "X with param 1; only P takes one"},
      {gate(BaseGate::Tdg, 0, {}, 4), "Tdg with param 4; only P takes one"},
  };
  for (const Case& c : cases) {
    // The faulty gate stands between a valid H and an X on qubit 5, which is out of range as well.
    // Getting the message of the middle gate shows that the first bad gate in circuit order is the
    // one reported.
    auto r = Circuit{{gate(BaseGate::H, 0), c.g, gate(BaseGate::X, 5)}, 3}.validate();
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.error(), ZuverurError{ZuverurError::Invalid{c.message}});
    EXPECT_EQ(r.error().message(), std::string("invalid circuit: ") + c.message);
  }
  // 255 distinct controls are not too many.
  std::vector<std::uint8_t> all;
  for (int q = 0; q < 255; ++q) all.push_back(static_cast<std::uint8_t>(q));
  // With 255 qubits the controls 0 to 254 are all in range, so neither the count nor the range
  // check can hide the clash with target 0.
  auto r = Circuit{{gate(BaseGate::X, 0, all)}, 255}.validate();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "invalid circuit: control 0 equals target");
  // Leaves 254 controls beside target 0. P sits on the highest qubit with the largest k, and
  // validate accepts 255 qubits because the limit on width belongs to simulate_from.
  all.erase(all.begin());
  EXPECT_TRUE((Circuit{{gate(BaseGate::X, 0, all), gate(BaseGate::P, 254, {}, 32)}, 255}.validate().ok()));
}

TEST(Circuit, QubitLimit) {
  // The widest state accepted: 2^26 amplitudes of two 64-bit integers take 1 GiB.
  StateVector wide = run(26, {gate(BaseGate::X, 25)});
  ASSERT_EQ(wide.amplitudes.size(), std::size_t{1} << 26);
  EXPECT_EQ(wide.amplitudes[std::size_t{1} << 25], (Amplitude{kOne, 0}));
  EXPECT_EQ(wide.amplitudes[0], Amplitude{});
  // Gives that memory back before the remaining checks.
  wide = {};

  EXPECT_EQ(failure(27, {}), "too many qubits: 27");
  // The width has to be refused before 2^n is formed, since shifting a 64-bit one by 255 places is
  // undefined.
  EXPECT_EQ(failure(255, {gate(BaseGate::H, 3)}), "too many qubits: 255");
  auto r = Circuit{{}, 27}.simulate_from();
  EXPECT_EQ(r.error(), ZuverurError{ZuverurError::TooManyQubits{27}});
  // Invalid wins over too wide.
  EXPECT_EQ(failure(40, {gate(BaseGate::X, 40)}), "invalid circuit: target 40 ≥ n_qubits 40");
}

TEST(ZuverurError, Texts) {
  EXPECT_EQ(ZuverurError{ZuverurError::Malformed{"short"}}.message(), "malformed KQC: short");
  EXPECT_EQ(ZuverurError{ZuverurError::Invalid{"x"}}.message(), "invalid circuit: x");
  EXPECT_EQ(ZuverurError{ZuverurError::Contract{"y"}}.message(), "contract mismatch: y");
  EXPECT_EQ(ZuverurError{ZuverurError::TooManyQubits{30}}.to_error().message, "too many qubits: 30");
}

TEST(ZuverurError, DebugFormQuotesTextPayloads) {
  // The raw string holds a backslash followed by n, so the newline in the payload must come out
  // escaped, as must the inner quotes.
  EXPECT_EQ(ZuverurError{ZuverurError::Invalid{"control 3 \"a\"\n"}}.debug(), R"(Invalid("control 3 \"a\"\n"))");
  EXPECT_EQ(ZuverurError{ZuverurError::Malformed{"m"}}.debug(), R"(Malformed("m"))");
  EXPECT_EQ(ZuverurError{ZuverurError::Contract{"c\\d"}}.debug(), R"(Contract("c\\d"))");
  EXPECT_EQ(ZuverurError{ZuverurError::TooManyQubits{27}}.debug(), "TooManyQubits(27)");
}

TEST(Apply, PhaseTableIsTwoPiOverPowersOfTwo) {
  for (std::uint16_t k = 1; k <= kMaxPhaseExponent; ++k) {
    // With kOne in the |1⟩ amplitude, mul returns the phase entry unchanged, so the table can be
    // read straight from the result. For k = 2 the angle is π/2 and the entry is (0, kOne).
    std::vector<Amplitude> amps{{0, 0}, {kOne, 0}};
    apply(amps, 1, gate(BaseGate::P, 0, {}, k));
    const double angle = 2 * std::numbers::pi / std::ldexp(1.0, k);
    EXPECT_EQ(amps[1].re, std::llround(std::ldexp(std::cos(angle), 30))) << k;
    EXPECT_EQ(amps[1].im, std::llround(std::ldexp(std::sin(angle), 30))) << k;
    EXPECT_EQ(amps[0], Amplitude{});
  }
}

// The general rule: new a = U00·a + U01·b, new b = U10·a + U11·b, every real
// product rounded on its own. The fast paths must give the same bits.
struct Matrix {
  Amplitude u00, u01, u10, u11;
};

// Complex product e · a from four products, each rounded by mul before the sums are formed. The
// sums go through unsigned integers because signed overflow is undefined, while these must wrap
// modulo 2^64. For e = (0, kOne) and a = (3, 4) the result is (0 − 4, 3 + 0) = (−4, 3).
Amplitude times(Amplitude e, Amplitude a) {
  auto add = [](std::int64_t x, std::int64_t y) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(x) + static_cast<std::uint64_t>(y));
  };
  auto sub = [](std::int64_t x, std::int64_t y) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(x) - static_cast<std::uint64_t>(y));
  };
  return {sub(mul(a.re, e.re), mul(a.im, e.im)), add(mul(a.re, e.im), mul(a.im, e.re))};
}

// Wraps for the same reason as the sums in times: the tests feed it the extremes of the 64-bit
// range.
Amplitude plus(Amplitude x, Amplitude y) {
  return {static_cast<std::int64_t>(static_cast<std::uint64_t>(x.re) + static_cast<std::uint64_t>(y.re)),
          static_cast<std::int64_t>(static_cast<std::uint64_t>(x.im) + static_cast<std::uint64_t>(y.im))};
}

// Entries are in units of 2^−30. P is tabulated for one exponent only, so a caller comparing
// against this matrix must build its P gate with k = 4. The −s of H is an entry in its own right,
// multiplied as such and not obtained by negating a product.
Matrix matrix_of(BaseGate base) {
  const Amplitude one{kOne, 0}, zero{};
  switch (base) {
    case BaseGate::I: return {one, zero, zero, one};
    case BaseGate::X: return {zero, one, one, zero};
    case BaseGate::Y: return {zero, {0, -kOne}, {0, kOne}, zero};
    case BaseGate::Z: return {one, zero, zero, {-kOne, 0}};
    case BaseGate::H: return {{s, 0}, {s, 0}, {s, 0}, {-s, 0}};
    case BaseGate::S: return {one, zero, zero, {0, kOne}};
    case BaseGate::Sdg: return {one, zero, zero, {0, -kOne}};
    case BaseGate::T: return {one, zero, zero, {s, s}};
    case BaseGate::Tdg: return {one, zero, zero, {s, -s}};
    case BaseGate::P: return {one, zero, zero, {992008094, 410903207}};  // k = 4
  }
  return {};
}

TEST(Apply, EveryGateFollowsTheGeneralRule) {
  const std::uint8_t n = 4;
  splitmix::SplitMix64 rng(7);
  std::vector<Amplitude> start(16);
  for (Amplitude& a : start) {
    // Odd values of either sign around 2^30, so that roundings show.
    a = {static_cast<std::int64_t>(rng.next() % (2 * kOne)) - kOne, static_cast<std::int64_t>(rng.next() % (2 * kOne)) - kOne};
  }
  const std::vector<std::vector<std::uint8_t>> control_sets = {{}, {3}, {0, 3}};
  // Runs from 0 up to P, which relies on P having the highest value among the enumerators; a gate
  // numbered after it would not be covered.
  for (int b = 0; b <= static_cast<int>(BaseGate::P); ++b) {
    const auto base = static_cast<BaseGate>(b);
    const Matrix m = matrix_of(base);
    for (const auto& controls : control_sets) {
      const Gate g = gate(base, 1, controls, base == BaseGate::P ? 4 : 0);
      std::vector<Amplitude> got = start;
      apply(got, n, g);
      std::vector<Amplitude> want = start;
      for (std::size_t i = 0; i < 16; ++i) {
        // Target 1 pairs index i with i + 2, and a pair is visited from its lower index, where bit
        // 1 is clear.
        bool on = (i & 2) == 0;
        // A pair changes only if all control bits are set. Controls {0, 3} leave i = 9 and i = 13,
        // so just the pairs (9, 11) and (13, 15) are touched.
        for (std::uint8_t c : controls) on = on && ((i >> c) & 1);
        if (!on || base == BaseGate::I) continue;
        // Both inputs come from start, since want[i] is overwritten before want[i + 2] is
        // computed.
        const Amplitude a = start[i], bb = start[i + 2];
        want[i] = plus(times(m.u00, a), times(m.u01, bb));
        want[i + 2] = plus(times(m.u10, a), times(m.u11, bb));
      }
      EXPECT_EQ(got, want) << base_name(base) << " with " << controls.size() << " controls";
    }
  }
}

// Runs of pairs side by side may go through wide lanes, four amplitudes at
// a time, and through the 128-bit rule wherever a part of one of the four
// lies outside [−2^32, 2^32): parts at the edges of that range, wrapped
// extremes and halfway products sit among ordinary ones. Every gate with a
// product, on targets whose runs are 4, 8, 16 and 64 pairs long.
TEST(Apply, RunsOfPairsFollowTheGeneralRule) {
  const std::uint8_t n = 7;
  splitmix::SplitMix64 rng(29);
  const auto min = std::numeric_limits<std::int64_t>::min(), max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t edge = std::int64_t{1} << 32, half = std::int64_t{1} << 29;
  // Holds the last values inside and the first ones outside the range on both sides, the two
  // extremes, and two odd multiples of 2^29 that produce halfway products.
  const std::int64_t unusual[] = {edge - 1, -edge, edge, -edge - 1, min, max, 3 * half, -5 * half};
  std::vector<Amplitude> start(std::size_t{1} << n);
  for (std::size_t i = 0; i < start.size(); ++i) {
    start[i] = {static_cast<std::int64_t>(rng.next() % (2 * kOne)) - kOne,
                static_cast<std::int64_t>(rng.next() % (2 * kOne)) - kOne};
    // Picks i = 3, 14, 25 and so on up to 124, twelve entries, so all eight unusual values occur
    // among the real parts. The strides 11 and 13 are odd, so the chosen entries drift through
    // every position within a group of four. The offset of 3 below keeps the imaginary parts from
    // following the same sequence.
    if (i % 11 == 3) start[i].re = unusual[(i / 11) % 8];
    if (i % 13 == 5) start[i].im = unusual[(i / 13 + 3) % 8];
  }
  for (const BaseGate base : {BaseGate::H, BaseGate::T, BaseGate::Tdg, BaseGate::P}) {
    const Matrix m = matrix_of(base);
    for (const std::uint8_t target : {2, 3, 4, 6}) {
      std::vector<Amplitude> got = start;
      apply(got, n, gate(base, target, {}, base == BaseGate::P ? 4 : 0));
      std::vector<Amplitude> want = start;
      const std::size_t step = std::size_t{1} << target;
      for (std::size_t i = 0; i < start.size(); ++i) {
        // An index with the target bit set has already been written as i + step of its partner.
        if ((i & step) != 0) continue;
        want[i] = plus(times(m.u00, start[i]), times(m.u01, start[i + step]));
        want[i + step] = plus(times(m.u10, start[i]), times(m.u11, start[i + step]));
      }
      EXPECT_EQ(got, want) << base_name(base) << " on qubit " << int{target};
    }
  }
}

TEST(Circuit, SharedOutOverThreadsTheSameBits) {
  // Sixteen qubits: uncontrolled gates split into four shares of pairs, one
  // control into two, two controls run whole; targets low and high, so that
  // groups of gates inside one chunk's qubits (the lowest ones, or others
  // gathered from runs) alternate with gates across them. Eighteen qubits:
  // chunks of many more shapes, controls inside and outside them.
  for (const std::uint8_t n : {16, 18}) {
    splitmix::SplitMix64 rng(n);
    Circuit c{{}, n};
    // Spreads the weight first, so that the random gates meet nonzero amplitudes everywhere: about
    // 2^22 each for 16 qubits.
    for (std::uint8_t q = 0; q < n; ++q) c.gates.push_back(gate(BaseGate::H, q));
    for (int i = 0; i < 60; ++i) {
      // Ten is the number of base gates, so the remainder can be any of them.
      const auto base = static_cast<BaseGate>(rng.next() % 10);
      const auto target = static_cast<std::uint8_t>(rng.next() % n);
      std::vector<std::uint8_t> controls;
      // Draws a count of 0, 1 or 2, then keeps drawing qubits until that many distinct ones other
      // than the target are found. Validation would reject a repeated control or one equal to the
      // target.
      for (std::uint64_t k = rng.next() % 3; controls.size() < k;) {
        const auto q = static_cast<std::uint8_t>(rng.next() % n);
        if (q != target && std::find(controls.begin(), controls.end(), q) == controls.end()) controls.push_back(q);
      }
      // Only P may carry a parameter, from 1 to 32; the other gates must have 0 to be valid.
      c.gates.push_back(gate(base, target, controls, base == BaseGate::P ? static_cast<std::uint16_t>(1 + rng.next() % 32) : 0));
    }
    // Gate after gate over the whole state, as the arithmetic is defined.
    StateVector one_by_one;
    // The starting state is set up by hand so that the reference rests on apply alone and not on
    // simulate_from.
    one_by_one.n_qubits = n;
    one_by_one.amplitudes.assign(std::size_t{1} << n, Amplitude{});
    one_by_one.amplitudes[0] = {kOne, 0};
    for (const Gate& g : c.gates) apply(one_by_one.amplitudes, n, g);
    EXPECT_EQ(c.simulate_from().value(), one_by_one) << int{n};
    for (const std::size_t threads : {2, 3, 8}) {
      EXPECT_EQ(c.simulate_from(threads).value(), one_by_one) << int{n} << " qubits, " << threads << " threads";
    }
  }
}

TEST(Apply, HadamardRoundsHalfwayProductsAsTheGeneralRule) {
  // Odd multiples of 2^29 times the entry ±s land exactly halfway between two
  // steps, where rounding up differs from negating the rounded product; the
  // extremes wrap.
  const auto min = std::numeric_limits<std::int64_t>::min(), max = std::numeric_limits<std::int64_t>::max();
  // For b.re = 2^29 the entry −s gives −379625062, whereas a shortcut that negates the rounded
  // product of s would give −379625063 and be off by one.
  const std::int64_t half = std::int64_t{1} << 29;
  const std::vector<std::pair<Amplitude, Amplitude>> cases = {
      {{half, -half}, {-half, half}},  {{0, 0}, {half, 3 * half}},   {{-3 * half, 5 * half}, {7 * half, -9 * half}},
      {{min, max}, {max, min}},        {{1, -1}, {half + 1, half - 1}},
  };
  const Matrix m = matrix_of(BaseGate::H);
  for (const auto& [a, b] : cases) {
    std::vector<Amplitude> got = {a, b};
    apply(got, 1, gate(BaseGate::H, 0));
    const std::vector<Amplitude> want = {plus(times(m.u00, a), times(m.u01, b)), plus(times(m.u10, a), times(m.u11, b))};
    EXPECT_EQ(got, want) << a.re << " " << b.re;
  }
}

TEST(Apply, IdentityUnderControlsChangesNothing) {
  const Circuit c{{gate(BaseGate::H, 0), gate(BaseGate::H, 1), gate(BaseGate::T, 1)}, 3};
  StateVector before = c.simulate_from().value();
  Circuit with_id = c;
  // This gate concerns the pair of indices 3 and 7. Index 3 carries weight and index 7 none, so an
  // exchange of the two would show.
  with_id.gates.push_back(gate(BaseGate::I, 2, {0, 1}));
  with_id.gates.push_back(gate(BaseGate::I, 0));
  EXPECT_EQ(with_id.simulate_from().value(), before);
}

TEST(Sampling, FollowsTheCumulativeRule) {
  // Probabilities 1 and 1: the outcome is the parity of each draw.
  StateVector tiny{{{1, 0}, {0, 1}}, 1};
  // Restates the rule with the same seed as the call below: weights are the integers re² + im²,
  // not normalised, and each shot takes one draw modulo their total.
  splitmix::SplitMix64 rng(42);
  std::vector<std::uint64_t> want(2, 0);
  for (int i = 0; i < 1000; ++i) ++want[rng.next() % 2];
  EXPECT_EQ(tiny.sample_shots(42, 1000), want);

  // Probabilities 1, 0, 3: draws below 1 go to 0, the rest to 2.
  StateVector skew{{{1, 0}, {0, 0}, {0, -1}, {1, 1}}, 2};
  // p = 1, 0, 1, 2; cumulative 1, 1, 2, 4.
  splitmix::SplitMix64 rng2(9);
  std::vector<std::uint64_t> want2(4, 0);
  for (int i = 0; i < 500; ++i) {
    const std::uint64_t r = rng2.next() % 4;
    // Draw 0 goes to index 0, draw 1 to index 2, draws 2 and 3 to index 3. Index 1 has no weight,
    // so its cumulative value equals that of index 0 and no draw can land on it.
    ++want2[r < 1 ? 0 : r < 2 ? 2 : 3];
  }
  EXPECT_EQ(skew.sample_shots(9, 500), want2);
}

TEST(Sampling, SameStateAndSeedSameCounts) {
  // The controlled X turns indices 0, 1, 2, 3 into 0, 5, 2, 7, and T changes only phases, so four
  // outcomes share the weight equally.
  StateVector st = run(3, {gate(BaseGate::H, 0), gate(BaseGate::H, 1), gate(BaseGate::X, 2, {0}), gate(BaseGate::T, 2)});
  const auto a = st.sample_shots(1234, 10000);
  EXPECT_EQ(a, st.sample_shots(1234, 10000));
  EXPECT_NE(a, st.sample_shots(1235, 10000));
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sum += a[i];
    // Only |000⟩, |001⟩→|101⟩, |010⟩, |111⟩ carry weight.
    if (i == 0 || i == 5 || i == 2 || i == 7) {
      // About 2500 are expected with a standard deviation near 43, so 2000 leaves ample room.
      EXPECT_GT(a[i], 2000u) << i;
    } else {
      EXPECT_EQ(a[i], 0u) << i;
    }
  }
  EXPECT_EQ(sum, 10000u);
}

TEST(Sampling, NoWeightOrTooMuchWeightGivesZeroCounts) {
  StateVector empty{{{0, 0}, {0, 0}}, 1};
  // A total of 0 cannot serve as a modulus, so the answer is a full-length vector of zeros.
  EXPECT_EQ(empty.sample_shots(1, 50), (std::vector<std::uint64_t>{0, 0}));
  const auto min = std::numeric_limits<std::int64_t>::min();
  StateVector huge{{{min, min}, {0, 0}}, 1};  // 2^126 + 2^126 = 2^127
  EXPECT_EQ(huge.sample_shots(1, 50), (std::vector<std::uint64_t>{0, 0}));
  // The weights are 2^126 and 2^127. The sum after the first amplitude is still below the limit,
  // so the check must include the last one.
  StateVector big{{{min, 0}, {min, min}}, 1};  // cumulative reaches 2^127 only at the end
  EXPECT_EQ(big.sample_shots(1, 50), (std::vector<std::uint64_t>{0, 0}));
}

TEST(Sampling, OutcomesOnAnyThreadCountFollowTheCumulativeRule) {
  // 2^17 amplitudes of uneven weight with long stretches of none, so that
  // draws land in many blocks and some blocks weigh nothing; 70,000 shots
  // take more than one batch of draws.
  splitmix::SplitMix64 gen(17);
  StateVector st;
  st.n_qubits = 17;
  st.amplitudes.resize(std::size_t{1} << 17);
  for (std::size_t i = 0; i < st.amplitudes.size(); ++i) {
    // Leaves indices 3000 to 5999, 12000 to 14999 and so on at the zero that resize gave them.
    if ((i / 3000) % 3 == 1) continue;
    const auto part = [&] { return static_cast<std::int64_t>(gen.next() % (std::uint64_t{1} << 30)) - (std::int64_t{1} << 29); };
    // Initialisers in braces are evaluated from left to right, so the two draws go to re and im in
    // a fixed order.
    st.amplitudes[i] = {part(), part()};
  }
  std::vector<unsigned __int128> cumulative;
  // One amplitude can add up to 2^59 and there are 2^17 of them, so the sum may pass 64 bits.
  unsigned __int128 total = 0;
  for (const Amplitude& a : st.amplitudes) {
    total += static_cast<unsigned __int128>(static_cast<__int128>(a.re) * a.re) +
             static_cast<unsigned __int128>(static_cast<__int128>(a.im) * a.im);
    cumulative.push_back(total);
  }
  constexpr std::uint64_t kShots = 70000;
  std::vector<std::uint64_t> want(st.amplitudes.size(), 0);
  splitmix::SplitMix64 rng(5);
  for (std::uint64_t shot = 0; shot < kShots; ++shot) {
    const unsigned __int128 r = static_cast<unsigned __int128>(rng.next()) % total;
    // Finds the first cumulative value strictly above r. Entries without weight repeat the value
    // before them and are therefore skipped: with sums 1, 1, 2, 4 and r = 1 the result is index 2.
    ++want[static_cast<std::size_t>(std::upper_bound(cumulative.begin(), cumulative.end(), r) - cumulative.begin())];
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> sparse;
  // sample_outcomes returns only outcomes that occurred, as pairs of index and count in ascending
  // index order.
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] != 0) sparse.emplace_back(i, want[i]);
  }
  for (const std::size_t threads : {1, 2, 3, 8}) EXPECT_EQ(st.sample_outcomes(5, kShots, threads), sparse) << threads;
  EXPECT_EQ(st.sample_shots(5, kShots), want);

  // The total reaches 2^127 only in the last block: nothing is drawn.
  const auto min = std::numeric_limits<std::int64_t>::min();
  st.amplitudes.back() = {min, min};
  for (const std::size_t threads : {1, 8}) EXPECT_TRUE(st.sample_outcomes(5, kShots, threads).empty()) << threads;
}

TEST(CanonicalBytes, LittleEndianRealThenImaginary) {
  // Each part takes eight bytes in two's complement, lowest byte first, so −2 starts with 0xfe and
  // two amplitudes fill 32 bytes.
  StateVector st{{{0x0102030405060708, -1}, {-2, 0}}, 1};
  const std::vector<std::uint8_t> want = {
      8, 7, 6, 5, 4, 3, 2, 1, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
      0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0,
  };
  EXPECT_EQ(st.canonical_bytes(), want);
}

TEST(StateHash, CoversTagQubitCountFractionBitsAndAmplitudes) {
  StateVector zero = run(1, {});
  // The digest's input is "kiv.zuverur.fixed-state", 0x01, n, 30 as four
  // little-endian bytes, then the canonical bytes; pinned with b3sum.
  EXPECT_EQ(hash::hex(zero.statevector_hash()), "5412d69a29110286a6b1d55bcb844dbe4c58eb9ee55fc7f2bd735229cc8143a6");

  std::string bytes = "kiv.zuverur.fixed-state";
  bytes += '\x01';
  bytes += '\x01';
  // The length is given explicitly because the literal contains zero bytes; without it the string
  // would end after 0x1e, which is 30.
  bytes += std::string("\x1e\x00\x00\x00", 4);
  const auto canon = zero.canonical_bytes();
  bytes.append(canon.begin(), canon.end());
  EXPECT_EQ(zero.statevector_hash(), hash::blake3(bytes));

  StateVector relabelled = zero;
  // Only the label changes while the two amplitudes stay, so a different digest can come only from
  // the qubit count.
  relabelled.n_qubits = 2;
  EXPECT_NE(relabelled.statevector_hash(), zero.statevector_hash());
  StateVector flipped = run(1, {gate(BaseGate::X, 0)});
  EXPECT_NE(flipped.statevector_hash(), zero.statevector_hash());

  // Larger than one hashing slice: equal to hashing the whole byte string.
  StateVector wide = run(14, {gate(BaseGate::H, 13), gate(BaseGate::H, 0), gate(BaseGate::T, 0)});
  std::string wbytes = "kiv.zuverur.fixed-state";
  wbytes += '\x01';
  wbytes += '\x0e';
  wbytes += std::string("\x1e\x00\x00\x00", 4);
  const auto wcanon = wide.canonical_bytes();
  wbytes.append(wcanon.begin(), wcanon.end());
  EXPECT_EQ(wide.statevector_hash(), hash::blake3(wbytes));
}

}  // namespace
}  // namespace kiv_zuverur::quantum
