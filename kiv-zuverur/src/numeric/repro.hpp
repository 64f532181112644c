// Transcendental functions with the same bits on every machine.
//
// Everything that is hashed, sealed or compared bit for bit calls these
// instead of the platform's maths library. Each routine is a fixed sequence
// of binary64 additions, subtractions, multiplications and divisions in an
// order that must not change: no fused multiply-add, no reassociation, no
// wider intermediates. The algorithms are fdlibm's (as FreeBSD's msun and
// musl carry them), with full-width range tests in the exponential.
#pragma once

#include <utility>

namespace kiv_zuverur::repro {

// e^x. NaN comes back with its own bits; above 709.782712893384 gives +inf,
// below -745.1332191019411 gives +0.
double exp(double x);

// The natural logarithm. ±0 gives -inf; a negative number (or a NaN with the
// sign bit set) gives the quiet NaN 0x7FF8000000000000; +inf and a positive
// NaN come back unchanged; ln(1) = +0.
double ln(double x);

// x raised to y. A whole y with |y| ≤ 1024 is done by repeated squaring (so
// powf(x, 0) = 1 for every x); otherwise x = ±0 gives +0 for y > 0 and +inf
// else, a negative x gives NaN, and the rest is exp(y × ln(x)).
double powf(double x, double y);

// The arctangent of x, in [-π/2, π/2]. NaN comes back unchanged.
double atan(double x);

// The angle of the point (x, y), in [-π, π]; y comes first.
double atan2(double y, double x);

}  // namespace kiv_zuverur::repro

namespace kiv_zuverur::repro::trig {

// (sine of x, cosine of x), x in radians. Both are the quiet NaN
// 0x7FF8000000000000 when x is NaN, infinite or |x| > 2^20 (1048576).
std::pair<double, double> sin_cos(double x);

// The largest |x| sin_cos computes; beyond it the pair is NaN.
inline constexpr double kLimit = 1048576.0;

}  // namespace kiv_zuverur::repro::trig
