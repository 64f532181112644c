#include "zuverur_spd/clifford.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "splitmix.hpp"
#include "zuverur_spd/dense.test.hpp"

namespace kiv_zuverur::zuverur_spd {
namespace {

template <std::size_t N = 1>
Key<N> key_of(std::vector<Factor> factors) {
  return Key<N>::of(factors);
}

template <std::size_t N = 1>
std::vector<Clifford<N>> batch_of(const std::vector<Op>& ops) {
  std::vector<Clifford<N>> batch;
  for (const Op& op : ops) {
    if (const auto* p = std::get_if<op::PauliClifford>(&op)) {
      batch.push_back({typename Clifford<N>::Pauli{p->quarter_turns, Key<N>::of(p->pauli)}});
    } else {
      batch.push_back({typename Clifford<N>::Gate{&op}});
    }
  }
  return batch;
}

// The term a batch of ops makes of one term.
std::pair<Key<1>, double> conjugated(const std::vector<Op>& ops, const Key<1>& key, double coeff = 1.0) {
  const std::vector<Clifford<1>> batch = batch_of(ops);
  Key<1> k = key;
  double c = coeff;
  conjugate<1>(k, c, batch);
  return {k, c};
}

// The factors of a key on the listed qubits, for the dense comparison.
std::vector<Factor> factors_of(const Key<1>& key, const std::vector<std::uint32_t>& qubits) {
  std::vector<Factor> out;
  for (const std::uint32_t q : qubits) {
    const bool x = (key.x[0] >> q) & 1;
    const bool z = (key.z[0] >> q) & 1;
    if (x || z) out.push_back({q, x && z ? kLetterY : (x ? kLetterX : kLetterZ)});
  }
  return out;
}

// Every Clifford op, checked against U†·P·U computed densely for every
// Pauli string on its qubits: the result must be exactly the conjugated key
// with the conjugated sign. Qubits are given out of order so that a swapped
// role (control and target, first and second) shows.
TEST(SpdClifford, EveryOpConjugatesLikeItsMatrix) {
  const std::vector<Op> ops = {
      op::H{2},    op::S{2},    op::Sdg{2}, op::Sx{2},   op::Sxdg{2}, op::X{2},
      op::Y{2},    op::Z{2},    op::Cx{3, 1}, op::Cz{3, 1}, op::Swap{3, 1},
      op::PauliClifford{1, {{3, kLetterX}, {1, kLetterY}}}, op::PauliClifford{2, {{3, kLetterZ}, {1, kLetterY}}},
      op::PauliClifford{3, {{3, kLetterY}, {1, kLetterZ}}}, op::PauliClifford{1, {{1, kLetterZ}}}};
  for (const Op& op : ops) {
    const dense::Dense u = dense::of(op);
    const std::vector<std::uint32_t>& qubits = u.qubits;
    const std::size_t strings = std::size_t{1} << (2 * qubits.size());
    for (std::size_t s = 1; s < strings; ++s) {
      std::vector<Factor> factors;
      for (std::size_t j = 0; j < qubits.size(); ++j) {
        const auto l = static_cast<std::uint8_t>((s >> (2 * j)) & 3);
        if (l != 0) factors.push_back({qubits[j], static_cast<std::uint8_t>(l - 1)});
      }
      const dense::Matrix expected = dense::mul(dense::adjoint(u.matrix), dense::mul(dense::pauli(factors, qubits), u.matrix));
      const auto [key, sign] = conjugated({op}, key_of(factors));
      const dense::Matrix got = dense::pauli(factors_of(key, qubits), qubits);
      ASSERT_EQ(key.x[0] & ~((1ULL << 1) | (1ULL << 2) | (1ULL << 3)), 0u);
      ASSERT_EQ(key.z[0] & ~((1ULL << 1) | (1ULL << 2) | (1ULL << 3)), 0u);
      for (std::size_t e = 0; e < got.size(); ++e) {
        ASSERT_NEAR(std::abs(expected[e] - sign * got[e]), 0.0, 1e-12) << "op " << op.index() << ", string " << s;
      }
    }
  }
}

TEST(SpdClifford, CxKeepsTheSignsOfItsTable) {
  struct Case {
    std::vector<Factor> in;
    std::vector<Factor> out;
    double sign;
  };
  const std::vector<Case> cases = {
      {{{0, kLetterX}}, {{0, kLetterX}, {1, kLetterX}}, 1.0},
      {{{1, kLetterZ}}, {{0, kLetterZ}, {1, kLetterZ}}, 1.0},
      {{{0, kLetterX}, {1, kLetterZ}}, {{0, kLetterY}, {1, kLetterY}}, -1.0},
      {{{0, kLetterY}, {1, kLetterZ}}, {{0, kLetterX}, {1, kLetterY}}, 1.0},
  };
  for (const Case& c : cases) {
    const auto [key, coeff] = conjugated({op::Cx{0, 1}}, key_of(c.in), 0.75);
    EXPECT_EQ(key, key_of(c.out));
    EXPECT_EQ(coeff, 0.75 * c.sign);
  }
}

TEST(SpdClifford, SMapsXToMinusYAndSdgUndoesIt) {
  const auto [alone, sign] = conjugated({op::S{0}}, key_of({{0, kLetterX}}));
  EXPECT_EQ(alone, key_of({{0, kLetterY}}));
  EXPECT_EQ(sign, -1.0);
  for (const std::uint8_t l : {kLetterX, kLetterY, kLetterZ}) {
    const Key<1> k = key_of({{0, l}, {1, kLetterX}});
    EXPECT_EQ(conjugated({op::S{0}, op::Sdg{0}}, k, 0.5), std::pair(k, 0.5));
  }
}

TEST(SpdClifford, TwoQuarterTurnsNegateExactlyTheAnticommutingTerms) {
  const std::vector<Op> turn = {op::PauliClifford{2, {{0, kLetterX}, {1, kLetterZ}}}};
  for (std::uint64_t bits = 0; bits < 16; ++bits) {
    Key<1> k;
    k.x[0] = bits & 3;
    k.z[0] = bits >> 2;
    const bool anti = std::popcount(k.z[0] & 1) + std::popcount(k.x[0] & 2) == 1;
    EXPECT_EQ(conjugated(turn, k), std::pair(k, anti ? -1.0 : 1.0)) << bits;
  }
}

TEST(SpdClifford, OpsReachTheUpperWordsOfWideKeys) {
  const std::vector<Op> ops = {op::Cx{64, 129}};
  const auto batch = batch_of<4>(ops);
  Key<4> k = key_of<4>({{64, kLetterX}});
  double c = 1.0;
  conjugate<4>(k, c, batch);
  EXPECT_EQ(k, key_of<4>({{64, kLetterX}, {129, kLetterX}}));
  EXPECT_EQ(k.x[1], 1u);
  EXPECT_EQ(k.x[2], 2u);
}

TEST(SpdClifford, ABatchCompactsFirstAndAlwaysLeavesTheTableStale) {
  Terms<1> t;
  t.add(key_of({{0, kLetterZ}}), 1.0, pool::Pool{});
  t.add(key_of({{1, kLetterZ}}), 0.0, pool::Pool{});  // dead
  t.add(key_of({{2, kLetterX}}), -2.0, pool::Pool{});
  const std::vector<Op> ops = {op::Z{0}};  // changes nothing on these terms
  cliffords<1>(t, batch_of(ops), pool::Pool{});
  EXPECT_EQ(t.size(), 2u);
  EXPECT_EQ(t.zeros, 0u);
  EXPECT_TRUE(t.stale);
  EXPECT_EQ(t.keys[0], key_of({{0, kLetterZ}}));
  EXPECT_EQ(t.keys[1], key_of({{2, kLetterX}}));
  EXPECT_EQ(t.coeffs, (std::vector<double>{1.0, -2.0}));
}

// The pass over a large table on a pool gives the entries a serial pass
// gives, bit for bit.
TEST(SpdClifford, APooledPassEqualsTheSerialOne) {
  Terms<2> serial;
  splitmix::SplitMix64 rng(5);
  while (serial.size() < 40000) {
    Key<2> k;
    for (std::size_t i = 0; i < 2; ++i) {
      k.x[i] = rng.next() & rng.next();
      k.z[i] = rng.next() & rng.next();
    }
    serial.add(k, rng.next_double() - 0.5, pool::Pool{});
  }
  Terms<2> pooled = serial;
  const std::vector<Op> ops = {op::H{3},      op::Cx{3, 70},     op::S{70},  op::Cz{1, 127},
                               op::Swap{0, 64}, op::Sxdg{100},
                               op::PauliClifford{1, {{5, kLetterY}, {90, kLetterX}}}, op::Y{64}};
  const auto batch = batch_of<2>(ops);
  cliffords<2>(serial, batch, pool::Pool{});
  pool::scoped(4, [&](pool::Pool pool) { cliffords<2>(pooled, batch, pool); });
  ASSERT_EQ(pooled.keys, serial.keys);
  ASSERT_EQ(std::memcmp(pooled.coeffs.data(), serial.coeffs.data(), serial.size() * sizeof(double)), 0);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_spd
