// The bit vectors of the reproducible maths. This file is also compiled, with
// repro.cpp, into a separate test built with -O3 -march=native: the same bits
// must come out there, which they would not if a platform routine or a fused
// multiply-add slipped into the routines.
#include "repro.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "splitmix.hpp"

namespace kiv_zuverur::repro {
namespace {

double d(std::uint64_t bits) { return std::bit_cast<double>(bits); }
std::uint64_t b(double x) { return std::bit_cast<std::uint64_t>(x); }

std::string hex(std::uint64_t bits) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%016llX", static_cast<unsigned long long>(bits));
  return buf;
}

#define EXPECT_BITS(actual, expected) EXPECT_EQ(hex(b(actual)), hex(expected))

constexpr std::uint64_t kNaN = 0x7FF8000000000000ull;
constexpr std::uint64_t kInf = 0x7FF0000000000000ull;
constexpr std::uint64_t kNegInf = 0xFFF0000000000000ull;
constexpr std::uint64_t kOne = 0x3FF0000000000000ull;
constexpr std::uint64_t kNegZero = 0x8000000000000000ull;
constexpr std::uint64_t kPi = 0x400921FB54442D18ull;
constexpr std::uint64_t kNegPi = 0xC00921FB54442D18ull;
constexpr std::uint64_t kPiOver2 = 0x3FF921FB54442D18ull;

struct Unary {
  std::uint64_t x;
  std::uint64_t result;
};

TEST(Repro, ExpBits) {
  const Unary cases[] = {
      {b(1.0), 0x4005BF0A8B14576Aull},  // one unit above the correctly rounded e
      {b(-10.0), 0x3F07CD79B5647C9Aull},
      // Just above 0.5·ln 2: the full-width test reduces with k = 1 (a high-word
      // test would keep k = 0 and give ...4C53).
      {0x3FD62E42FEFA68ACull, 0x3FF6A09E667F4C52ull},
      {0x40862E42FEFA39EFull, 0x7FEFFFFFFFFFFF2Aull},  // 709.782712893384: finite
      {0x40862E42FEFA39F0ull, kInf},                   // the next double above
      {0xC0874910D52D3051ull, 0x0000000000000001ull},  // -745.1332191019411: smallest subnormal
      {0xC0874910D52D3052ull, 0},                      // the next double below
      {kNegInf, 0},
      {kInf, kInf},
      // NaNs keep their bits, signalling and negative ones included.
      {0x7FF8000000000000ull, 0x7FF8000000000000ull},
      {0x7FF0000000000001ull, 0x7FF0000000000001ull},
      {0xFFF8000000000123ull, 0xFFF8000000000123ull},
      {0x7FF80000DEADBEEFull, 0x7FF80000DEADBEEFull},
      // |x| < 2^-28 is exactly x + 1.
      {0x3E2FFFFFFFFFFFFFull, 0x3FF0000001000000ull},
      {0xBE2FFFFFFFFFFFFFull, 0x3FEFFFFFFE000000ull},
      {0x3E20000000000000ull, 0x3FF0000000800000ull},
      {0x0000000000000001ull, kOne},
      {kNegZero, kOne},
      {0, kOne},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("exp(" + hex(c.x) + ")");
    EXPECT_BITS(exp(d(c.x)), c.result);
  }
}

TEST(Repro, LnBits) {
  const Unary cases[] = {
      {0, kNegInf},
      {kNegZero, kNegInf},
      {b(-1.0), kNaN},
      {kNegInf, kNaN},
      {0xFFF8000000000000ull, kNaN},  // a NaN with the sign bit set
      {kInf, kInf},
      {0x7FF800000000BEEFull, 0x7FF800000000BEEFull},  // a positive NaN returns itself
      {kOne, 0},
      {0x4005BF0A8B145769ull, kOne},  // e
      {b(2.0), 0x3FE62E42FEFA39EFull},
      {0x0000000000000001ull, 0xC0874385446D71C3ull},  // smallest subnormal: scaled by 2^54
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("ln(" + hex(c.x) + ")");
    EXPECT_BITS(ln(d(c.x)), c.result);
  }
}

struct Binary {
  std::uint64_t first;
  std::uint64_t second;
  std::uint64_t result;
};

TEST(Repro, PowfBits) {
  const Binary cases[] = {
      {b(-8.0), b(1.0 / 3.0), kNaN},  // y not whole: a negative base has no power
      {b(-2.0), b(3.0), b(-8.0)},     // whole y: repeated squaring
      {b(2.0), b(-2.0), b(0.25)},
      {b(2.0), b(1025.0), kInf},  // |y| > 1024 goes through ln and exp, and overflows
      {kNaN, 0, kOne},            // x^0 is 1 for every x
      {kNaN, kNegZero, kOne},
      {0, b(-1.0), kInf},
      {0, b(1025.0), 0},
      {kNegZero, b(1025.0), 0},
      {0, b(0.5), 0},
      {0, kNaN, kInf},
      {b(-1.0), kInf, kNaN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("powf(" + hex(c.first) + ", " + hex(c.second) + ")");
    EXPECT_BITS(powf(d(c.first), d(c.second)), c.result);
  }
  // Off the whole-number path the result is exp(y × ln(x)) exactly.
  EXPECT_BITS(powf(2.0, 0.5), b(exp(0.5 * ln(2.0))));
  EXPECT_BITS(powf(10.0, 2.5), b(exp(2.5 * ln(10.0))));
}

struct Pair {
  std::uint64_t x;
  std::uint64_t sine;
  std::uint64_t cosine;
};

TEST(Repro, SinCosBits) {
  const Pair cases[] = {
      {0x4130000000000000ull, 0x3FD526CCB2FC8656ull, 0x3FEE33ADA92FE2AEull},  // 2^20 is computed
      {0xC130000000000000ull, 0xBFD526CCB2FC8656ull, 0x3FEE33ADA92FE2AEull},
      {0x4130000000000001ull, kNaN, kNaN},  // the next double above 2^20
      {0xC130000000000001ull, kNaN, kNaN},
      {b(2000000.0), kNaN, kNaN},
      {kInf, kNaN, kNaN},
      {kNegInf, kNaN, kNaN},
      {kNaN, kNaN, kNaN},
      {0xFFF0000000000001ull, kNaN, kNaN},
      {kNegZero, kNegZero, kOne},
      {b(1e-9), b(1e-9), kOne},
      {kPi, 0x3CA1A62633145C07ull, b(-1.0)},
      {0x3FE921FB54442D18ull, 0x3FE6A09E667F3BCCull, 0x3FE6A09E667F3BCDull},  // π/4 rounded
      // Arguments where the one-step correction of the quadrant fires.
      {0x4002D97C7F3321D2ull, 0x3FE6A09E667F3BCDull, 0xBFE6A09E667F3BCCull},  // 3π/4 rounded
      {0x4032106CA4910069ull, 0xBFE6A09E667F3BD7ull, 0x3FE6A09E667F3BC2ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("sin_cos(" + hex(c.x) + ")");
    const auto [s, co] = trig::sin_cos(d(c.x));
    EXPECT_BITS(s, c.sine);
    EXPECT_BITS(co, c.cosine);
  }
}

TEST(Repro, AtanBits) {
  const Unary cases[] = {
      {kOne, 0x3FE921FB54442D18ull},
      {kInf, kPiOver2},
      {kNegInf, 0xBFF921FB54442D18ull},
      {kNegZero, kNegZero},
      {kNaN, kNaN},
      {0xFFF80000000000ABull, 0xFFF80000000000ABull},
      {0x7FF0000000000001ull, 0x7FF0000000000001ull},  // even a signalling NaN is untouched
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("atan(" + hex(c.x) + ")");
    EXPECT_BITS(atan(d(c.x)), c.result);
  }
}

TEST(Repro, Atan2Bits) {
  const Binary cases[] = {
      {0, kNegZero, kPi},
      {kNegZero, kNegZero, kNegPi},
      {kNegZero, 0, kNegZero},
      {b(1.0), 0, kPiOver2},
      {b(-1.0), kNegZero, 0xBFF921FB54442D18ull},
      {kInf, kNegInf, 0x4002D97C7F3321D2ull},  // 3π/4
      {kInf, kInf, 0x3FE921FB54442D18ull},
      {kNegInf, kNegInf, 0xC002D97C7F3321D2ull},
      {b(1.0), kInf, 0},
      {b(-1.0), kInf, kNegZero},
      {b(1.0), kNegInf, kPi},
      {b(-1.0), kNegInf, kNegPi},
      {b(1e-300), b(-1e300), kPi},  // far below a negative x: from z = 0
      {b(1e300), b(1e-300), kPiOver2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("atan2(" + hex(c.first) + ", " + hex(c.second) + ")");
    EXPECT_BITS(atan2(d(c.first), d(c.second)), c.result);
  }
  EXPECT_TRUE(std::isnan(atan2(d(kNaN), 1.0)));
  EXPECT_TRUE(std::isnan(atan2(1.0, d(kNaN))));
}

// A double from a random bit pattern, NaNs included, or a random value of
// moderate size; half of each.
double random_double(splitmix::SplitMix64& rng) {
  const std::uint64_t r = rng.next();
  if ((r & 1) != 0) return d(rng.next());
  return (rng.next_double() - 0.5) * std::ldexp(1.0, static_cast<int>(r >> 58) - 24);
}

TEST(Repro, Atan2WithXOneIsAtan) {
  splitmix::SplitMix64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    double y = random_double(rng);
    // A signalling NaN comes back quieted from atan2's NaN test; quiet ones
    // and every number agree bit for bit.
    if (std::isnan(y)) y = d(b(y) | 0x0008000000000000ull);
    ASSERT_EQ(hex(b(atan2(y, 1.0))), hex(b(atan(y)))) << hex(b(y));
  }
}

TEST(Repro, SinCosIsOddAndEven) {
  splitmix::SplitMix64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    const double x = (rng.next_double() * 2.0 - 1.0) * std::ldexp(1.0, static_cast<int>(rng.next() % 21));
    const auto [s, c] = trig::sin_cos(x);
    const auto [ns, nc] = trig::sin_cos(-x);
    ASSERT_EQ(hex(b(ns)), hex(b(-s))) << x;
    ASSERT_EQ(hex(b(nc)), hex(b(c))) << x;
  }
}

// A fused multiply-add or a regrouped expression changes the last bit of only
// a few results in a thousand, so single vectors rarely notice one. These
// digests fold the bits of 65536 results per routine; they were taken from
// the portable build and must come out the same in every build.
TEST(Repro, DigestsOfManyResults) {
  constexpr int kCount = 65536;
  splitmix::SplitMix64 rng(1);
  auto scaled = [&rng](int lo, int hi) {
    const int e = lo + static_cast<int>(rng.next() % static_cast<std::uint64_t>(hi - lo + 1));
    return std::ldexp(rng.next_double() * 2.0 - 1.0, e);
  };
  std::uint64_t h[7] = {};
  // NaN payloads of arithmetic differ between processor families: fold one NaN.
  auto fold = [](std::uint64_t& acc, double v) { acc = splitmix::mix(acc ^ (std::isnan(v) ? kNaN : b(v))); };
  for (int i = 0; i < kCount; ++i) {
    const double e = (rng.next_double() * 2.0 - 1.0) * 750.0;
    const double t = scaled(-30, 20);
    const double a = scaled(-40, 70);
    const double y = scaled(-40, 40);
    const double x = scaled(-40, 40);
    const double l = d(rng.next() >> 1);  // every positive double and NaN
    const auto [s, c] = trig::sin_cos(t);
    fold(h[0], exp(e));
    fold(h[1], s);
    fold(h[2], c);
    fold(h[3], atan(a));
    fold(h[4], atan2(y, x));
    fold(h[5], ln(l));
    fold(h[6], powf(l, e / 100.0));
  }
  const char* names[7] = {"exp", "sin", "cos", "atan", "atan2", "ln", "powf"};
  const std::uint64_t expected[7] = {
      0x7F54B54EC0005ABCull, 0x972EA42C0C4C0877ull, 0xFBE3EEED1EFCA93Aull, 0x8FAE4B28732B2CE0ull,
      0xCE93E5891A4C2E2Bull, 0xDECF568129D342FDull, 0xD7D08BDEA4F8ED1Full,
  };
  for (int i = 0; i < 7; ++i) EXPECT_EQ(hex(h[i]), hex(expected[i])) << names[i];
}

// Units in the last place between two finite doubles of one sign.
std::uint64_t ulps(double a, double x) {
  auto ordered = [](double v) {
    const auto u = static_cast<std::int64_t>(b(v));
    return u < 0 ? std::int64_t{INT64_MIN} - u : u;
  };
  const std::int64_t diff = ordered(a) - ordered(x);
  return static_cast<std::uint64_t>(diff < 0 ? -diff : diff);
}

// Every routine stays within two units of the platform's (nearly correctly
// rounded) result over its whole range: a mistyped coefficient or a wrong
// quadrant would be off by far more.
TEST(Repro, CloseToThePlatformEverywhere) {
  splitmix::SplitMix64 rng(3);
  for (int i = 0; i < 20000; ++i) {
    const double e = (rng.next_double() * 2.0 - 1.0) * 740.0;
    ASSERT_LE(ulps(exp(e), std::exp(e)), 2u) << "exp " << e;

    const double t = (rng.next_double() * 2.0 - 1.0) * std::ldexp(1.0, static_cast<int>(rng.next() % 21));
    const auto [s, c] = trig::sin_cos(t);
    // Near a zero of the sine or cosine compare absolutely (against 1).
    EXPECT_LE(std::fabs(s - std::sin(t)), std::ldexp(std::fmax(std::fabs(s), 0.25), -51)) << "sin " << t;
    EXPECT_LE(std::fabs(c - std::cos(t)), std::ldexp(std::fmax(std::fabs(c), 0.25), -51)) << "cos " << t;

    const double a = std::ldexp(rng.next_double() * 2.0 - 1.0, static_cast<int>(rng.next() % 80) - 40);
    ASSERT_LE(ulps(atan(a), std::atan(a)), 2u) << "atan " << a;

    const double y = std::ldexp(rng.next_double() * 2.0 - 1.0, static_cast<int>(rng.next() % 40) - 20);
    ASSERT_LE(ulps(atan2(y, a), std::atan2(y, a)), 3u) << "atan2 " << y << ", " << a;

    const double l = std::ldexp(rng.next_double() + 0.5, static_cast<int>(rng.next() % 2100) - 1074);
    ASSERT_LE(ulps(ln(l), std::log(l)), 2u) << "ln " << l;
  }
}

}  // namespace
}  // namespace kiv_zuverur::repro
