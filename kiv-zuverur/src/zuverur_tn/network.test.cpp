/*
 * Tests how a gate list becomes a tensor network and how that network shrinks. The build tests
 * compare tensor legs, entries and places with hand-worked layouts, so they pin down the leg
 * numbering as well as the values. The reduction tests run the built network through `reduce` and
 * read the one scalar left, which must be the amplitude of the requested output. The last test has
 * no hand-worked answer: it compares `reduce` with the slower rescan on generated circuits.
 */
#include "zuverur_tn/network.hpp"

#include <gtest/gtest.h>

#include <complex>
#include <random>

#include "zuverur_tn/fixtures.test.hpp"
#include "zuverur_tn/rescan.test.hpp"

namespace kiv_zuverur::zuverur_tn {
namespace {

using fixtures::cx;
using fixtures::gate;
using fixtures::hadamard;
using fixtures::kHalfRoot;
using linalg::C;

// The places are dropped here, since `reduce` works on the network alone.
Network reduced(std::uint32_t n, const std::vector<gates::Gate>& list, std::vector<std::uint8_t> output) {
  auto built = Network::build(n, list, output);
  if (!built.ok()) ADD_FAILURE() << built.error().text();
  Network net = std::move(built).value().network;
  net.reduce();
  return net;
}

// A network folded to one scalar: its value.
C scalar_of(const Network& net) {
  EXPECT_EQ(net.tensors.size(), 1U);
  // A function that returns a value cannot use ASSERT, so this return guards the index below. No
  // test expects −99, so the caller's comparison fails as well.
  if (net.tensors.size() != 1) return C{-99, -99};
  EXPECT_TRUE(net.tensors[0].legs.empty());
  return net.tensors[0].data.at(0);
}

// With no kets and no bras there is nothing to fold, and `reduce` must leave the list empty
// instead of adding a scalar 1.
TEST(NetworkBuild, NoQubitsNoGatesGiveNoTensors) {
  auto built = Network::build(0, {}, std::vector<std::uint8_t>{});
  ASSERT_TRUE(built.ok());
  EXPECT_TRUE(built->network.tensors.empty());
  EXPECT_TRUE(built->places.empty());
  built->network.reduce();
  EXPECT_TRUE(built->network.tensors.empty());
}

// Without gates each ket meets its bra directly, so the amplitude is a product of one factor per
// qubit: 1 where the output is 0, otherwise 0. For 0, 1, 0 that is 1 · 0 · 1 = 0. These products
// are exact, so plain equality is enough.
TEST(NetworkReduce, NoGatesFoldToOneOnlyForTheAllZeroOutput) {
  const std::vector<std::pair<std::vector<std::uint8_t>, C>> cases = {
      {{0, 0, 0}, C{1, 0}}, {{0, 1, 0}, C{0, 0}}, {{1, 1, 1}, C{0, 0}}, {{0}, C{1, 0}}, {{1}, C{0, 0}}};
  for (const auto& [output, expected] : cases) {
    const Network net = reduced(static_cast<std::uint32_t>(output.size()), {}, output);
    EXPECT_EQ(scalar_of(net), expected) << output.size();
  }
}

TEST(NetworkBuild, OutputIsCheckedBeforeTheGates) {
  const std::vector<gates::Gate> bad_gate = {gate({1, 1}, std::vector<C>(16))};
  // Each case carries both faults, a repeated qubit in the gate and an output that is too short,
  // holds a 2 or is too long. The error returned therefore shows which check ran first.
  for (const auto& output : std::vector<std::vector<std::uint8_t>>{{0}, {0, 2}, {0, 0, 0}}) {
    const auto built = Network::build(2, bad_gate, output);
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error(), TnError::bad_output());
  }
}

TEST(NetworkBuild, FirstBadGateIsNamedByItsIndex) {
  const std::vector<gates::Gate> bad = {
      gate({1, 1}, std::vector<C>(16)),  // repeated qubit
      gate({1, 1}, std::vector<C>(3)),   // repeated qubit and wrong size
      gate({0, 1}, std::vector<C>(15)),  // 15 entries for two qubits
      gate({}, std::vector<C>(1)),       // no qubits
      gate({2}, std::vector<C>(4)),      // beyond the two qubits
  };
  for (const auto& g : bad) {
    // The faulty gate stands behind two valid ones and before another faulty one, so index 2 can
    // come neither from counting bad gates nor from reporting the last.
    const std::vector<gates::Gate> list = {hadamard(0), cx(0, 1), g, gate({0, 1}, std::vector<C>(15))};
    const auto built = Network::build(2, list, std::vector<std::uint8_t>{0, 0});
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error().text(), "BadGate(2)");
  }
}

// The control starts at 0, so the state stays |00⟩ and only output 00 has amplitude 1.
TEST(NetworkReduce, ControlledXAloneFoldsAway) {
  for (const auto& [output, expected] : std::vector<std::pair<std::vector<std::uint8_t>, C>>{
           {{0, 0}, C{1, 0}}, {{0, 1}, C{0, 0}}, {{1, 0}, C{0, 0}}, {{1, 1}, C{0, 0}}}) {
    EXPECT_EQ(scalar_of(reduced(2, {cx(0, 1)}, output)), expected) << int(output[0]) << int(output[1]);
  }
}

TEST(NetworkBuild, ControlListedSecondIsStillSplitOff) {
  // Qubit 0 is the target, qubit 1 the control: |t c⟩ → |t⊕c c⟩.
  std::vector<C> m(16);
  // Entries lie at row · 4 + column, with the first listed qubit as the high bit. Control 0 keeps
  // the target: columns 0 and 2 map to themselves.
  m[0] = m[2 * 4 + 2] = C{1, 0};
  // Control 1 flips the target: column 3 (t=1, c=1) goes to row 1 (t=0, c=1), and column 1 to row
  // 3.
  m[1 * 4 + 3] = m[3 * 4 + 1] = C{1, 0};
  const auto built = Network::build(2, {gate({0, 1}, m)}, std::vector<std::uint8_t>{0, 0});
  ASSERT_TRUE(built.ok());
  const auto& tensors = built->network.tensors;
  // Two kets, one copy, the core and two bras.
  ASSERT_EQ(tensors.size(), 6U);
  // The copy of the control: (its new leg 3, its old leg 1, the bond 2).
  EXPECT_EQ(tensors[2].legs, (std::vector<Leg>{3, 1, 2}));
  // The first leg varies slowest, so the two ones at 0 and 7 are the entries where all three legs
  // agree.
  EXPECT_EQ(tensors[2].data, (std::vector<C>{C{1, 0}, {}, {}, {}, {}, {}, {}, C{1, 0}}));
  // The core: (bond, new target leg, old target leg), the identity for
  // control 0 and X for control 1.
  EXPECT_EQ(tensors[3].legs, (std::vector<Leg>{2, 4, 0}));
  EXPECT_EQ(tensors[3].data, (std::vector<C>{C{1, 0}, {}, {}, C{1, 0}, {}, C{1, 0}, C{1, 0}, {}}));
  // Legs 0 and 1 are the initial ones at time −1. The bond, leg 2, sits between the qubits at 0.5;
  // leg 3 continues qubit 1 and leg 4 qubit 0.
  EXPECT_EQ(built->places, (std::vector<Place>{{0, -1}, {1, -1}, {0.5, 0}, {1, 0}, {0, 0}}));
  EXPECT_EQ(built->network.dims, (Dims(5, 2)));
  EXPECT_EQ(tensors[5].legs, (std::vector<Leg>{3}));  // the bra of qubit 1
}

TEST(NetworkBuild, DiagonalThreeQubitGateKeepsOnlyItsLastQubit) {
  std::vector<C> m(64);
  // All eight diagonal entries differ, so a core with swapped axes could not pass.
  for (std::size_t i = 0; i < 8; ++i) m[i * 8 + i] = C{static_cast<double>(i + 1), 0.25};
  const auto built = Network::build(3, {gate({2, 0, 1}, m)}, std::vector<std::uint8_t>{0, 0, 0});
  ASSERT_TRUE(built.ok());
  const auto& tensors = built->network.tensors;
  // Three kets, two copies, the core and three bras: the last qubit is not split off, although the
  // gate is diagonal on it too.
  ASSERT_EQ(tensors.size(), 9U);
  EXPECT_EQ(tensors[3].legs, (std::vector<Leg>{4, 2, 3}));  // qubit 2: bond 3, new leg 4
  EXPECT_EQ(tensors[4].legs, (std::vector<Leg>{6, 0, 5}));  // qubit 0: bond 5, new leg 6
  EXPECT_EQ(tensors[5].legs, (std::vector<Leg>{3, 5, 7, 1}));
  const auto& core = tensors[5].data;
  ASSERT_EQ(core.size(), 16U);
  // b1 and b2 are the values of qubits 2 and 0, r and c the new and old value of qubit 1. The
  // factor 9 steps along the diagonal of an 8 × 8 matrix: b1=1, b2=0, r=c=1 reads core[11] and
  // m[45], which is (6, 0.25).
  for (std::size_t b1 = 0; b1 < 2; ++b1)
    for (std::size_t b2 = 0; b2 < 2; ++b2)
      for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 2; ++c)
          EXPECT_EQ(core[((b1 * 2 + b2) * 2 + r) * 2 + c], r == c ? m[(b1 * 4 + b2 * 2 + r) * 9] : C{});
  EXPECT_EQ(built->places[3], (Place{1, 0}));  // the mean of 2, 0 and 1
}

// A swap is diagonal on neither qubit, so nothing is split off. With the new legs before the old
// ones, the tensor's entries are the matrix row by row.
TEST(NetworkBuild, SwapStaysOneTensor) {
  const auto swap = gates::Gate::swap();
  const auto built = Network::build(2, {swap}, std::vector<std::uint8_t>{0, 1});
  ASSERT_TRUE(built.ok());
  ASSERT_EQ(built->network.tensors.size(), 5U);
  EXPECT_EQ(built->network.tensors[2].legs, (std::vector<Leg>{2, 3, 0, 1}));
  EXPECT_EQ(built->network.tensors[2].data, swap.matrix);
}

TEST(NetworkReduce, OneQubitGatesGiveTheirMatrixEntry) {
  // ⟨x|G|0⟩ is G's entry (x, 0): a diagonal gate passes the ket's value on,
  // a Hadamard takes its value from the bra.
  const auto phase = gate({0}, {C{0, 1}, {}, {}, C{-1, 0}});
  EXPECT_EQ(scalar_of(reduced(1, {phase}, {0})), (C{0, 1}));
  EXPECT_EQ(scalar_of(reduced(1, {phase}, {1})), (C{0, 0}));
  EXPECT_EQ(scalar_of(reduced(1, {hadamard(0)}, {1})).re, kHalfRoot);
}

TEST(NetworkReduce, SmallTensorsAreAbsorbedIntoTheirFirstNeighbour) {
  // v(5) · A(5, 6, 7) · B(6, 7, 8): v merges into A, the result into B.
  using fixtures::random_entries;
  Network net{{Tensor{{5}, random_entries(2, 1)}, Tensor{{5, 6, 7}, random_entries(8, 2)},
               Tensor{{6, 7, 8}, random_entries(8, 3)}},
              Dims(9, 2),
              {}};
  // Copied before `reduce`, which replaces the tensors these entries come from.
  const auto v = net.tensors[0].data;
  const auto a = net.tensors[1].data;
  const auto b = net.tensors[2].data;
  net.reduce();
  ASSERT_EQ(net.tensors.size(), 1U);
  // Leg 8 belongs to B alone, so nothing sums over it and a vector remains instead of a scalar.
  EXPECT_EQ(net.tensors[0].legs, (std::vector<Leg>{8}));
  for (std::size_t k = 0; k < 2; ++k) {
    std::complex<double> sum = 0;
    for (std::size_t l = 0; l < 2; ++l)
      for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t j = 0; j < 2; ++j)
          sum += std::complex<double>(v[l].re, v[l].im) *
                 std::complex<double>(a[(l * 2 + i) * 2 + j].re, a[(l * 2 + i) * 2 + j].im) *
                 std::complex<double>(b[(i * 2 + j) * 2 + k].re, b[(i * 2 + j) * 2 + k].im);
    // The reference sums all three legs at once while `reduce` goes pair by pair, so rounding may
    // differ and a tolerance is needed.
    EXPECT_NEAR(net.tensors[0].data[k].re, sum.real(), 1e-12);
    EXPECT_NEAR(net.tensors[0].data[k].im, sum.imag(), 1e-12);
  }
}

TEST(NetworkShape, CopiesEveryTensorsLegs) {
  const auto built = Network::build(2, {cx(0, 1)}, std::vector<std::uint8_t>{0, 1});
  ASSERT_TRUE(built.ok());
  // Here the control is listed first: its copy holds new leg 3, old leg 0 and bond 2, and the bras
  // close legs 3 and 4.
  EXPECT_EQ(Network::shape(built->network.tensors),
            (Shape{{0}, {1}, {3, 0, 2}, {2, 4, 1}, {3}, {4}}));
}

// The reduction takes the same fixes and merges, in the same order, as the
// scan from the first tensor after every change that its rules describe:
// the same tensors, legs and entries, bit for bit.
TEST(NetworkReduce, AgreesWithTheRescanAfterEveryChange) {
  for (std::uint64_t seed = 1; seed <= 24; ++seed) {
    // Gives 2 to 6 qubits.
    const std::uint32_t n = 2 + static_cast<std::uint32_t>(seed % 5);
    const auto list = fixtures::controlled_circuit(n, 20 + 10 * seed, seed);
    std::vector<std::uint8_t> output(n);
    // The output is the low n bits of the seed, qubit 0 first: seed 3 has n = 5 and output 1, 1,
    // 0, 0, 0.
    for (std::uint32_t q = 0; q < n; ++q) output[q] = static_cast<std::uint8_t>((seed >> q) & 1);
    auto built = Network::build(n, list, output);
    ASSERT_TRUE(built.ok());
    // Both reductions start from copies of one build, so a difference can only come from the
    // reduction.
    Network fast = built->network;
    Network plain = built->network;
    fast.reduce();
    rescan::reduce(plain);
    // Fatal, because the loop indexes both lists by the size of the first.
    ASSERT_EQ(fast.tensors.size(), plain.tensors.size()) << seed;
    for (std::size_t i = 0; i < fast.tensors.size(); ++i) {
      EXPECT_EQ(fast.tensors[i].legs, plain.tensors[i].legs) << seed << " tensor " << i;
      // Floating-point sums depend on their order, so equal bits also speak for the same merge
      // order, which a tolerance would hide.
      EXPECT_EQ(fixtures::bits(fast.tensors[i].data), fixtures::bits(plain.tensors[i].data)) << seed << " tensor " << i;
    }
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_tn
