#include "engine/synth/grid_reduce.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/synth/grid.test.hpp"
#include "engine/synth/grid_candidates.hpp"
#include "engine/synth/grid_reduce.test.hpp"

namespace kiv_zuverur::engine::synth::grid {
namespace {

using testing::pow2;
using testing::R;
using testing::through;
using testing::whole;

// K = (1/√2)·[[−λ⁻¹, −1], [λ, 1]] and its inverse.
const GridOp kK = GridOp::make({R(1, -1), R(-1, 0), R(1, 1), R(1, 0)}, 1);
const GridOp kKInv = GridOp::make({R(1, 0), R(1, 0), R(-1, -1), R(1, -1)}, 1);

TEST(GridReduce, LeavesAPairThatIsAlreadyNearlyUprightAlone) {
  struct Case {
    const char* what;
    FxSym m1;
    FxSym m2;
  };
  const std::vector<Case> cases = {
      {"two discs", {whole(1), Fx{}, whole(1)}, {whole(3), Fx{}, whole(3)}},
      {"upright but stretched", {whole(1 << 20), Fx{}, whole(1)}, {whole(1), Fx{}, whole(1 << 20)}},
      // y² = 1/7 and 1/3: together still below 1.
      {"slightly skewed", {whole(4), whole(1), whole(2)}, {whole(2), whole(-1), whole(2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [g, h] = reduce(Ellipse::centred(c.m1), Ellipse::centred(c.m2));
    EXPECT_EQ(g, GridOp::identity());
    EXPECT_EQ(h, GridOp::identity());
  }
}

// The expected operators come from a separate model of the reduction written
// in Python (its own integers and floats, and its own logarithm).
TEST(GridReduce, FindsTheOperatorsOfAnIndependentModel) {
  struct Case {
    const char* what;
    testing::EllipsePair pair;
    GridOp g;
    GridOp h;
  };
  const GridOp w1 = GridOp::shear_b(Int(3)).mul(kK).mul(GridOp::shear_a(Int(-2))).mul(GridOp::of(1, -1, 1, 1, 1));
  const GridOp stretch{{R(1, 1), R(0, 0), R(0, 0), R(-1, 1)}, 0};
  const GridOp w2 = stretch.mul(GridOp::shear_b_low(Int(-2))).mul(kKInv);
  const std::vector<Case> cases = {
      {"one step",
       {Ellipse::centred({whole(1), whole(20), whole(401)}), Ellipse::centred({whole(1), Fx{}, whole(1)})},
       GridOp{{R(7, 5), R(-10, -7), R(0, 0), R(1, 0)}, 0},
       GridOp{{R(-7, 5), R(0, 1), R(0, 0), R(1, 0)}, 0}},
      {"stretched both ways",
       {Ellipse::centred({pow2(-20), whole(3), Fx{Int(10).shl(340)}}),
        Ellipse::centred({whole(5), whole(-7), whole(10)})},
       GridOp{{R(3363, 2378), R(-1583106, -1119426), R(0, 0), R(1, 0)}, 0},
       GridOp{{R(3363, -2378), R(-4578, 3570), R(0, 0), R(1, 0)}, 0}},
      {"both leaning",
       {Ellipse::centred({whole(2), whole(7), whole(25)}), Ellipse::centred({whole(13), whole(-5), whole(2)})},
       GridOp{{R(1, 1), R(7, 4), R(-1, 0), R(1, -3)}, 1},
       GridOp{{R(-7, 4), R(-1, -3), R(-1, 1), R(1, 0)}, 1}},
      {"thin, through shear_b(3)·K·shear_a(−2)·R",
       through(w1, pow2(-20), pow2(20), pow2(6), pow2(3)),
       GridOp{{R(-1393, -985), R(-2758003, -1950202), R(2209, 1562), R(4373603, 3092603)}, 1},
       GridOp{{R(-1069, 2976), R(-239, 1569), R(-3, 1), R(-1, 0)}, 1}},
      {"through λ-stretch·shear_b_low(−2)·K⁻¹",
       through(w2, pow2(30), pow2(-2), pow2(-9), pow2(12)),
       GridOp{{R(1137, -968), R(-1, 1), R(-659, 630), R(1, -1)}, 1},
       GridOp{{R(-239, -169), R(-239, -169), R(-133837, -94638), R(-133839, -94640)}, 1}},
      // The third step would lower the skew of 1.26 by less than 1 %: the
      // pair of the second is kept.
      {"stops at a rejected step",
       {Ellipse::centred({whole(5), whole(5), whole(51)}), Ellipse::centred({whole(45), whole(-36), whole(38)})},
       GridOp{{R(1, -1), R(5, 3), R(1, -1), R(-1, -1)}, 1},
       GridOp{{R(-1, 0), R(-1, -2), R(3, -2), R(-3, 2)}, 1}},
      {"stops at a rejected second step",
       {Ellipse::centred({whole(52), whole(-10), whole(33)}), Ellipse::centred({whole(3), whole(9), whole(45)})},
       GridOp{{R(-1, 1), R(-2, 1), R(0, 0), R(1, 0)}, 0},
       GridOp{{R(1, 1), R(0, 1), R(0, 0), R(1, 0)}, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [g, h] = reduce(c.pair.e1, c.pair.e2);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(h, c.h);
  }
}

TEST(GridReduce, UndoesAGridOperatorWithAnExactInverse) {
  const std::vector<testing::EllipsePair> pairs = testing::pinned_pairs();
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& [e1, e2] = pairs[i];
    const auto [g, h] = reduce(e1, e2);
    EXPECT_EQ(g.mul(h), GridOp::identity());
    EXPECT_EQ(h.mul(g), GridOp::identity());
    EXPECT_GE(g.exponent, 0);
    EXPECT_GE(h.exponent, 0);
    const double before = skew_after(e1, e2, GridOp::identity()).first;
    const double after = skew_after(e1, e2, g).first;
    // Every pair was skewed by a grid operator, so it can be set upright.
    EXPECT_GE(before, 1.0);
    EXPECT_LT(after, 1.0);
  }
}

TEST(GridReduce, GivesTheSameBitsOnEveryRunAndInEveryBuild) {
  const std::vector<testing::EllipsePair> pairs = testing::pinned_pairs();
  const std::string first = testing::reduction_digest(pairs);
  EXPECT_EQ(testing::reduction_digest(pairs), first);
  EXPECT_EQ(first, testing::kPinnedDigest);
}

}  // namespace
}  // namespace kiv_zuverur::engine::synth::grid
