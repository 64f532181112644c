#include "engine/synth/grid.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/synth/grid.test.hpp"
#include "engine/synth/integer.test.hpp"
#include "engine/synth/real.test.hpp"

namespace kiv_zuverur::engine::synth::grid {

void PrintTo(const GridOp& g, std::ostream* out) {
  *out << "(1/√2^" << g.exponent << ")[";
  for (const Zr2& e : g.entries) *out << " " << integer::hex_of(e.a) << "+" << integer::hex_of(e.b) << "√2";
  *out << " ]";
}

namespace {

using testing::pow2;
using testing::R;
using testing::whole;

GridOp op(Zr2 m0, Zr2 m1, Zr2 m2, Zr2 m3, std::int32_t k) { return GridOp{{m0, m1, m2, m3}, k}; }


TEST(GridOpMake, StripsCommonFactorsOfSqrt2DownToTheLeastExponent) {
  struct Case {
    GridOp given;
    GridOp want;
  };
  const std::vector<Case> cases = {
      // Two steps: 2 = √2·√2.
      {op(R(2, 0), R(0, 0), R(0, 0), R(2, 0), 2), op(R(1, 0), R(0, 0), R(0, 0), R(1, 0), 0)},
      // One step stops at exponent 0 with √2 left on the diagonal.
      {op(R(2, 0), R(0, 0), R(0, 0), R(2, 0), 1), op(R(0, 1), R(0, 0), R(0, 0), R(0, 1), 0)},
      // Exponent 0 is never lowered, even when every entry is even.
      {op(R(2, 0), R(4, 0), R(0, 0), R(2, 0), 0), op(R(2, 0), R(4, 0), R(0, 0), R(2, 0), 0)},
      // Zero entries never stop the reduction.
      {op(R(0, 0), R(0, 0), R(0, 0), R(0, 0), 3), op(R(0, 0), R(0, 0), R(0, 0), R(0, 0), 0)},
      // One odd rational part stops it, whatever the √2 parts.
      {op(R(1, 0), R(-1, 0), R(1, 0), R(1, 0), 1), op(R(1, 0), R(-1, 0), R(1, 0), R(1, 0), 1)},
      {op(R(2, 3), R(0, 1), R(-4, 0), R(1, 2), 5), op(R(2, 3), R(0, 1), R(-4, 0), R(1, 2), 5)},
      // (a + b√2)/√2 = b + (a/2)√2 with a negative a.
      {op(R(-6, 1), R(0, -3), R(2, 0), R(4, 7), 2), op(R(1, -3), R(-3, 0), R(0, 1), R(7, 2), 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(GridOp::make(c.given.entries, c.given.exponent), c.want);
  // `of` goes through the same reduction.
  EXPECT_EQ(GridOp::of(2, 0, 0, 2, 2), GridOp::identity());
  EXPECT_EQ(GridOp::of(1, -1, 1, 1, 1), op(R(1, 0), R(-1, 0), R(1, 0), R(1, 0), 1));
}

TEST(GridOpConj, ConjugatesEveryEntryAndNegatesThemAllWhenTheExponentIsOdd) {
  const auto g = [](std::int32_t k) { return op(R(1, 2), R(-3, 0), R(0, -1), R(5, 4), k); };
  EXPECT_EQ(g(1).conj(), op(R(-1, 2), R(3, 0), R(0, -1), R(-5, 4), 1));
  EXPECT_EQ(g(3).conj(), op(R(-1, 2), R(3, 0), R(0, -1), R(-5, 4), 3));
  EXPECT_EQ(g(2).conj(), op(R(1, -2), R(-3, 0), R(0, 1), R(5, -4), 2));
  EXPECT_EQ(g(0).conj(), op(R(1, -2), R(-3, 0), R(0, 1), R(5, -4), 0));
  // Not reduced afterwards.
  EXPECT_EQ(op(R(2, 0), R(0, 0), R(0, 0), R(2, 0), 2).conj(), op(R(2, 0), R(0, 0), R(0, 0), R(2, 0), 2));
}

TEST(GridOpMul, MultipliesExactlyAndReduces) {
  // An unreduced operator times the identity comes back reduced.
  EXPECT_EQ(op(R(2, 0), R(0, 2), R(0, 0), R(2, 0), 2).mul(GridOp::identity()),
            op(R(1, 0), R(0, 1), R(0, 0), R(1, 0), 0));
  // The rotation by π/4 twice is the rotation by π/2: the exponents add and
  // the product's factor 2 is stripped.
  const GridOp rot = GridOp::of(1, -1, 1, 1, 1);
  EXPECT_EQ(rot.mul(rot), GridOp::of(0, -1, 1, 0, 0));
  // Entries a0·b0 + a1·b2 and so on, with √2 parts: [[1, √2], [0, 1]]·[[1, 0], [√2, 1]].
  EXPECT_EQ(GridOp::shear_b(Int(1)).mul(GridOp::shear_b_low(Int(1))), op(R(3, 0), R(0, 1), R(0, 1), R(1, 0), 0));
}

TEST(GridOpShears, BuildTheFourIntegerShearsWhoseInverseIsTheShearAtMinusN) {
  using Ctor = GridOp (*)(const Int&);
  struct Case {
    Ctor shear;
    GridOp at_minus_3;
  };
  const std::vector<Case> cases = {
      {GridOp::shear_a, op(R(1, 0), R(6, 0), R(0, 0), R(1, 0), 0)},
      {GridOp::shear_a_low, op(R(1, 0), R(0, 0), R(6, 0), R(1, 0), 0)},
      {GridOp::shear_b, op(R(1, 0), R(0, -3), R(0, 0), R(1, 0), 0)},
      {GridOp::shear_b_low, op(R(1, 0), R(0, 0), R(0, -3), R(1, 0), 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.shear(Int(-3)), c.at_minus_3);
    EXPECT_EQ(c.shear(Int(0)), GridOp::identity());
    const Int big = Int::pow2(100);
    EXPECT_EQ(c.shear(big).mul(c.shear(big.neg())), GridOp::identity());
  }
}

TEST(GridOpToFx, ScalesByOneOverSqrt2OneRoundedProductAtATime) {
  EXPECT_EQ(GridOp::identity().to_fx(), (FxMat{whole(1), Fx{}, Fx{}, whole(1)}));
  const Fx h = real::inv_sqrt2();
  EXPECT_EQ(GridOp::of(1, -1, 1, 1, 1).to_fx(), (FxMat{h, -h, h, h}));
  // √2·(1/√2) in fixed point falls just short of 1: the entry's own √2 is
  // rounded, then the product is.
  const FxMat m = op(R(0, 1), R(0, 0), R(0, 0), R(1, 0), 1).to_fx();
  EXPECT_EQ(m[0], real::sqrt2() * h);
  EXPECT_LT(m[0], whole(1));
  // Exponent 2: the factor is (1/√2)·(1/√2) rounded, not the exact 1/2.
  EXPECT_EQ(GridOp::of(1, 0, 0, 1, 2).to_fx()[0], h * h);
  EXPECT_LT(h * h, pow2(-1));
}

TEST(EllipseShape, ScalesTheMatrixToDeterminantOne) {
  struct Case {
    Ellipse e;
    Shape want;
  };
  const std::vector<Case> cases = {
      {Ellipse::centred({whole(4), Fx{}, whole(1)}), {2.0, 0.0, 0.5}},
      {Ellipse::centred({whole(2), whole(1), whole(1)}), {2.0, 1.0, 1.0}},
      {Ellipse::centred({whole(8), whole(-4), whole(4)}), {2.0, -1.0, 1.0}},
      // The centre is not read.
      {Ellipse{whole(7), whole(-9), pow2(-2), Fx{}, pow2(2)}, {0.25, 0.0, 4.0}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.e.shape(), c.want);
}

TEST(EllipseBbox, EnclosesTheEllipseWithAPadOf2ToTheMinus256) {
  const Fx pad = pow2(-256);
  const Ellipse disc = Ellipse::centred({whole(1), Fx{}, whole(1)});
  const Fx w = whole(1) + pad;
  EXPECT_EQ(disc.bbox(), (std::array<Fx, 4>{-w, w, -w, w}));
  EXPECT_EQ(w.v, Int::pow2(320) + Int::pow2(64));
  // diag(4, 1) at (3, −1): half-widths 1/2 across x and 1 across y.
  const Ellipse e{whole(3), whole(-1), whole(4), Fx{}, whole(1)};
  EXPECT_EQ(e.bbox(), (std::array<Fx, 4>{whole(3) - pow2(-1) - pad, whole(3) + pow2(-1) + pad,
                                         whole(-2) - pad, whole(0) + pad}));
  // [[2, 1], [1, 1]]: x reaches √(d/det) = 1, y reaches √(a/det) = √2.
  const Ellipse tilted = Ellipse::centred({whole(2), whole(1), whole(1)});
  const Fx wy = Fx{whole(2).v.shl(real::kFracBits).isqrt()} + pad;
  EXPECT_EQ(tilted.bbox(), (std::array<Fx, 4>{-(whole(1) + pad), whole(1) + pad, -wy, wy}));
}

TEST(EllipsePulledBack, MapsTheCentreByTheInverseAndTheMatrixByTheOperator) {
  // G = [[1, −2], [0, 1]] on the unit disc at (0, 1): G⁻¹ sends the centre to
  // (2, 1) and the matrix becomes GᵀG = [[1, −2], [−2, 5]].
  const Ellipse disc{Fx{}, whole(1), whole(1), Fx{}, whole(1)};
  const Ellipse got = disc.pulled_back(GridOp::shear_a(Int(1)).to_fx(), GridOp::shear_a(Int(-1)).to_fx());
  EXPECT_EQ(got, (Ellipse{whole(2), whole(1), whole(1), whole(-2), whole(5)}));
}

TEST(ConjugatedFx, RoundsEachProductOfTwoEntriesBeforeTheMatrixEntry) {
  // F = (1/√2)·I as fixed point, h = floor(2^320/√2): every entry of FᵀMF is
  // fl(fl(h·h)·m), which differs from fl(h·fl(h·m)) here.
  const Fx h = real::inv_sqrt2();
  const FxSym m{whole(3), whole(-5), whole(7)};
  const FxSym got = conjugated_fx(m, FxMat{h, Fx{}, Fx{}, h});
  EXPECT_EQ(got, (FxSym{(h * h) * m[0], (h * h) * m[1], (h * h) * m[2]}));
  EXPECT_NE(got[1], h * (h * m[1]));
  // The middle entry adds the two cross products before meeting b.
  const FxMat f{whole(1), whole(2), whole(3), whole(4)};
  EXPECT_EQ(conjugated_fx({whole(1), whole(1), whole(2)}, f),
            (FxSym{whole(1 + 2 * 3 + 2 * 9), whole(2 + (4 + 6) + 2 * 12), whole(4 + 2 * 8 + 2 * 16)}));
}

}  // namespace
}  // namespace kiv_zuverur::engine::synth::grid
