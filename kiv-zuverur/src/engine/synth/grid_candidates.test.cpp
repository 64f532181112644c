#include "engine/synth/grid_candidates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/synth/grid.test.hpp"
namespace kiv_zuverur::engine::synth::grid {
namespace {

using testing::whole;

using Ctor = GridOp (*)(const Int&);

// The number of operators listed before the shears.
constexpr std::size_t kFixed = 10;

struct Shear {
  Ctor shear;
  std::int64_t n;
};

// The shears offered after the fixed operators, as (constructor, n).
void expect_shears(const std::vector<GridPair>& got, const std::vector<Shear>& want) {
  ASSERT_EQ(got.size(), kFixed + want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const Int n(want[i].n);
    EXPECT_EQ(got[kFixed + i].first, want[i].shear(n)) << "shear " << i;
    EXPECT_EQ(got[kFixed + i].second, want[i].shear(n.neg())) << "shear " << i;
  }
}

TEST(GridCandidates, EveryPairIsAnOperatorAndItsExactInverse) {
  const std::vector<GridPair> list = candidates({2.0, 0.3, 0.545}, {1.5, -0.7, 1.0});
  ASSERT_GE(list.size(), kFixed);
  for (const auto& [a, a_inv] : list) {
    EXPECT_EQ(a.mul(a_inv), GridOp::identity());
    EXPECT_EQ(a_inv.mul(a), GridOp::identity());
    EXPECT_GE(a.exponent, 0);
    EXPECT_GE(a_inv.exponent, 0);
  }
  // The fixed operators lead, the rotation by π/4 first.
  EXPECT_EQ(list[0].first, GridOp::of(1, -1, 1, 1, 1));
  EXPECT_EQ(list[1].first, GridOp::of(1, 1, -1, 1, 1));
  // K = (1/√2)·[[−λ⁻¹, −1], [λ, 1]], then K⁻¹, K• and (K⁻¹)•.
  const GridOp k = GridOp::make({Zr2::of(1, -1), Zr2::of(-1, 0), Zr2::of(1, 1), Zr2::of(1, 0)}, 1);
  EXPECT_EQ(list[2].first, k);
  EXPECT_EQ(list[3].second, k);
  EXPECT_EQ(list[4].first, k.conj());
  EXPECT_EQ(list[5].second, k.conj());
  // Then the same four turned by the swap of the axes.
  const GridOp swap = GridOp::of(0, 1, 1, 0, 0);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(list[6 + i].first, swap.mul(list[2 + i].first).mul(swap));
}

TEST(GridCandidates, ShearsAroundTheRoundedAmountOfEachFamily) {
  const Ctor a = GridOp::shear_a;
  const Ctor a_low = GridOp::shear_a_low;
  const Ctor b = GridOp::shear_b;
  const Ctor b_low = GridOp::shear_b_low;
  struct Case {
    const char* what;
    Shape s1;
    Shape s2;
    std::vector<Shear> want;
  };
  // With s2 = (0, 0, 1) and s1 = (1, y, 0): v_a = y/2, v_a_low = 0,
  // v_b = y/−√2, v_b_low = −0.
  const std::vector<Case> cases = {
      {"upright: every amount is 0, so n = −1 and 1 four times",
       {2.0, 0.0, 0.5},
       {1.0, 0.0, 1.0},
       {{a, -1}, {a, 1}, {a_low, -1}, {a_low, 1}, {b, -1}, {b, 1}, {b_low, -1}, {b_low, 1}}},
      {"v_a = 2.5 rounds away from zero to 3",
       {1.0, 5.0, 0.0},
       {0.0, 0.0, 1.0},
       {{a, 2}, {a, 3}, {a, 4}, {a_low, -1}, {a_low, 1}, {b, -5}, {b, -4}, {b, -3}, {b_low, -1}, {b_low, 1}}},
      {"v_a = −2.5 rounds to −3",
       {1.0, -5.0, 0.0},
       {0.0, 0.0, 1.0},
       {{a, -4}, {a, -3}, {a, -2}, {a_low, -1}, {a_low, 1}, {b, 3}, {b, 4}, {b, 5}, {b_low, -1}, {b_low, 1}}},
      {"x1 = x2 = 0: the a and b amounts are 0/0",
       {0.0, 1.0, 2.0},
       {0.0, -1.0, 3.0},
       // v_a_low = −1/26 and v_b_low = 5/(13·−√2) both round to −0.
       {{a_low, -1}, {a_low, 1}, {b_low, -1}, {b_low, 1}}},
      {"beyond 1e30 a family offers nothing",
       {1.0, 4e30, 0.0},
       {0.0, 0.0, 1.0},
       {{a_low, -1}, {a_low, 1}, {b_low, -1}, {b_low, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_shears(candidates(c.s1, c.s2), c.want);
  }
}

TEST(GridCandidates, AnAmountBeyond2To54OffersTheSameShearThreeTimes) {
  // v_a = 2^55: r − 1, r and r + 1 are the same double.
  const std::vector<GridPair> list = candidates({1.0, std::ldexp(1.0, 56), 0.0}, {0.0, 0.0, 1.0});
  ASSERT_GE(list.size(), kFixed + 3);
  const GridOp want = GridOp::shear_a(Int::pow2(55));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(list[kFixed + i].first, want);
}

TEST(GridSkewAfter, MeasuresTheOffDiagonalOfBothShapesAfterTheOperator) {
  const Ellipse upright1 = Ellipse::centred({whole(4), Fx{}, whole(1)});
  const Ellipse upright2 = Ellipse::centred({whole(1), Fx{}, whole(9)});
  EXPECT_EQ(skew_after(upright1, upright2, GridOp::identity()), (std::pair<double, double>{0.0, 0.0}));

  // [[1, −2], [0, 1]] on two unit discs: GᵀG = [[1, −2], [−2, 5]] on both
  // sides (G has no √2 part), so each y is −2.
  const Ellipse disc = Ellipse::centred({whole(1), Fx{}, whole(1)});
  EXPECT_EQ(skew_after(disc, disc, GridOp::shear_a(Int(1))), (std::pair<double, double>{8.0, 4.0}));
  // The conjugate side sees G•: for [[1, 0], [2, 1]] on the first disc and a
  // stretched second one the two shares differ.
  const Ellipse wide = Ellipse::centred({whole(4), Fx{}, whole(1)});
  // First: [[5, 2], [2, 1]], det 1, y1 = 2. Second: G• = G, GᵀMG =
  // [[4 + 4, 2], [2, 1]], det 4, y2 = 1.
  EXPECT_EQ(skew_after(disc, wide, GridOp::shear_a_low(Int(-1))), (std::pair<double, double>{5.0, 4.0}));
  // The centre is not read.
  const Ellipse moved{whole(5), whole(-3), whole(1), Fx{}, whole(1)};
  EXPECT_EQ(skew_after(moved, wide, GridOp::shear_a_low(Int(-1))), (std::pair<double, double>{5.0, 4.0}));
  // With a √2 part the conjugate operator differs: y1 = √2 and y2 = −√2.
  const auto [skew, first] = skew_after(disc, disc, GridOp::shear_b(Int(1)));
  EXPECT_NEAR(skew, 4.0, 1e-12);
  EXPECT_NEAR(first, 2.0, 1e-12);
}

}  // namespace
}  // namespace kiv_zuverur::engine::synth::grid
