#include "engine/synth/mat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "qasm/matrix.hpp"

namespace kiv_zuverur::engine::synth::mat {
namespace {

using linalg::C;
using qasm::Kind;
using qasm::Op;

// Entry (r, c) of a dense matrix.
C at(const Dense& d, std::size_t r, std::size_t c) { return d.entries[r * (std::size_t{1} << d.n) + c]; }

// The column a basis state is sent to must be that of exactly one other
// basis state with weight 1.
void expect_permutation(const Dense& d, const std::vector<std::size_t>& image) {
  const std::size_t side = std::size_t{1} << d.n;
  for (std::size_t c = 0; c < side; ++c) {
    for (std::size_t r = 0; r < side; ++r) {
      const C want = r == image[c] ? C{1, 0} : C{0, 0};
      EXPECT_NEAR(at(d, r, c).re, want.re, 1e-15) << r << ", " << c;
      EXPECT_NEAR(at(d, r, c).im, want.im, 1e-15) << r << ", " << c;
    }
  }
}

TEST(DenseOf, NoOpsIsTheIdentityAndZeroQubitsIsTheNumberOne) {
  const Dense empty = Dense::of(0, {});
  EXPECT_EQ(empty.n, 0u);
  EXPECT_EQ(empty.entries, (std::vector<C>{{1, 0}}));
  expect_permutation(Dense::of(3, {}), {0, 1, 2, 3, 4, 5, 6, 7});
}

// Qubit 0 is the high bit, and a gate's first listed qubit is its own high
// bit: reversing a cx's qubits or moving an x to the last qubit shows both.
TEST(DenseOf, QubitZeroIsTheMostSignificantBit) {
  struct Case {
    std::uint32_t n;
    std::vector<Op> ops;
    std::vector<std::size_t> image;
  };
  const std::vector<Case> cases = {
      {2, {Op{Kind::X, {0}, {}}}, {2, 3, 0, 1}},
      {2, {Op{Kind::Cx, {0, 1}, {}}}, {0, 1, 3, 2}},
      {2, {Op{Kind::Cx, {1, 0}, {}}}, {0, 3, 2, 1}},
      {3, {Op{Kind::X, {2}, {}}}, {1, 0, 3, 2, 5, 4, 7, 6}},
      // Ccx with its target in the middle: flips qubit 1 when qubits 2 and 0 are set.
      {3, {Op{Kind::Ccx, {2, 0, 1}, {}}}, {0, 1, 2, 3, 4, 7, 6, 5}},
      // The first op acts first: x on 0 then cx 0→1 sends |00⟩ to |11⟩.
      {2, {Op{Kind::X, {0}, {}}, Op{Kind::Cx, {0, 1}, {}}}, {3, 2, 0, 1}},
  };
  for (const auto& c : cases) expect_permutation(Dense::of(c.n, c.ops), c.image);
}

TEST(DenseOf, ARefusedAngleFillsTheMatrixWithNaN) {
  const Op far{Kind::Rz, {0}, {2e6}};
  const Dense d = Dense::of(2, std::vector<Op>{Op{Kind::H, {1}, {}}, far});
  for (const C& e : d.entries) {
    EXPECT_TRUE(std::isnan(e.re));
    EXPECT_TRUE(std::isnan(e.im));
  }
}

TEST(Distance, MatchesTheOperatorNormAfterTheTracePhase) {
  const double pi = std::numbers::pi;
  struct Case {
    const char* what;
    std::uint32_t n;
    std::vector<Op> a, b;
    double want;
  };
  const std::vector<Case> cases = {
      // tr(Z†X) = 0, so p = 1 and (ZX − I)†(ZX − I) = 2I.
      {"X from Z", 1, {Op{Kind::X, {0}, {}}}, {Op{Kind::Z, {0}, {}}}, std::sqrt(2.0)},
      // p turns T to diag(e^(−iπ/8), e^(iπ/8)): both entries 2·sin(π/16) from 1.
      {"T from I", 1, {Op{Kind::T, {0}, {}}}, {}, 2 * std::sin(pi / 16)},
      // tr = 6 is real: only the |111⟩ entry differs, by 2.
      {"Ccz from I", 3, {Op{Kind::Ccz, {0, 1, 2}, {}}}, {}, 2.0},
      {"a circuit from itself", 2,
       {Op{Kind::H, {0}, {}}, Op{Kind::Cx, {0, 1}, {}}, Op{Kind::Ry, {1}, {0.7}}},
       {Op{Kind::H, {0}, {}}, Op{Kind::Cx, {0, 1}, {}}, Op{Kind::Ry, {1}, {0.7}}},
       0.0},
      // Rz(θ) and P(θ) differ by the phase e^(iθ/2) alone.
      {"Rz from P", 1, {Op{Kind::Rz, {0}, {1.3}}}, {Op{Kind::P, {0}, {1.3}}}, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(distance(Dense::of(c.n, c.a), Dense::of(c.n, c.b)), c.want, 1e-14) << c.what;
  }
  EXPECT_EQ(distance(Dense::of(0, {}), Dense::of(0, {})), 0.0);
}

TEST(Distance, IgnoresAnyGlobalPhase) {
  const std::vector<Op> ops = {Op{Kind::U, {1}, {0.4, -1.1, 2.3}}, Op{Kind::Cx, {1, 0}, {}},
                               Op{Kind::Rzz, {0, 1}, {0.9}}, Op{Kind::Ch, {0, 1}, {}}};
  const Dense a = Dense::of(2, ops);
  for (const double theta : {0.0, 0.3, std::numbers::pi / 2, std::numbers::pi, -2.5, 6.0}) {
    Dense turned = a;
    const C phase = qasm::cis(theta);
    for (C& e : turned.entries) e = phase * e;
    EXPECT_NEAR(distance(a, turned), 0.0, 1e-14) << theta;
    EXPECT_NEAR(distance(turned, a), 0.0, 1e-14) << theta;
  }
}

// A NaN must never read as "no difference": not in an entry of either side,
// not when both sides are NaN alike.
TEST(Distance, ANaNEntryGivesANaNDistance) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Dense id = Dense::of(2, {});
  Dense one_nan = id;
  one_nan.entries[5].im = nan;
  Dense one_inf = id;
  one_inf.entries[0].re = std::numeric_limits<double>::infinity();
  const Dense refused = Dense::of(2, std::vector<Op>{Op{Kind::Rx, {1}, {-3e6}}});
  EXPECT_TRUE(std::isnan(distance(one_nan, id)));
  EXPECT_TRUE(std::isnan(distance(id, one_nan)));
  EXPECT_TRUE(std::isnan(distance(one_inf, id)));
  EXPECT_TRUE(std::isnan(distance(refused, refused)));
  EXPECT_TRUE(std::isnan(distance(Dense{std::vector<C>{C{nan, 0}}, 0}, Dense::of(0, {}))));
}

TEST(Distance, DifferentQubitCountsStopTheProgram) {
  EXPECT_DEATH((void)distance(Dense::of(1, {}), Dense::of(2, {})), "different qubit counts");
}

}  // namespace
}  // namespace kiv_zuverur::engine::synth::mat
