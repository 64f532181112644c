/*
 * Checks the two-qubit resynthesis from its parts up to whole circuits: the determinant, the
 * tensor split, the decomposition of a unitary, then the circuit rebuilt from a block. Expected
 * values come from code independent of the functions under test, such as a permutation sum for the
 * determinant and dense matrices for circuits. Random inputs come from fixed seeds, and the
 * streamed index k tells which draw failed. Products are compared up to a global phase wherever
 * the decomposition leaves that phase open.
 */
#include "engine/synth/kak.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "engine/synth/mat.hpp"
#include "qasm/matrix.hpp"
#include "numeric/random_gates.test.hpp"

namespace kiv_zuverur::engine::synth::kak {
namespace {

using linalg::C;
using qasm::Kind;
using qasm::Op;

constexpr double kPi = 3.141592653589793;

// Copies without a length check, so at most 16 entries may be passed, row by row. An entry written
// as {} in the callers is a zero.
M4 m4(const std::vector<C>& entries) {
  M4 m{};
  std::copy(entries.begin(), entries.end(), m.begin());
  return m;
}

M4 kron(const M2& p, const M2& q) {
  M4 k{};
  // The first qubit is the more significant bit of an index, so i / 2 and j / 2 address p while i
  // % 2 and j % 2 address q. Entry (1, 2), for example, is p[1] · q[2].
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) k[i * 4 + j] = p[(i / 2) * 2 + j / 2] * q[(i % 2) * 2 + j % 2];
  }
  return k;
}

// The determinant as the sum over all 24 permutations.
C leibniz(const M4& m) {
  // Must start in ascending order: next_permutation returns false on wrapping round to that order,
  // so any other start would leave permutations out of the sum.
  std::array<std::size_t, 4> perm = {0, 1, 2, 3};
  C total{};
  do {
    int inversions = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      // The parity of the out-of-order pairs gives the sign of the term: {1, 0, 2, 3} has one such
      // pair and starts from −1.
      for (std::size_t j = i + 1; j < 4; ++j) inversions += perm[i] > perm[j] ? 1 : 0;
    }
    C term{inversions % 2 == 0 ? 1.0 : -1.0, 0.0};
    for (std::size_t i = 0; i < 4; ++i) term = term * m[i * 4 + perm[i]];
    total = total + term;
  } while (std::next_permutation(perm.begin(), perm.end()));
  return total;
}

TEST(KakDet4, AgreesWithTheSumOverPermutations) {
  const C i{0, 1};
  // The second matrix has determinant −2i: the row exchange gives −1 and the remaining diagonal i
  // · 2. A sign lost in the exchange would show there.
  std::vector<M4> cases = {
      m4({{1, 0}, {}, {}, {}, {}, {1, 0}, {}, {}, {}, {}, {1, 0}, {}, {}, {}, {}, {1, 0}}),
      // A leading zero that needs a row exchange, and a diagonal phase.
      m4({{}, {1, 0}, {}, {}, {1, 0}, {}, {}, {}, {}, {}, i, {}, {}, {}, {}, {2, 0}}),
      // Two equal rows: singular.
      m4({{1, 2}, {3, 0}, {0, 1}, {2, 2}, {1, 2}, {3, 0}, {0, 1}, {2, 2}, {5, 0}, {1, 1}, {}, {1, 0}, {0, 3}, {}, {2, 0}, {1, -1}}),
  };
  std::mt19937_64 rng(11);
  for (int k = 0; k < 20; ++k) {
    std::normal_distribution<double> d;
    M4 m{};
    for (C& e : m) e = C{d(rng), d(rng)};
    cases.push_back(m);
  }
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const C want = leibniz(cases[k]);
    const C got = det4(cases[k]);
    EXPECT_NEAR(got.re, want.re, 1e-12) << k;
    EXPECT_NEAR(got.im, want.im, 1e-12) << k;
  }
}

TEST(KakSplit, RecoversTensorFactorsAndRefusesEntanglers) {
  std::mt19937_64 rng(3);
  for (int k = 0; k < 50; ++k) {
    const auto p = random_gates::random_unitary(2, rng);
    const auto q = random_gates::random_unitary(2, rng);
    const M4 product = kron(M2{p[0], p[1], p[2], p[3]}, M2{q[0], q[1], q[2], q[3]});
    const auto got = split(product);
    ASSERT_TRUE(got.ok()) << got.error().message;
    // The factors themselves are not compared with p and q, since a tensor product leaves a scalar
    // free between them. Even with det Q = 1, (−P, −Q) is as good an answer as (P, Q). The product
    // is unique.
    const M4 back = kron(got->first, got->second);
    for (std::size_t i = 0; i < 16; ++i) {
      EXPECT_NEAR(back[i].re, product[i].re, 1e-13) << k;
      EXPECT_NEAR(back[i].im, product[i].im, 1e-13) << k;
    }
    // The product alone would not notice a Q of another determinant, so the normalisation is
    // checked separately.
    const M2& f = got->second;
    const C det = f[0] * f[3] - f[1] * f[2];
    EXPECT_NEAR(det.re, 1.0, 1e-13);
    EXPECT_NEAR(det.im, 0.0, 1e-13);
  }
  // CNOT: its top-left block is the identity, so P ⊗ Q = diag(1, 1, 0, 0)
  // misses the lower right X by 1.
  const M4 cnot = m4({{1, 0}, {}, {}, {}, {}, {1, 0}, {}, {}, {}, {}, {}, {1, 0}, {}, {}, {1, 0}, {}});
  const auto refused = split(cnot);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "the local part is not a tensor product (off by 1e0)");
}

// The factors and coefficients rebuild the unitary up to a global phase,
// the core taken as Rxx(−2a)·Ryy(−2b)·Rzz(−2c) = exp(i(a·XX + b·YY + c·ZZ)).
TEST(KakDecomposition, RebuildsHaarRandomUnitaries) {
  std::mt19937_64 rng(5);
  for (int k = 0; k < 100; ++k) {
    const auto entries = random_gates::random_unitary(4, rng);
    const auto d = kak(m4(entries));
    ASSERT_TRUE(d.ok()) << d.error().message;
    // A rotation by θ is exp(−iθ/2 · axis), hence the factor −2: a = 0.25 becomes Rxx(−0.5) =
    // exp(0.25i · XX). XX, YY and ZZ commute, so the order of these three ops does not matter.
    const mat::Dense core = mat::Dense::of(
        2, std::vector<Op>{Op{Kind::Rxx, {0, 1}, {-2 * d->a}}, Op{Kind::Ryy, {0, 1}, {-2 * d->b}},
                           Op{Kind::Rzz, {0, 1}, {-2 * d->c}}});
    const std::vector<std::uint32_t> pair = {0, 1};
    // Starts from the identity of an empty circuit. The factors are then applied from right to
    // left as the formula is written: rp ⊗ rq acts first and lp ⊗ lq last.
    mat::Dense after = mat::Dense::of(2, {});
    mat::apply(after, pair, kron(d->rp, d->rq));
    mat::apply(after, pair, core.entries);
    mat::apply(after, pair, kron(d->lp, d->lq));
    EXPECT_LE(mat::distance(after, mat::Dense{entries, 2}), 1e-12) << k;
  }
}

// Tally of a rebuilt circuit. cx_from_q0 stays true when there is no Cx at all, so it says
// something about direction only together with cx.
struct Counts {
  int cx = 0;
  int cz = 0;
  bool cx_from_q0 = true;
  std::vector<int> one_qubit_on;  // ops on q0, q1 outside Cx and Cz
};

Counts count(const std::vector<Op>& ops, std::uint32_t q0, std::uint32_t q1) {
  Counts c;
  c.one_qubit_on = {0, 0};
  for (const Op& op : ops) {
    if (op.kind == Kind::Cx) {
      ++c.cx;
      c.cx_from_q0 = c.cx_from_q0 && op.qubits == std::vector<std::uint32_t>{q0, q1};
    } else if (op.kind == Kind::Cz) {
      ++c.cz;
    } else {
      // Whatever is neither Cx nor Cz is booked on its first qubit, which relies on the answer
      // holding only one-qubit ops besides those two.
      ++c.one_qubit_on[op.qubits.at(0) == q0 ? 0 : 1];
    }
  }
  return c;
}

// Distance of two circuits on the same pair, up to a global phase. Qubits are renumbered on
// copies, with q1 as 1 and any other qubit as 0, the same reading that resynthesize has.
double distance_on(const std::vector<Op>& a, const std::vector<Op>& b, std::uint32_t q1) {
  const auto local = [&](const std::vector<Op>& ops) {
    std::vector<Op> out;
    for (const Op& op : ops) {
      Op copy = op;
      for (auto& q : copy.qubits) q = q == q1 ? 1 : 0;
      out.push_back(copy);
    }
    return mat::Dense::of(2, out);
  };
  return mat::distance(local(a), local(b));
}

TEST(KakResynthesize, EntanglingCountsOfKnownBlocks) {
  // The first qubit has the larger number on purpose: local numbering must follow the argument
  // order, not the ascending order of the qubits.
  constexpr std::uint32_t q0 = 5, q1 = 2;
  struct Case {
    const char* what;
    std::vector<Op> block;
    int cx, cz;
  };
  // The expected counts follow the number of nonzero interaction coefficients: none gives no
  // entangling gate, one or two give two Cx, and three add a Cz. A swap interacts along all three
  // axes and an iswap along two. Rzz(1e-6) has a coefficient of size 5e-7, small but not to be
  // rounded away.
  const std::vector<Case> cases = {
      {"cx twice", {Op{Kind::Cx, {q0, q1}, {}}, Op{Kind::Cx, {q0, q1}, {}}}, 0, 0},
      {"cx", {Op{Kind::Cx, {q0, q1}, {}}}, 2, 0},
      {"cx with its control on q1", {Op{Kind::Cx, {q1, q0}, {}}}, 2, 0},
      {"cz", {Op{Kind::Cz, {q0, q1}, {}}}, 2, 0},
      {"iswap", {Op{Kind::Iswap, {q1, q0}, {}}}, 2, 0},
      {"swap", {Op{Kind::Swap, {q0, q1}, {}}}, 2, 1},
      {"rxx(0.3)", {Op{Kind::Rxx, {q0, q1}, {0.3}}}, 2, 0},
      {"ryy(0.3)", {Op{Kind::Ryy, {q0, q1}, {0.3}}}, 2, 0},
      {"rxx then ryy", {Op{Kind::Rxx, {q0, q1}, {0.3}}, Op{Kind::Ryy, {q0, q1}, {0.5}}}, 2, 0},
      {"ryy then rzz", {Op{Kind::Ryy, {q0, q1}, {0.3}}, Op{Kind::Rzz, {q0, q1}, {0.5}}}, 2, 0},
      {"rxx, ryy and rzz",
       {Op{Kind::Rxx, {q0, q1}, {0.3}}, Op{Kind::Ryy, {q0, q1}, {0.5}}, Op{Kind::Rzz, {q0, q1}, {0.7}}},
       2,
       1},
      {"a tiny rzz is a core of its own", {Op{Kind::Rzz, {q0, q1}, {1e-6}}}, 2, 0},
      {"local gates only",
       {Op{Kind::H, {q0}, {}}, Op{Kind::T, {q0}, {}}, Op{Kind::Rx, {q1}, {0.4}}, Op{Kind::S, {q1}, {}}},
       0,
       0},
  };
  for (const auto& c : cases) {
    const auto got = resynthesize(c.block, q0, q1);
    ASSERT_TRUE(got.has_value()) << c.what;
    const Counts n = count(got->ops, q0, q1);
    EXPECT_EQ(n.cx, c.cx) << c.what;
    EXPECT_EQ(n.cz, c.cz) << c.what;
    EXPECT_TRUE(n.cx_from_q0) << c.what;
    const double d = distance_on(got->ops, c.block, q1);
    EXPECT_LE(d, 1e-9) << c.what;
    // Exact equality is intended: the reported distance must be this very computation, with the
    // rebuilt circuit first and the block second, not an estimate.
    EXPECT_EQ(got->distance, d) << c.what;
    // Without a core, the one-qubit gates before and after it must merge into at most one op per
    // qubit.
    if (c.cx + c.cz == 0) {
      EXPECT_LE(n.one_qubit_on[0], 1) << c.what;
      EXPECT_LE(n.one_qubit_on[1], 1) << c.what;
    }
  }
  // Two equal Cx cancel to the identity, so the one-qubit ops must vanish too. An empty op list is
  // a valid answer here, distinct from the empty optional that means no answer.
  EXPECT_TRUE(resynthesize(cases[0].block, q0, q1)->ops.empty());
}

// A block whose matrix cannot be built (an angle past 2^20 radians) has a
// NaN distance from everything; that must read as no answer.
TEST(KakResynthesize, ABlockWithoutAMatrixHasNoAnswer) {
  // Comparisons with NaN are false, so a bound written as "reject if the distance is greater"
  // would accept this block.
  EXPECT_FALSE(resynthesize(std::vector<Op>{Op{Kind::Rz, {0}, {2e6}}, Op{Kind::Cx, {0, 1}, {}}}, 0, 1));
}

// Four layers of one-qubit gates, each followed by one of seven two-qubit ops or, for pick 7, by
// nothing. Blocks with few or no entangling ops therefore occur too. Angles inside braces are
// drawn from left to right, so the order of the draws is fixed by the language.
std::vector<Op> random_block(std::mt19937_64& rng, std::uint32_t q0, std::uint32_t q1) {
  std::uniform_real_distribution<double> angle(-kPi, kPi);
  std::uniform_int_distribution<int> pick(0, 7);
  std::vector<Op> block;
  for (int layer = 0; layer < 4; ++layer) {
    block.push_back(Op{Kind::U, {q0}, {angle(rng), angle(rng), angle(rng)}});
    block.push_back(Op{Kind::U, {q1}, {angle(rng), angle(rng), angle(rng)}});
    switch (pick(rng)) {
      case 0: block.push_back(Op{Kind::Cx, {q0, q1}, {}}); break;
      case 1: block.push_back(Op{Kind::Cx, {q1, q0}, {}}); break;
      case 2: block.push_back(Op{Kind::Cz, {q0, q1}, {}}); break;
      case 3: block.push_back(Op{Kind::Swap, {q0, q1}, {}}); break;
      case 4: block.push_back(Op{Kind::Rxx, {q0, q1}, {angle(rng)}}); break;
      case 5: block.push_back(Op{Kind::Crz, {q1, q0}, {angle(rng)}}); break;
      case 6: block.push_back(Op{Kind::Iswap, {q0, q1}, {}}); break;
      default: break;
    }
  }
  return block;
}

TEST(KakResynthesize, RandomBlocksComeBackWithinTheBound) {
  std::mt19937_64 rng(17);
  constexpr std::uint32_t q0 = 3, q1 = 8;
  for (int k = 0; k < 500; ++k) {
    const auto block = random_block(rng, q0, q1);
    const auto got = resynthesize(block, q0, q1);
    // Has to stop the test rather than just record a failure, because the lines below dereference
    // the optional.
    ASSERT_TRUE(got.has_value()) << k;
    const Counts n = count(got->ops, q0, q1);
    EXPECT_LE(n.cx + n.cz, 3) << k;
    // The core has a form for 0, 2 or 3 entangling gates but none for a single one.
    EXPECT_NE(n.cx + n.cz, 1) << k;
    EXPECT_TRUE(n.cx_from_q0) << k;
    EXPECT_LE(distance_on(got->ops, block, q1), 1e-9) << k;
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::synth::kak
