#include "engine/synth/grid_1d.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/synth/grid.test.hpp"
#include "engine/synth/real.test.hpp"
#include "engine/synth/ring.test.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::engine::synth::grid {
namespace {

using testing::R;
using testing::whole;

// Every a + b√2 with |b| ≤ reach whose value and conjugate fall inside the
// two intervals, tried one by one: what the rescaled walk must find.
std::vector<Zr2> direct_search(double x0, double x1, double y0, double y1, std::int64_t reach) {
  std::vector<Zr2> found;
  for (std::int64_t b = -reach; b <= reach; ++b) {
    const double shift = static_cast<double>(b) * std::sqrt(2.0);
    for (auto a = static_cast<std::int64_t>(std::floor(x0 - shift)) - 1; a <= std::ceil(x1 - shift) + 1; ++a) {
      const Fx value = R(a, b).to_fx();
      const Fx conj = R(a, -b).to_fx();
      if (Fx::from_f64(x0) <= value && value <= Fx::from_f64(x1) && Fx::from_f64(y0) <= conj &&
          conj <= Fx::from_f64(y1)) {
        found.push_back(R(a, b));
      }
    }
  }
  return found;
}

// The walk lists by the rescaled b, not by value; sets compare sorted.
std::vector<Zr2> by_value(std::vector<Zr2> xs) {
  std::sort(xs.begin(), xs.end(), [](const Zr2& p, const Zr2& q) { return p.to_fx() < q.to_fx(); });
  return xs;
}

TEST(Grid1d, ListsPointsInTheOrderOfTheRescaledWalk) {
  struct Case {
    Fx x0, x1, y0, y1;
    std::vector<Zr2> want;
  };
  const std::vector<Case> cases = {
      // Scale exponent −1; b = 1 lands exactly on both rescaled ends.
      {whole(0), whole(1), whole(0), whole(1), {R(0, 0), R(1, 0)}},
      // Point problems: the width is padded and scaled up.
      {whole(0), whole(0), whole(0), whole(0), {R(0, 0)}},
      {whole(1), whole(1), whole(1), whole(1), {R(1, 0)}},
      // λ and its conjugate −1/λ, but the rounded values of both.
      {R(1, 1).to_fx(), R(1, 1).to_fx(), R(1, -1).to_fx(), R(1, -1).to_fx(), {}},
      // Empty intervals.
      {whole(1), whole(0), whole(0), whole(1), {}},
      {whole(0), whole(1), whole(1), whole(0), {}},
  };
  for (const Case& c : cases) {
    const auto got = grid_1d(c.x0, c.x1, c.y0, c.y1, 4194304);
    ASSERT_TRUE(got.ok()) << got.error().message;
    EXPECT_EQ(*got, c.want);
  }
}

TEST(Grid1d, RefusesMoreValuesOfBThanTheLimitBeforeWalking) {
  const auto refused = grid_1d(whole(0), whole(1), whole(0), whole(1), 0);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "a one-dimensional grid problem with 2 candidates, more than 0");
  // An empty interval is empty whatever the limit.
  const auto empty = grid_1d(whole(1), whole(0), whole(0), whole(1), 0);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
  // A span of 2^63 or more saturates the count.
  const Fx huge{Int::pow2(400)};
  const auto wide = grid_1d(-huge, huge, -huge, huge, 4194304);
  ASSERT_FALSE(wide.ok());
  EXPECT_EQ(wide.error().message,
            "a one-dimensional grid problem with 18446744073709551615 candidates, more than 4194304");
}

TEST(Grid1d, FindsWhatADirectSearchFindsForWideNarrowAndTurnedIntervals) {
  splitmix::SplitMix64 rng(0x6e1d);
  // Widths from 1e-3 to 30 on the first axis and from 1e-2 to 40 on the
  // second, so that the scale exponent takes both signs and both parities.
  const std::vector<std::pair<double, double>> widths = {{1e-3, 40}, {0.3, 5}, {0.9, 0.9}, {2.5, 0.5},
                                                         {30, 0.01}, {7, 7},  {0.05, 12}};
  for (const auto& [wx, wy] : widths) {
    for (int trial = 0; trial < 3; ++trial) {
      const double x0 = rng.next_double() * 20 - 10;
      const double y0 = rng.next_double() * 20 - 10;
      const auto got = grid_1d(Fx::from_f64(x0), Fx::from_f64(x0 + wx), Fx::from_f64(y0), Fx::from_f64(y0 + wy),
                               4194304);
      ASSERT_TRUE(got.ok()) << got.error().message;
      EXPECT_EQ(by_value(*got), by_value(direct_search(x0, x0 + wx, y0, y0 + wy, 40))) << x0 << " " << wx << " " << y0 << " " << wy;
    }
  }
}

TEST(Walk1d, NamesTheBOfEveryListedPointAndFindsItAgainInsideANarrowerStretch) {
  splitmix::SplitMix64 rng(0x3a1f);
  std::size_t seen = 0;
  for (const auto& [wx, wy] : std::vector<std::pair<double, double>>{{0.6, 30}, {12, 2.5}, {5, 5}}) {
    const double x0 = rng.next_double() * 20 - 10;
    const double y0 = rng.next_double() * 20 - 10;
    const Fx fx0 = Fx::from_f64(x0), fx1 = Fx::from_f64(x0 + wx), fy0 = Fx::from_f64(y0), fy1 = Fx::from_f64(y0 + wy);
    const Walk1d walk = Walk1d::of(fx0, fx1, fy0, fy1);
    const auto listed = grid_1d(fx0, fx1, fy0, fy1, 4194304);
    ASSERT_TRUE(listed.ok());
    seen += listed->size();
    for (const Zr2& x : *listed) {
      const auto b = walk.listed_b(x);
      ASSERT_TRUE(b.has_value());
      EXPECT_EQ(walk.at(*b), x);
      // A stretch around x alone still reaches its b.
      const Fx pad = Fx::from_f64(1e-9);
      const auto [from, steps] = walk.sub_range(x.to_fx() - pad, x.to_fx() + pad, x.conj().to_fx() - pad,
                                                x.conj().to_fx() + pad);
      ASSERT_GE(steps, 1u);
      EXPECT_LE(from, *b);
      EXPECT_LT(*b - from, Int(static_cast<std::int64_t>(steps)));
    }
    // A point the walk does not list has no b, even one inside the first
    // interval.
    for (const Zr2& x : direct_search(x0 - 3, x0 + wx + 3, y0 - 3, y0 + wy + 3, 40)) {
      const bool inside = fx0 <= x.to_fx() && x.to_fx() <= fx1 && fy0 <= x.conj().to_fx() && x.conj().to_fx() <= fy1;
      EXPECT_EQ(walk.listed_b(x).has_value(), inside);
    }
  }
  EXPECT_GT(seen, 0u);
}

}  // namespace
}  // namespace kiv_zuverur::engine::synth::grid
