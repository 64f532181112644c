/*
 * Computes exponential, logarithm, power, arctangent and sine with cosine from basic binary64
 * arithmetic and bit operations, without calling a math library. The core functions settle special
 * inputs first, reduce the argument to a small interval, evaluate a polynomial there and rebuild
 * the result. powf goes through ln and exp unless the exponent is a small whole number, atan2
 * builds on atan, and sin_cos chooses between two kernels by quadrant. Constants are written as
 * bit patterns, so no decimal conversion is involved.
 */
#include "repro.hpp"

#include <bit>
#include <cstdint>

// Every expression below is written in the exact order of its binary64
// operations, one rounding each; the build forbids contraction into fused
// multiply-add. Regrouping any of them changes result bits somewhere.

namespace kiv_zuverur::repro {

namespace {

constexpr double bits_to(std::uint64_t b) { return std::bit_cast<double>(b); }
constexpr std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

// The upper 32 bits with the sign cleared, and the lower 32 bits.
constexpr std::uint32_t magnitude_word(double x) {
  return static_cast<std::uint32_t>(bits_of(x) >> 32) & 0x7FFFFFFFu;
}
constexpr std::uint32_t low_word(double x) { return static_cast<std::uint32_t>(bits_of(x)); }
constexpr bool sign_set(double x) { return (bits_of(x) >> 63) != 0; }
// With the sign cleared, the bit patterns above that of infinity are exactly the NaNs.
constexpr bool is_nan(double x) { return (bits_of(x) & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull; }
// |x| by clearing the sign bit: exact, and no library call.
constexpr double magnitude(double x) { return bits_to(bits_of(x) & 0x7FFFFFFFFFFFFFFFull); }
// Flips the sign bit, so a zero changes sign too, which subtracting from 0.0 would not achieve.
constexpr double negate(double x) { return bits_to(bits_of(x) ^ 0x8000000000000000ull); }
// 2^e for a normal exponent, built from its exponent bits.
constexpr double two_to(int e) { return bits_to(static_cast<std::uint64_t>(0x3FF + e) << 52); }

constexpr double kQuietNaN = bits_to(0x7FF8000000000000ull);
constexpr double kInfinity = bits_to(0x7FF0000000000000ull);

// ---- exponential ----------------------------------------------------------

constexpr double kExpOverflow = bits_to(0x40862E42FEFA39EFull);   // 709.782712893384
constexpr double kExpUnderflow = bits_to(0xC0874910D52D3051ull);  // -745.1332191019411
constexpr double kHalfLn2 = bits_to(0x3FD62E42FEFA39EFull);
constexpr double kThreeHalvesLn2 = bits_to(0x3FF0A2B23F3BAB73ull);
constexpr double kTwoM28 = bits_to(0x3E30000000000000ull);
constexpr double kInvLn2 = bits_to(0x3FF71547652B82FEull);
// The high part of ln 2 ends in 21 zero bits, so its product with an integer of up to 11 bits is
// exact; kLn2Lo holds the rest.
constexpr double kLn2Hi = bits_to(0x3FE62E42FEE00000ull);
constexpr double kLn2Lo = bits_to(0x3DEA39EF35793C76ull);
constexpr double kP1 = bits_to(0x3FC555555555553Eull);
constexpr double kP2 = bits_to(0xBF66C16C16BEBD93ull);
constexpr double kP3 = bits_to(0x3F11566AAF25DE2Cull);
constexpr double kP4 = bits_to(0xBEBBBD41C5D26BF1ull);
constexpr double kP5 = bits_to(0x3E66376972BEA4D0ull);

// ---- logarithm ------------------------------------------------------------

constexpr double kTwo54 = bits_to(0x4350000000000000ull);
constexpr double kLg1 = bits_to(0x3FE5555555555593ull);
constexpr double kLg2 = bits_to(0x3FD999999997FA04ull);
constexpr double kLg3 = bits_to(0x3FD2492494229359ull);
constexpr double kLg4 = bits_to(0x3FCC71C51D8E78AFull);
constexpr double kLg5 = bits_to(0x3FC7466496CB03DEull);
constexpr double kLg6 = bits_to(0x3FC39A09D078C69Full);
constexpr double kLg7 = bits_to(0x3FC2F112DF3E5244ull);

// ---- sine and cosine ------------------------------------------------------

constexpr double kS1 = bits_to(0xBFC5555555555549ull);
constexpr double kS2 = bits_to(0x3F8111111110F8A6ull);
constexpr double kS3 = bits_to(0xBF2A01A019C161D5ull);
constexpr double kS4 = bits_to(0x3EC71DE357B1FE7Dull);
constexpr double kS5 = bits_to(0xBE5AE5E68A2B9CEBull);
constexpr double kS6 = bits_to(0x3DE5D93A5ACFD57Cull);

constexpr double kC1 = bits_to(0x3FA555555555554Cull);
constexpr double kC2 = bits_to(0xBF56C16C16C15177ull);
constexpr double kC3 = bits_to(0x3EFA01A019CB1590ull);
constexpr double kC4 = bits_to(0xBE927E4F809C52ADull);
constexpr double kC5 = bits_to(0x3E21EE9EBDB4B1C4ull);
constexpr double kC6 = bits_to(0xBDA8FAE9BE8838D4ull);

constexpr double kInvPio2 = bits_to(0x3FE45F306DC9C883ull);
// π/2 is split so that fn times a head is exact: the heads end in at least 21 zero bits and |fn|
// stays below 2^20. Each constant ending in t is what remains of π/2 after the heads up to that
// stage.
constexpr double kPio2_1 = bits_to(0x3FF921FB54400000ull);
constexpr double kPio2_1t = bits_to(0x3DD0B4611A626331ull);
constexpr double kPio2_2 = bits_to(0x3DD0B4611A600000ull);
constexpr double kPio2_2t = bits_to(0x3BA3198A2E037073ull);
constexpr double kPio2_3 = bits_to(0x3BA3198A2E000000ull);
constexpr double kPio2_3t = bits_to(0x397B839A252049C1ull);
constexpr double kPio4 = bits_to(0x3FE921FB54442D18ull);
constexpr double kToInt = bits_to(0x4338000000000000ull);  // 1.5·2^52

// ---- arctangent -----------------------------------------------------------

constexpr double kAtanHi[4] = {
    bits_to(0x3FDDAC670561BB4Full), bits_to(0x3FE921FB54442D18ull),
    bits_to(0x3FEF730BD281F69Bull), bits_to(0x3FF921FB54442D18ull),
};
// The low parts of atan(0.5), atan(1), atan(1.5) and π/2, in the order of kAtanHi; id in atan
// indexes both tables.
constexpr double kAtanLo[4] = {
    bits_to(0x3C7A2B7F222F65E2ull), bits_to(0x3C81A62633145C07ull),
    bits_to(0x3C7007887AF0CBBDull), bits_to(0x3C91A62633145C07ull),
};
constexpr double kAT[11] = {
    bits_to(0x3FD555555555550Dull), bits_to(0xBFC999999998EBC4ull), bits_to(0x3FC24924920083FFull),
    bits_to(0xBFBC71C6FE231671ull), bits_to(0x3FB745CDC54C206Eull), bits_to(0xBFB3B0F2AF749A6Dull),
    bits_to(0x3FB10D66A0D03D51ull), bits_to(0xBFADDE2D52DEFD9Aull), bits_to(0x3FA97B4B24760DEBull),
    bits_to(0xBFA2B4442C6A6C2Full), bits_to(0x3F90AD3AE322DA11ull),
};

constexpr double kPi = bits_to(0x400921FB54442D18ull);
constexpr double kPiLo = bits_to(0x3CA1A62633145C07ull);
constexpr double kPiOver2 = bits_to(0x3FF921FB54442D18ull);
constexpr double kPiOver4 = bits_to(0x3FE921FB54442D18ull);
constexpr double kThreePiOver4 = bits_to(0x4002D97C7F3321D2ull);

}  // namespace

// Writes x as k·ln 2 + r with |r| up to about 0.35, computes e^r and scales it by 2^k. For x = 1,
// k is 1, r is 0.3069 and y is 1.3591, which doubles to 2.7183.
double exp(double x) {
  if (is_nan(x)) return x;
  if (x > kExpOverflow) return kInfinity;
  if (x < kExpUnderflow) return 0.0;

  const double a = magnitude(x);
  int k = 0;
  double hi = 0.0;
  double lo = 0.0;
  double r = x;
  if (a > kHalfLn2) {
    if (a < kThreeHalvesLn2) {
      k = x >= 0.0 ? 1 : -1;
    } else {
      // The conversion truncates towards zero, so adding a half with the sign of x rounds to
      // nearest: x = −2 gives −2.885 − 0.5 = −3.385 and k = −3.
      const double h = x < 0.0 ? -0.5 : 0.5;
      // |x·invln2 + h| < 1076 here, so the conversion is defined.
      k = static_cast<int>(x * kInvLn2 + h);
    }
    const double kd = static_cast<double>(k);
    hi = x - kd * kLn2Hi;
    lo = kd * kLn2Lo;
    r = hi - lo;
  } else if (a < kTwoM28) {
    // The next term, x²/2, is far below half a unit in the last place of 1.
    return x + 1.0;
  }

  const double t = r * r;
  const double q = ((((kP5 * t + kP4) * t + kP3) * t + kP2) * t + kP1) * t;
  const double c = r - q;
  if (k == 0) return (r - (r * c) / (c - 2.0)) + 1.0;

  // Uses hi and lo separately instead of r, whose rounding has already lost part of the
  // difference.
  const double y = (hi + ((r * c) / (2.0 - c) - lo)) + 1.0;
  // k can reach 1024, for which two_to would produce the bits of infinity, so the last doubling is
  // done apart.
  if (k > 1023) return (y * two_to(1023)) * 2.0;
  // Below the normal exponents two_to cannot build 2^k. Raising k by 1000 keeps the first product
  // exact, so rounding to a subnormal happens once, in the second.
  if (k < -1021) return (y * two_to(k + 1000)) * two_to(-1000);
  return y * two_to(k);
}

double ln(double x) {
  std::uint32_t hx = static_cast<std::uint32_t>(bits_of(x) >> 32);
  int bias = 1023;
  // Read as a signed integer, this single test catches zeros, subnormals and everything with the
  // sign bit set.
  if (static_cast<std::int64_t>(bits_of(x)) < (std::int64_t{1} << 52)) {
    if ((bits_of(x) & 0x7FFFFFFFFFFFFFFFull) == 0) return negate(kInfinity);
    // Negative numbers and NaNs with the sign bit set: one fixed NaN, so the
    // bits do not depend on the processor's default NaN.
    if (sign_set(x)) return kQuietNaN;
    // Makes a subnormal normal without rounding; the larger bias, 1023 + 54, takes the factor off
    // again.
    x = x * kTwo54;
    bias = 1077;
    hx = static_cast<std::uint32_t>(bits_of(x) >> 32);
  }
  if (hx >= 0x7FF00000u) return x;
  if (bits_of(x) == 0x3FF0000000000000ull) return 0.0;

  // The offset carries into the exponent once the upper word reaches that of √2. So 1.5 gives k =
  // 1 and m = 0.75, while 1.25 keeps k = 0.
  hx += 0x3FF00000u - 0x3FE6A09Eu;
  const int k = static_cast<int>(hx >> 20) - bias;
  hx = (hx & 0x000FFFFFu) + 0x3FE6A09Eu;
  // The reduced argument in [√2/2, √2): x's lower word under the new upper word.
  const double m = bits_to((static_cast<std::uint64_t>(hx) << 32) | low_word(x));
  const double f = m - 1.0;

  const double hfsq = 0.5 * f * f;
  const double s = f / (2.0 + f);
  const double z = s * s;
  const double w = z * z;
  const double t1 = w * (kLg2 + w * (kLg4 + w * kLg6));
  const double t2 = z * (kLg1 + w * (kLg3 + w * (kLg5 + w * kLg7)));
  const double big_r = t1 + t2;
  const double dk = static_cast<double>(k);
  return s * (hfsq + big_r) + dk * kLn2Lo - hfsq + f + dk * kLn2Hi;
}

double powf(double x, double y) {
  const double ay = magnitude(y);
  if (ay <= 1024.0) {
    // y − trunc(y) = 0, with trunc by conversion: |y| ≤ 1024 keeps it defined.
    const auto whole = static_cast<std::int64_t>(y);
    if (y - static_cast<double>(whole) == 0.0) {
      auto n = static_cast<std::uint64_t>(whole < 0 ? -whole : whole);
      double r = 1.0;
      double b = x;
      // Square and multiply over the bits of n: for n = 5 the factors taken are x and x⁴. An
      // exponent of 0 skips the loop and gives 1 for any x, NaN included.
      while (n != 0) {
        if ((n & 1u) != 0) r = r * b;
        b = b * b;
        n /= 2;
      }
      return y < 0.0 ? 1.0 / r : r;
    }
  }
  if ((bits_of(x) & 0x7FFFFFFFFFFFFFFFull) == 0) return y > 0.0 ? 0.0 : kInfinity;
  // Reached when y is not whole or exceeds 1024 in magnitude; a negative base then gives NaN in
  // either case.
  if (x < 0.0) return kQuietNaN;
  // A NaN x passes through as its own logarithm, whatever its sign.
  const double l = is_nan(x) ? x : ln(x);
  return exp(y * l);
}

// Moves |x| close to a reference point c by atan(a) = atan(c) + atan((a − c)/(1 + c·a)), with c =
// 0.5, 1, 1.5 or infinity. For x = 1, id is 1, u is 0 and the table alone yields π/4.
double atan(double x) {
  const std::uint32_t ix = magnitude_word(x);
  if (ix >= 0x44100000u) {
    if (is_nan(x)) return x;
    return sign_set(x) ? negate(kPiOver2) : kPiOver2;
  }
  int id = 0;
  double u = x;
  if (ix < 0x3FDC0000u) {
    // Below 2^−27 the cubic term vanishes in rounding; returning x also keeps the sign of a zero.
    if (ix < 0x3E400000u) return x;
    id = -1;
  } else {
    const double a = magnitude(x);
    if (ix < 0x3FE60000u) {
      id = 0;
      u = (2.0 * a - 1.0) / (2.0 + a);
    } else if (ix < 0x3FF30000u) {
      id = 1;
      u = (a - 1.0) / (a + 1.0);
    } else if (ix < 0x40038000u) {
      id = 2;
      u = (a - 1.5) / (1.0 + 1.5 * a);
    } else {
      id = 3;
      u = -1.0 / a;
    }
  }
  const double z = u * u;
  const double w = z * z;
  const double s1 =
      z * (kAT[0] + w * (kAT[2] + w * (kAT[4] + w * (kAT[6] + w * (kAT[8] + w * kAT[10])))));
  const double s2 = w * (kAT[1] + w * (kAT[3] + w * (kAT[5] + w * (kAT[7] + w * kAT[9]))));
  // Must return before the tables are read, since id is −1. Here u still carries the sign of x.
  if (id < 0) return u - u * (s1 + s2);
  const double r = kAtanHi[id] - ((u * (s1 + s2) - kAtanLo[id]) - u);
  return sign_set(x) ? negate(r) : r;
}

double atan2(double y, double x) {
  if (is_nan(x) || is_nan(y)) return x + y;
  if (bits_of(x) == 0x3FF0000000000000ull) return atan(y);

  // Bit 1 is the sign of x and bit 0 that of y, taken from the bits so that −0.0 counts as
  // negative.
  const unsigned m = (sign_set(x) ? 2u : 0u) + (sign_set(y) ? 1u : 0u);
  const std::uint32_t ix = magnitude_word(x);
  const std::uint32_t iy = magnitude_word(y);
  const bool x_zero = (ix | low_word(x)) == 0;
  const bool y_zero = (iy | low_word(y)) == 0;

  if (y_zero) {
    switch (m) {
      case 0:
      case 1: return y;
      case 2: return kPi;
      default: return negate(kPi);
    }
  }
  if (x_zero) return sign_set(y) ? negate(kPiOver2) : kPiOver2;
  if (ix == 0x7FF00000u) {
    if (iy == 0x7FF00000u) {
      switch (m) {
        case 0: return kPiOver4;
        case 1: return negate(kPiOver4);
        case 2: return kThreePiOver4;
        default: return negate(kThreePiOver4);
      }
    }
    switch (m) {
      case 0: return 0.0;
      case 1: return negate(0.0);
      case 2: return kPi;
      default: return negate(kPi);
    }
  }
  // Adding 0x4000000 to an upper word raises the exponent by 64, so y this much larger than x
  // gives ±π/2.
  if (iy == 0x7FF00000u || ix + 0x4000000u < iy) return sign_set(y) ? negate(kPiOver2) : kPiOver2;

  double z = 0.0;
  // For negative x and a ratio below about 2^−64 the division is skipped: z stays 0 and the result
  // is ±π.
  if (!((m & 2u) != 0 && iy + 0x4000000u < ix)) z = atan(magnitude(y / x));
  switch (m) {
    case 0: return z;
    case 1: return negate(z);
    // For y = 1 and x = −1, z is π/4 and the result 3π/4; kPiLo restores the part of π that kPi
    // cannot hold.
    case 2: return kPi - (z - kPiLo);
    default: return (z - kPiLo) - kPi;
  }
}

}  // namespace kiv_zuverur::repro

namespace kiv_zuverur::repro::trig {

namespace {

// The sine on [-π/4, π/4] of x + y, y being the tail of a reduced argument.
double sin_kernel(double x, double y, bool has_tail) {
  const double z = x * x;
  const double w = z * z;
  const double r = (kS2 + z * (kS3 + z * kS4)) + (z * w) * (kS5 + z * kS6);
  const double v = z * x;
  if (!has_tail) return x + v * (kS1 + z * r);
  return x - ((z * (0.5 * y - v * r) - y) - v * kS1);
}

// The cosine on [-π/4, π/4] of x + y.
double cos_kernel(double x, double y) {
  const double z = x * x;
  double w = z * z;
  const double r = z * (kC1 + z * (kC2 + z * kC3)) + (w * w) * (kC4 + z * (kC5 + z * kC6));
  const double hz = 0.5 * z;
  w = 1.0 - hz;
  // The term (1 − w) − hz recovers what rounding lost in w, and −x·y accounts for the tail.
  return w + (((1.0 - w) - hz) + (z * r - x * y));
}

int exponent_bits(double x) { return static_cast<int>((bits_of(x) >> 52) & 0x7FF); }

}  // namespace

std::pair<double, double> sin_cos(double x) {
  // Written as a negated comparison so that NaN is turned away along with values beyond the limit.
  if (!(magnitude(x) <= kLimit)) return {kQuietNaN, kQuietNaN};

  const std::uint32_t ix = magnitude_word(x);
  if (ix < 0x3FE921FCu) {
    if (ix < 0x3E400000u) return {x, 1.0};
    return {sin_kernel(x, 0.0, false), cos_kernel(x, 0.0)};
  }

  // Reduce by π/2 in up to three stages: x = n·π/2 + (y0 + y1).
  double fn = (x * kInvPio2 + kToInt) - kToInt;
  double r = x - fn * kPio2_1;
  double w = fn * kPio2_1t;
  // If rounding chose a neighbouring multiple, one step brings the remainder back within ±π/4,
  // where the kernels apply.
  if (r - w < -kPio4) {
    fn = fn - 1.0;
    r = x - fn * kPio2_1;
    w = fn * kPio2_1t;
  } else if (r - w > kPio4) {
    fn = fn + 1.0;
    r = x - fn * kPio2_1;
    w = fn * kPio2_1t;
  }
  double y0 = r - w;
  const int ex = static_cast<int>(ix >> 20);
  // A large drop in exponent means that x lies near a multiple of π/2 and leading bits cancelled,
  // so the next part of π/2 is brought in.
  if (ex - exponent_bits(y0) > 16) {
    double t = r;
    w = fn * kPio2_2;
    r = t - w;
    w = fn * kPio2_2t - ((t - r) - w);
    y0 = r - w;
    if (ex - exponent_bits(y0) > 49) {
      t = r;
      w = fn * kPio2_3;
      r = t - w;
      w = fn * kPio2_3t - ((t - r) - w);
      y0 = r - w;
    }
  }
  // Keeps what rounding y0 dropped; the kernels take it as the tail.
  const double y1 = (r - y0) - w;
  // |fn| ≤ 2^20·2/π + 1, so the conversion is defined.
  const auto n = static_cast<std::uint64_t>(static_cast<std::int64_t>(fn)) & 3u;

  const double s = sin_kernel(y0, y1, true);
  const double c = cos_kernel(y0, y1);
  // Negative multiples wrap, so −1 & 3 is 3: x = −2 gives y0 = −0.4292, sine −cos(y0) = −0.9093
  // and cosine sin(y0) = −0.4161.
  switch (n) {
    case 0: return {s, c};
    case 1: return {c, negate(s)};
    case 2: return {negate(s), negate(c)};
    default: return {negate(c), s};
  }
}

}  // namespace kiv_zuverur::repro::trig
