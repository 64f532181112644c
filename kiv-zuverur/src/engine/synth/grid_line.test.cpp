#include "engine/synth/grid_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/synth/grid.test.hpp"
#include "engine/synth/real.test.hpp"

namespace kiv_zuverur::engine::synth::grid {
namespace {

using real::Fx;
using testing::pow2;
using testing::whole;

double as_f64(const Fx& x) { return x.v.to_f64() * std::ldexp(1.0, -320); }
FxVec vec(double x, double y) { return {Fx::from_f64(x), Fx::from_f64(y)}; }

TEST(DiskStretch, HoldsTheChordOfTheLineAndLittleMore) {
  struct Case {
    double px, py, qx, qy, r2;
  };
  const std::vector<Case> cases = {
      {0.5, -0.25, 1, 0, 1},        // through the disk, along x
      {3, 4, -0.6, 0.8, 30},        // a slanted line off the centre
      {1e6, 2e6, 3e-4, -7e-4, 6e12},  // large and small at once, as at high exponents
  };
  for (const Case& c : cases) {
    const auto s = disk_stretch(vec(c.px, c.py), vec(c.qx, c.qy), Fx::from_f64(c.r2));
    ASSERT_TRUE(s.has_value());
    const long double a = static_cast<long double>(c.qx) * c.qx + static_cast<long double>(c.qy) * c.qy;
    const long double b = static_cast<long double>(c.px) * c.qx + static_cast<long double>(c.py) * c.qy;
    const long double cc = static_cast<long double>(c.px) * c.px + static_cast<long double>(c.py) * c.py - c.r2;
    const long double root = std::sqrt(b * b - a * cc);
    const double lo = static_cast<double>((-b - root) / a), hi = static_cast<double>((-b + root) / a);
    const double slack = 1e-9 * (std::fabs(lo) + std::fabs(hi));
    EXPECT_LE(as_f64(s->lo), lo + slack);
    EXPECT_GE(as_f64(s->hi), hi - slack);
    EXPECT_GE(as_f64(s->lo), lo - slack);
    EXPECT_LE(as_f64(s->hi), hi + slack);
  }
}

TEST(DiskStretch, KeepsTheTouchingPointOfATangentLineAndDropsALineOutside) {
  // The line x = 2^25 touches the disk of radius 2^25 at t = 0 only: the
  // stretch holds 0 and is still far narrower than any lattice step.
  const FxVec q = {Fx{}, whole(1)};
  const auto touch = disk_stretch({whole(1 << 25), Fx{}}, q, whole(1LL << 50));
  ASSERT_TRUE(touch.has_value());
  EXPECT_LE(touch->lo, Fx{});
  EXPECT_GE(touch->hi, Fx{});
  EXPECT_LT(touch->hi - touch->lo, pow2(-60));
  EXPECT_FALSE(disk_stretch({whole(1 << 25) + pow2(-40), Fx{}}, q, whole(1LL << 50)).has_value());
}

TEST(HalfPlaneEnd, BoundsTFromTheSideTheDirectionPoints) {
  // n·(p + t·q) ≥ 1 with n = (1, 0), p = 0: t ≥ 1/2 for q = (2, 0), t ≤ −1/2
  // for q = (−2, 0); a direction across n bounds nothing.
  const FxVec n = {whole(1), Fx{}};
  const auto lower = half_plane_end(n, {Fx{}, Fx{}}, {whole(2), whole(5)}, whole(1));
  ASSERT_TRUE(lower.has_value());
  EXPECT_TRUE(lower->lower);
  EXPECT_LE(lower->t, Fx::from_f64(0.5));
  EXPECT_GT(lower->t, Fx::from_f64(0.5) - pow2(-100));
  const auto upper = half_plane_end(n, {Fx{}, Fx{}}, {whole(-2), Fx{}}, whole(1));
  ASSERT_TRUE(upper.has_value());
  EXPECT_FALSE(upper->lower);
  EXPECT_GE(upper->t, Fx::from_f64(-0.5));
  EXPECT_LT(upper->t, Fx::from_f64(-0.5) + pow2(-100));
  EXPECT_FALSE(half_plane_end(n, {Fx{}, Fx{}}, {Fx{}, whole(1)}, whole(1)).has_value());
}

}  // namespace
}  // namespace kiv_zuverur::engine::synth::grid
