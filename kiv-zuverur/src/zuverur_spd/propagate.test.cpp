/*
 * Checks the propagation in three ways: small circuits whose value, bound and threshold can be
 * worked out by hand, random twelve-qubit circuits compared with a state-vector simulation, and
 * large tables compared between one thread and several. The hand-worked cases mostly use exact
 * equality, because the expected numbers come from the same sine and cosine routine the rotation
 * uses. Random inputs come from fixed seeds, so a failure can be repeated. The thread comparison
 * first asserts that its sum grew large, since a small one would not exercise the pooled steps.
 */
#include "zuverur_spd/propagate.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>

#include "numeric/repro.hpp"
#include "splitmix.hpp"
#include "zuverur_spd/check.hpp"
#include "zuverur_spd/dense.test.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::zuverur_spd {
namespace {

// The first threshold `propagate` tries when it has to raise one from 0, since doubling 0 would
// get nowhere.
constexpr double kSmallestNormal = 2.2250738585072014e-308;

// Stricter than ==: it tells 0.0 from -0.0, and it accepts a NaN whose bits agree.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// One-word keys hold qubits 0 to 63 only, and one thread means a pool without workers, so every
// rotation here takes the serial path.
std::pair<SpdResult, double> serial(const std::vector<Op>& ops, const std::vector<ObservableTerm>& observable,
                                    Truncation truncation = {}, std::size_t max_terms = 1000000) {
  return run<1>(ops, observable, truncation, 1, max_terms);
}

// Z anticommutes with the X axis, so it keeps cos 0.7 ≈ 0.765 and splits off a Y term of magnitude
// sin 0.7 ≈ 0.644. The Y term has an x bit and adds nothing to the value. Both magnitudes exceed
// 1e-3 and two terms fit the cap of 2, so nothing is dropped and the threshold stays.
TEST(SpdPropagate, ZThroughAnXRotationGivesTheCosine) {
  const double theta = 0.7;
  const auto [result, threshold] = serial({op::Rotation{theta, {{0, kLetterX}}}}, {{1.0, {{0, kLetterZ}}}}, {std::nullopt, 1e-3}, 2);
  EXPECT_EQ(result.value, repro::trig::sin_cos(theta).second);
  EXPECT_NEAR(result.value, std::cos(theta), 1e-15);
  EXPECT_EQ(result.bound, 0.0);
  EXPECT_EQ(result.peak_terms, 2u);
  EXPECT_EQ(threshold, 1e-3);
}

TEST(SpdPropagate, WithoutRotationsTheDiagonalTermsAreSummed) {
  const std::vector<ObservableTerm> observable = {
      {0.5, {{0, kLetterZ}}}, {0.25, {}}, {4.0, {{1, kLetterX}}}, {-0.125, {{0, kLetterZ}, {2, kLetterZ}}}};
  // Heavy terms are kept: truncation only follows a rotation.
  const auto [result, threshold] = serial({}, observable, {0, 1.0}, 0);
  // 0.5 + 0.25 - 0.125; the X term is off the diagonal and adds nothing, despite its coefficient
  // of 4.
  EXPECT_EQ(result.value, 0.625);
  EXPECT_EQ(result.peak_terms, 4u);
  EXPECT_EQ(result.bound, 0.0);
  EXPECT_EQ(threshold, 1.0);
  // With an empty observable every step is charged nothing, so comparing the whole result also
  // pins `work` at 0 and `stopped` at false.
  const auto [empty, unused] = serial({op::Rotation{0.3, {{0, kLetterY}}}, op::H{0}}, {});
  EXPECT_EQ(empty, (SpdResult{0.0, 0.0, 0}));
}

// With s = 0 both anticommuting terms keep their coefficients, yet their splits Y0 Z1 and X0 Y1
// are still stored, with coefficient zero. The table then holds four entries of which two are
// live, and `peak_terms` counts only the live ones.
TEST(SpdPropagate, AnAngleOfZeroLeavesDeadTermsThatAreNotCounted) {
  const std::vector<ObservableTerm> observable = {{0.5, {{0, kLetterZ}}}, {0.25, {{1, kLetterX}}}};
  Terms<1> t;
  for (const ObservableTerm& o : observable) t.add(Key<1>::of(o.pauli), o.coefficient, pool::Pool{});
  rotate<1>(t, Key<1>::of(std::vector<Factor>{{0, kLetterX}, {1, kLetterZ}}), 0.0, 1.0, pool::Pool{});
  EXPECT_EQ(t.size(), 4u);
  EXPECT_EQ(t.zeros, 2u);
  EXPECT_EQ(t.coeffs[0], 0.5);
  EXPECT_EQ(t.coeffs[1], 0.25);
  const auto [result, threshold] = serial({op::Rotation{0.0, {{0, kLetterX}, {1, kLetterZ}}}}, observable);
  EXPECT_EQ(result.peak_terms, 2u);
  EXPECT_EQ(result.value, 0.5);
}

TEST(SpdPropagate, NoRoomForTermsRaisesTheThresholdUntilNoneIsLeft) {
  // A subnormal coefficient goes at the very first doubling from 0.
  const auto [tiny, tiny_threshold] = serial({op::Rotation{0.0, {{0, kLetterX}}}}, {{1e-310, {{0, kLetterZ}}}}, {}, 0);
  EXPECT_EQ(tiny_threshold, kSmallestNormal);
  EXPECT_EQ(tiny.bound, 1e-310);
  EXPECT_EQ(tiny.peak_terms, 1u);  // the observable itself
  // Z with coefficient 1 splits into cos·Z + sin·Y; both go once the
  // threshold passes the larger.
  const double theta = 0.4;
  const auto [s, c] = repro::trig::sin_cos(theta);
  // The threshold climbs through powers of two: at 0.25 both terms stay, at 0.5 the sine term of
  // about 0.389 goes, and at 1.0 the cosine term follows.
  const auto [result, threshold] = serial({op::Rotation{theta, {{0, kLetterX}}}}, {{1.0, {{0, kLetterZ}}}}, {}, 0);
  EXPECT_EQ(result.value, 0.0);
  EXPECT_EQ(result.peak_terms, 1u);
  EXPECT_EQ(result.bound, c + s);  // dropped together, in table order
  EXPECT_EQ(threshold, 1.0);       // 2^-1022 doubled past cos θ ≈ 0.92
}

TEST(SpdPropagate, HeavyTermsAreDroppedAfterARotation) {
  // Z0 through an XX rotation splits off Y0 X1, of weight 2: a weight limit
  // of 1 drops it.
  const double theta = 0.3;
  const auto [s, c] = repro::trig::sin_cos(theta);
  const auto [result, threshold] =
      serial({op::Rotation{theta, {{0, kLetterX}, {1, kLetterX}}}}, {{1.0, {{0, kLetterZ}}}}, {1, 0.0});
  EXPECT_EQ(result.value, c);
  EXPECT_EQ(result.bound, s);
  // The peak is read after truncation, so the split term is never counted.
  EXPECT_EQ(result.peak_terms, 1u);
}

TEST(SpdPropagate, KeyWidthsFollowTheQubitCount) {
  // The pairs sit on both sides of each step. Word counts are rounded up to a supported width: 200
  // qubits need four words and get four, 300 need five and get eight.
  for (const auto& [qubits, width] : std::vector<std::pair<std::uint32_t, std::size_t>>{
           {1, 1}, {64, 1}, {65, 2}, {128, 2}, {129, 4}, {200, 4}, {256, 4}, {257, 8}, {300, 8}, {512, 8}, {513, 16}, {1024, 16}}) {
    EXPECT_EQ(key_width(qubits), width) << qubits;
  }
}

TEST(SpdPropagate, SixtyFiveQubitsRunInTwoWords) {
  const RotCircuit circuit{{op::H{64}, op::Rotation{0.9, {{64, kLetterZ}}}, op::Cx{0, 64}}, 65};
  const std::vector<ObservableTerm> observable = {{1.0, {{64, kLetterX}}}};
  ASSERT_TRUE(check(circuit, observable).ok());
  ASSERT_EQ(key_width(circuit.qubits), 2u);
  // Qubit 64 is bit 0 of the second word.
  EXPECT_EQ(Key<2>::of(observable[0].pauli).x, (std::array<std::uint64_t, 2>{0, 1}));
  // The Cx leaves X on its target alone; X64 through Rz(0.9) then H is
  // cos 0.9·Z64 plus a Y term.
  const auto [result, threshold] = run<2>(circuit.ops, observable, {}, 1, 100);
  EXPECT_EQ(result.value, repro::trig::sin_cos(0.9).second);
}

// A random circuit of every op kind, with rotations about strings of one
// to three qubits.
RotCircuit random_circuit(std::uint32_t qubits, std::size_t ops, std::size_t rotations, std::uint64_t seed) {
  splitmix::SplitMix64 rng(seed);
  const auto qubit = [&] { return static_cast<std::uint32_t>(rng.next() % qubits); };
  // Redraws until the two qubits differ, so the circuit needs at least two qubits or this never
  // ends.
  const auto other = [&](std::uint32_t a) {
    std::uint32_t b = qubit();
    while (b == a) b = qubit();
    return b;
  };
  // Repeated qubits are redrawn, so `length` must not exceed the number of qubits; the calls below
  // ask for at most 3.
  const auto string = [&](std::size_t length) {
    std::vector<Factor> factors;
    while (factors.size() < length) {
      const std::uint32_t q = qubit();
      if (std::any_of(factors.begin(), factors.end(), [&](const Factor& f) { return f.qubit == q; })) continue;
      factors.push_back({q, static_cast<std::uint8_t>(rng.next() % 3)});
    }
    return factors;
  };
  RotCircuit circuit{{}, qubits};
  for (std::size_t i = 0; i < ops; ++i) {
    // `rotations` is an expected number, not an exact one: 14 of 70 makes about one op in five a
    // rotation.
    const bool rotation = rng.next() % ops < rotations;
    const std::uint32_t a = qubit();
    if (rotation) {
      circuit.ops.push_back(op::Rotation{6.0 * rng.next_double() - 3.0, string(1 + rng.next() % 3)});
      continue;
    }
    switch (rng.next() % 12) {
      case 0: circuit.ops.push_back(op::H{a}); break;
      case 1: circuit.ops.push_back(op::S{a}); break;
      case 2: circuit.ops.push_back(op::Sdg{a}); break;
      case 3: circuit.ops.push_back(op::Sx{a}); break;
      case 4: circuit.ops.push_back(op::Sxdg{a}); break;
      case 5: circuit.ops.push_back(op::X{a}); break;
      case 6: circuit.ops.push_back(op::Y{a}); break;
      case 7: circuit.ops.push_back(op::Z{a}); break;
      case 8: circuit.ops.push_back(op::Cx{a, other(a)}); break;
      case 9: circuit.ops.push_back(op::Cz{a, other(a)}); break;
      case 10: circuit.ops.push_back(op::Swap{a, other(a)}); break;
      default:
        // Braced initialisers are evaluated left to right, so the turns are drawn before the
        // string and a seed fixes the whole circuit.
        circuit.ops.push_back(op::PauliClifford{static_cast<std::uint8_t>(1 + rng.next() % 3), string(1 + rng.next() % 3)});
    }
  }
  return circuit;
}

// Moves the state through the ops from first to last and then sums each term's expectation,
// whereas the propagation moves the observable from last to first. Agreement therefore also checks
// the order of the ops.
double state_vector_value(const RotCircuit& circuit, const std::vector<ObservableTerm>& observable) {
  auto state = zuverur_sv::StateVector::zero(circuit.qubits);
  for (const Op& op : circuit.ops) EXPECT_TRUE(state->apply(dense::gate(op)).ok());
  double value = 0.0;
  for (const ObservableTerm& term : observable) {
    std::vector<std::pair<std::uint32_t, char>> pairs;
    // A letter past 2 is read as Z, as `Key::of` does, and the clamp keeps the index inside the
    // literal.
    for (const Factor& f : term.pauli) pairs.emplace_back(f.qubit, "XYZ"[std::min<std::uint8_t>(f.letter, 2)]);
    value += term.coefficient * state->expectation(pairs);
  }
  return value;
}

TEST(SpdPropagate, WithoutTruncationTheValueIsTheStateVectorsValue) {
  const std::vector<std::vector<ObservableTerm>> observables = {
      {{1.0, {{0, kLetterZ}, {5, kLetterZ}}}},
      {{0.5, {{3, kLetterX}}}, {-0.75, {{2, kLetterY}, {7, kLetterZ}}}, {0.25, {{11, kLetterZ}}}, {2.0, {}}}};
  for (const std::uint64_t seed : {1, 2, 3}) {
    const RotCircuit circuit = random_circuit(12, 70, 14, seed);
    for (const auto& observable : observables) {
      ASSERT_TRUE(check(circuit, observable).ok());
      // Without a cap or a threshold nothing is dropped, so the bound must be exactly 0 and only
      // rounding may separate the two values.
      const auto [result, threshold] = run<1>(circuit.ops, observable, {}, 1, std::numeric_limits<std::size_t>::max());
      EXPECT_NEAR(result.value, state_vector_value(circuit, observable), 1e-10) << "seed " << seed;
      EXPECT_EQ(result.bound, 0.0);
      EXPECT_EQ(threshold, 0.0);
    }
  }
}

// The parallel rotation leaves the very table the serial one leaves.
TEST(SpdPropagate, ARotationOnThePoolMakesTheSerialTable) {
  Terms<1> serial_table;
  splitmix::SplitMix64 rng(9);
  // `add` merges repeated keys, so the loop counts distinct keys rather than draws. The mask keeps
  // them on 20 qubits.
  while (serial_table.size() < 60000) {
    Key<1> k;
    k.x[0] = rng.next() & rng.next() & 0xFFFFF;
    k.z[0] = rng.next() & rng.next() & 0xFFFFF;
    serial_table.add(k, rng.next_double() - 0.5, pool::Pool{});
  }
  // Writing coefficients directly bypasses the count that `add` keeps, so `zeros` is recounted
  // below. A rotation skips dead entries as sources but may revive them as targets.
  for (std::size_t i = 0; i < serial_table.size(); i += 7) serial_table.coeffs[i] = 0.0;  // dead entries
  serial_table.zeros = 0;
  for (const double c : serial_table.coeffs) serial_table.zeros += c == 0.0;
  Terms<1> pooled = serial_table;
  const Key<1> axis = Key<1>::of(std::vector<Factor>{{0, kLetterX}, {3, kLetterY}, {17, kLetterZ}});
  const auto [s, c] = repro::trig::sin_cos(1.1);
  rotate<1>(serial_table, axis, s, c, pool::Pool{});
  pool::scoped(4, [&](pool::Pool pool) { rotate<1>(pooled, axis, s, c, pool); });
  // More entries than before means that new terms were appended, not just merged into old ones.
  ASSERT_GT(serial_table.size(), 60000u);
  ASSERT_EQ(pooled.keys, serial_table.keys);
  // Comparing bytes rather than values makes a zero of the wrong sign fail too.
  ASSERT_EQ(std::memcmp(pooled.coeffs.data(), serial_table.coeffs.data(), pooled.size() * sizeof(double)), 0);
  EXPECT_EQ(pooled.zeros, serial_table.zeros);
  pooled.reindex_for(0, pool::Pool{});  // every key, old and new, is found
  for (std::size_t i = 0; i < pooled.size(); i += 97) {
    const double before = pooled.coeffs[i];
    // A key the index missed would be appended as a new entry, leaving this coefficient unchanged
    // and failing the check below.
    pooled.add(pooled.keys[i], 1.0, pool::Pool{});
    EXPECT_EQ(pooled.coeffs[i], before + 1.0);
  }
}

// A kicked chain: X rotations on every qubit, then ZZ quarter turns on the
// even pairs and Cz on the odd ones, so the sum grows past the size where
// every step goes to the pool.
RotCircuit kicked_chain(std::uint32_t qubits, int steps) {
  RotCircuit circuit{{}, qubits};
  for (int step = 0; step < steps; ++step) {
    for (std::uint32_t q = 0; q < qubits; ++q) circuit.ops.push_back(op::Rotation{0.5 + 0.05 * q, {{q, kLetterX}}});
    for (std::uint32_t q = 0; q + 1 < qubits; q += 2) {
      circuit.ops.push_back(op::PauliClifford{3, {{q, kLetterZ}, {q + 1, kLetterZ}}});
    }
    // On 24 qubits the even pairs run from 0-1 to 22-23 and the odd ones from 1-2 to 21-22, so
    // together they link the whole chain.
    for (std::uint32_t q = 1; q + 1 < qubits; q += 2) {
      circuit.ops.push_back(op::Cz{q, q + 1});
      circuit.ops.push_back(op::Sx{q});
    }
  }
  return circuit;
}

TEST(SpdPropagate, EveryThreadCountGivesTheSameBits) {
  const RotCircuit circuit = kicked_chain(24, 6);
  const std::vector<ObservableTerm> observable = {{1.0, {{11, kLetterZ}, {12, kLetterZ}}}, {0.5, {{9, kLetterX}}}};
  const Truncation truncation{10, 1e-6};
  constexpr std::size_t kMaxTerms = 100000;  // reached: the threshold is raised on the pool too
  const auto one = run<1>(circuit.ops, observable, truncation, 1, kMaxTerms);
  ASSERT_GT(one.first.peak_terms, 32768u);  // the pooled forms of every step ran
  // A final threshold above the starting 1e-6 shows that the cap forced at least one doubling.
  ASSERT_GT(one.second, 1e-6);
  for (const std::size_t threads : {2, 16}) {
    const auto many = run<1>(circuit.ops, observable, truncation, threads, kMaxTerms);
    // The rounding of a sum depends on the order of its additions, so equal bits show that the
    // split into chunks does not alter that order.
    EXPECT_TRUE(same_bits(many.first.value, one.first.value)) << threads;
    EXPECT_TRUE(same_bits(many.first.bound, one.first.bound)) << threads;
    EXPECT_EQ(many.first.peak_terms, one.first.peak_terms) << threads;
    EXPECT_TRUE(same_bits(many.second, one.second)) << threads;
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_spd
