#include "engine/synth/euler.hpp"

#include <cmath>

#include "numeric/repro.hpp"

namespace kiv_zuverur::engine::synth::euler {

namespace {

using linalg::C;

constexpr double kTwoPi = 6.283185307179586;
// Below this an entry of the phase-free lower row counts as zero, and its
// angle (which would be noise) is left out of φ and λ.
constexpr double kNegligible = 1e-14;
constexpr double kFlat = 1e-15;

double modulus(C z) { return std::sqrt(z.re * z.re + z.im * z.im); }
double arg(C z) { return repro::atan2(z.im, z.re); }

}  // namespace

Angles zyz(const gates::M2& m) {
  const C det = m[0] * m[3] - m[1] * m[2];
  const double alpha = repro::atan2(det.im, det.re) / 2.0;
  const auto [sn, cs] = repro::trig::sin_cos(-alpha);
  const C unphase{cs, sn};
  // The lower row of the determinant-one part: e^(iφ/2)·(sin(θ/2)·e^(−iλ/2),
  // cos(θ/2)·e^(iλ/2)), so its angles give φ ± λ.
  const C c = unphase * m[2];
  const C d = unphase * m[3];
  const double abs_c = modulus(c);
  const double abs_d = modulus(d);
  double p = 0.0;  // φ + λ
  double q = 0.0;  // φ − λ
  if (abs_c <= kNegligible) {
    p = 2.0 * arg(d);
  } else if (abs_d <= kNegligible) {
    q = 2.0 * arg(c);
  } else {
    p = 2.0 * arg(d);
    q = 2.0 * arg(c);
  }
  return Angles{alpha, (p + q) * 0.5, 2.0 * repro::atan2(abs_c, abs_d), (p - q) * 0.5};
}

std::vector<qasm::Op> ops(const gates::M2& m, std::uint32_t qubit) {
  const Angles a = zyz(m);
  if (std::fabs(a.theta) <= kFlat) {
    const double s = a.phi + a.lambda;
    double r = std::fmod(s, kTwoPi);
    if (r < 0.0) r += kTwoPi;
    const double other = kTwoPi - r;
    const double turns_off = std::isnan(other) ? r : std::fmin(r, other);
    if (turns_off <= kFlat) return {};
    return {qasm::Op{qasm::Kind::Rz, {qubit}, {s}}};
  }
  return {qasm::Op{qasm::Kind::U, {qubit}, {a.theta, a.phi, a.lambda}}};
}

}  // namespace kiv_zuverur::engine::synth::euler
