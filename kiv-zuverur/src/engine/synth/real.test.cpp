#include "engine/synth/real.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/synth/integer.test.hpp"
#include "engine/synth/real.test.hpp"

namespace kiv_zuverur::engine::synth::real {

namespace {

using integer::testing::hex;

const Int kOne = Int::pow2(kFracBits);

// floor(10^digits · x) for a decimal expansion "d.ddd…".
Int scaled_digits(const std::string& expansion) {
  Int out;
  for (char c : expansion) {
    if (c != '.') out = out * Int(10) + Int(c - '0');
  }
  return out;
}

// v = floor(x · 2^320) for the x whose first decimals are `expansion`
// (truncated, so D ≤ x · 10^k < D + 1): then v · 10^k ≤ D · 2^320 and
// (v + 1) · 10^k ≥ (D + 1) · 2^320 hold, unless x · 2^320 lies within
// 2^320 / 10^k of a whole number, which for these constants it does not.
void expect_floor_of(const Fx& value, const std::string& expansion) {
  const std::size_t decimals = expansion.size() - expansion.find('.') - 1;
  Int ten_k(1);
  for (std::size_t i = 0; i < decimals; ++i) ten_k = ten_k * Int(10);
  const Int d = scaled_digits(expansion);
  EXPECT_LE(value.v * ten_k, d * kOne);
  EXPECT_GE((value.v + Int(1)) * ten_k, (d + Int(1)) * kOne);
}

// Published decimal expansions, 110 decimals each.
const std::string kPiDigits =
    "3.14159265358979323846264338327950288419716939937510582097494459230781640628620899862803482534211706798214808651";
const std::string kSqrt2Digits =
    "1.41421356237309504880168872420969807856967187537694807317667973799073247846210703885038753432764157273501384623";

TEST(FxConstants, PiIsTheFloorOfPiAtScale) {
  EXPECT_EQ(pi().v, hex("0x3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c89452821e638d01377"));
  expect_floor_of(pi(), kPiDigits);
  EXPECT_EQ(&pi(), &pi());
}

TEST(FxConstants, SquareRootsOfTwoAndAHalf) {
  const Int& s = sqrt2().v;
  EXPECT_LE(s * s, Int::pow2(641));
  EXPECT_GT((s + Int(1)) * (s + Int(1)), Int::pow2(641));
  expect_floor_of(sqrt2(), kSqrt2Digits);
  // floor(2^320 / √2) = floor(floor(√2 · 2^320) / 2).
  EXPECT_EQ(inv_sqrt2().v, s.shr_floor(1));
}

TEST(FxConstants, ArctanSeriesAtItsOwnScale) {
  // arctan(1/2) + arctan(1/3) = π/4, each floored term by term: the sum
  // stays within a few units of 2^352 · π/4, well inside the guard bits.
  const Int sum = arctan_inv(2) + arctan_inv(3);
  const Int quarter = pi().v.shl(32 - 2);
  EXPECT_LT((sum - quarter).abs(), Int::pow2(34));
}

TEST(FxConversion, FromF64IsExactDownToTheScaleAndTruncatesBelow) {
  struct Row {
    double x;
    const char* v;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Values by Python's integers from the doubles' bit patterns.
  const Row rows[] = {
      {1.0, "0x100000000000000000000000000000000000000000000000000000000000000000000000000000000"},
      {-0.5, "-0x80000000000000000000000000000000000000000000000000000000000000000000000000000000"},
      {0.1, "0x1999999999999a000000000000000000000000000000000000000000000000000000000000000000"},
      {1e-95, "0x15"},
      {-1e-95, "-0x15"},
      {0x1.001p-318, "0x4"},
      {-0x1.001p-318, "-0x4"},  // toward zero, not down
      {0x1p-320, "0x1"},
      {0x1p-321, "0x0"},
      {0x1p-1074, "0x0"},
      {0x1p-1022, "0x0"},
      {0.0, "0x0"},
      {-0.0, "0x0"},
      {inf, "0x0"},
      {-inf, "0x0"},
      {nan, "0x0"},
  };
  for (const Row& row : rows) {
    const Fx x = Fx::from_f64(row.x);
    EXPECT_EQ(x.v, hex(row.v)) << row.x;
    EXPECT_FALSE(x.v.negative() && x.v.is_zero());
  }
  EXPECT_EQ(Fx::from_f64(std::numeric_limits<double>::max()).v,
            hex("0xfffffffffffff8" + std::string(242 + 80, '0')));
}

TEST(FxConversion, CeilIsTheSmallestWholeNumberNotBelow) {
  const Int cases[][2] = {
      {kOne, Int(1)},
      {kOne + Int(1), Int(2)},
      {(kOne + Int(1)).neg(), Int(-1)},
      {Int(), Int()},
      {kOne.neg(), Int(-1)},
      {Int(1), Int(1)},
      {Int(-1), Int()},
      {kOne.shl(100) - Int(1), Int::pow2(100)},
  };
  for (const auto& [x, whole] : cases) EXPECT_EQ(Fx{x}.ceil(), whole) << integer::hex_of(x);
}

TEST(FxArithmetic, ProductsAndQuotientsRoundDown) {
  const Fx unit{Int(1)};
  const Fx half{Int::pow2(kFracBits - 1)};
  EXPECT_EQ(unit * half, Fx{});
  EXPECT_EQ(-unit * half, Fx{Int(-1)});
  const Fx third = Fx::whole(Int(1)) / Fx::whole(Int(3));
  EXPECT_EQ(Fx::whole(Int(-1)) / Fx::whole(Int(3)), Fx{-third.v - Int(1)});
  EXPECT_EQ(Fx::whole(Int(-1)) / Fx::whole(Int(-3)), third);
  // 3 · floor(2^320 / 3) = 2^320 − 1: one unit short of one, exactly.
  EXPECT_EQ(third * Int(3), Fx{kOne - Int(1)});
  EXPECT_EQ(Fx::whole(Int(6)) * Fx::from_f64(0.5), Fx::whole(Int(3)));
  EXPECT_DEATH((void)(unit / Fx{}), "^division by zero");
}

struct SinCosRow {
  double theta;
  const char* sin;
  const char* cos;
};

// Frozen from a separate implementation of the same reduction and series in
// Python's integers; the comment of each line in that computation gave
// k = 0, 0, 0, 1, 1, −1, 2, 3, −3, 64, 0, 78595 and 1 in this order.
const SinCosRow kSinCosRows[] = {
    {0.1, "0x198eaecb8bcb2c38d0f5d08a2bb917b59a550ea3f53eade35d727dd324c52ec41461bfc1d65925d7", "0xfeb897cd40be04090a99823b31cca6fa94c1676f3edee99f3433a139c46503f7bd9feb651e65faca"},
    {0.7853981633974483, "0xb504f333f9de62f4ff71a97a87e9fa74f9379e3a39d783d8c5806feb2e58dd795062951d9aaac705", "0xb504f333f9de6613b38969ec62a811c3e912aedd6cc8f3236c1c65b63aa2e89d0940c67fbd185382"},
    {-0.7853981633974483, "-0xb504f333f9de62f4ff71a97a87e9fa74f9379e3a39d783d8c5806feb2e58dd795062951d9aaac6e5", "0xb504f333f9de6613b38969ec62a811c3e912aedd6cc8f3236c1c65b63aa2e89d0940c67fbd185382"},
    {1.0, "0xd76aa47848677020c6e9e909c50f3c3289e511132f518b4defb6ca5fd6c649bdfb0bd9ff1edcd468", "0x8a51407da8345c91c2466d976871bd29a2373a894f96c3b7f2300240b760e6fa96a94430a52d0e8c"},
    {2.0, "0xe8c7b7568da22efd5c240c4004e4ddca8aa4ff179b037abce3f11445bc03f52ff0bca09cfa0af491", "-0x6a88995d4dc81290ccbe2b2edcac35da0d1183437ae9c692f80a0e5be07204ce55d33e5091ee9976"},
    {-2.0, "-0xe8c7b7568da22efd5c240c4004e4ddca8aa4ff179b037abce3f11445bc03f52ff0bca09cfa0af491", "-0x6a88995d4dc81290ccbe2b2edcac35da0d1183437ae9c692f80a0e5be07204ce55d33e5091ee995a"},
    {3.5, "-0x59ccedfae9887cd702ac2267c640e19a56693aa2366941c07e03ae1d951f89d1924ceadc874b322e", "-0xefbba01e08d2f7bdac8bef5a41edab9fb7dc2998288379e34fd85b4cf2f632e3d0e6ecdd435780fd"},
    {5.0, "-0xf57c0faf04c999135789f2ab1de2fd1c1682f46388f9dc5e0cc4ce3df4ae9d23d00f09f9935939a8", "0x489e15c1ad2b654f99f75a35ee5fa3ce61cde4621f3202479f8f3e1393f3d10f36aea74b31bbb57e"},
    {-5.0, "0xf57c0faf04c999135789f2ab1de2fd1c1682f46388f9dc5e0cc4ce3df4ae9d23d00f09f9935939a8", "0x489e15c1ad2b654f99f75a35ee5fa3ce61cde4621f3202479f8f3e1393f3d10f36aea74b31bbb564"},
    {100.0, "-0x81a12dbc626dc03847b0aae841f590e357892550cea1574204d9f430294df7995fb634751fbcb6af", "0xdcc0edfb32fefb1fa19b9b30bd020aec4fabf5d192fbcc787c666be682857a6367b7bc3d39f22154"},
    {1e-30, "0x14484bfeebc29ffffffffffffffffffffffffffffffffffffffa9164", "0xffffffffffffffffffffffffffffffffffffffffffffffffff324fdaaa9acec4a375cd248e000001"},
    {123456.789, "-0xffa873055a9fc4e570e0ed827b289898aab3276a7fb4cba842800d8c5c9e1d9f1bc77cabc7b37b7e", "0xd3a693e20d914f3fc9821ef1dcf9715758981b424d47e2e002c0a9085123717d0b1cb78fba3f64a"},
    {1.5707963267948966, "0xfffffffffffffffffffffffffff64418bd3ad15c062b16317b19d57a85b1994625ad1b95b321b9ce", "0x469898cc51701b839a252049c11067ea04ddaff9c03d05618aa4977a74c12219a8a"},
};

TEST(FxSinCos, MatchesTheFrozenBitsInEveryQuadrant) {
  for (const SinCosRow& row : kSinCosRows) {
    const auto [s, c] = sin_cos(Fx::from_f64(row.theta));
    EXPECT_EQ(s.v, hex(row.sin)) << row.theta;
    EXPECT_EQ(c.v, hex(row.cos)) << row.theta;
    // sin² + cos² = 1 to within 2^−300.
    const Int norm = (s * s + c * c).v;
    EXPECT_LT((norm - kOne).abs(), Int::pow2(20)) << row.theta;
  }
}

TEST(FxSinCos, ZeroAndTheQuarterTurnsAgreeWithKnownValues) {
  EXPECT_EQ(sin_cos(Fx{}), std::make_pair(Fx{}, Fx::whole(Int(1))));
  // sin(π/4) and cos(π/4) from the nearest double to π/4: both within
  // 2^−53 of 1/√2.
  const auto [s, c] = sin_cos(Fx::from_f64(0.7853981633974483));
  EXPECT_LT((s - inv_sqrt2()).v.abs(), Int::pow2(kFracBits - 53));
  EXPECT_LT((c - inv_sqrt2()).v.abs(), Int::pow2(kFracBits - 53));
  // θ = π/2 exactly at scale: k = 1 and a zero reduced angle give (1, 0).
  const Fx half_pi{pi().v.shr_floor(1)};
  EXPECT_EQ(sin_cos(half_pi), std::make_pair(Fx::whole(Int(1)), Fx{}));
  EXPECT_EQ(sin_cos(-half_pi), std::make_pair(Fx::whole(Int(-1)), Fx{}));
  EXPECT_EQ(sin_cos(half_pi * Int(2)), std::make_pair(Fx{}, Fx::whole(Int(-1))));
}

}  // namespace
}  // namespace kiv_zuverur::engine::synth::real
