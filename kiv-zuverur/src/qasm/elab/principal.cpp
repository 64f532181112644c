// A unitary 2×2 matrix is e^{iα}·(cos β·I − i·sin β·n·σ) with β in [0, π]
// and n a unit vector: its eigenvalues are e^{i(α−β)} on the eigenspace of
// n·σ = +1 and e^{i(α+β)} on that of −1. The principal power raises each
// eigenvalue with its phase brought into (−π, π] and puts the two projectors
// (I ± n·σ)/2 back together.
#include "qasm/elab/principal.hpp"

#include <cmath>

#include "numeric/repro.hpp"
#include "qasm/elab/elab.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

using linalg::C;

C unit(double angle) {
  const auto [s, c] = repro::trig::sin_cos(angle);
  return {c, s};
}

double arg(C z) { return repro::atan2(z.im, z.re); }

double modulus(C z) { return std::sqrt(z.re * z.re + z.im * z.im); }

C scaled(C z, double x) { return {z.re * x, z.im * x}; }

}  // namespace

double wrapped(double angle) {
  double w = angle - kTwoPi * std::round(angle / kTwoPi);
  if (w <= -kPi) w += kTwoPi;
  return w;
}

gates::M2 phased(const gates::M2& m, double gamma) {
  const C f = unit(gamma);
  return {f * m[0], f * m[1], f * m[2], f * m[3]};
}

gates::M2 principal_power(const gates::M2& a, double k) {
  const C det = a[0] * a[3] - a[1] * a[2];
  const double alpha = arg(det) / 2.0;
  // s = e^{−iα}·a = x0·I − i(x1·X + x2·Y + x3·Z), read back symmetrically.
  const C back = unit(-alpha);
  const C s0 = back * a[0];
  const C s1 = back * a[1];
  const C s2 = back * a[2];
  const C s3 = back * a[3];
  const double x0 = (s0.re + s3.re) / 2.0;
  double x1 = -(s1.im + s2.im) / 2.0;
  double x2 = (s2.re - s1.re) / 2.0;
  double x3 = (s3.im - s0.im) / 2.0;
  const double sine = std::sqrt(x1 * x1 + x2 * x2 + x3 * x3);
  const double beta = repro::atan2(sine, x0);
  if (sine == 0.0) {
    // A multiple of the identity: both eigenvalues alike.
    const C e = unit(k * wrapped(alpha - beta));
    return {e, C{}, C{}, e};
  }
  x1 /= sine;
  x2 /= sine;
  x3 /= sine;
  const C e1 = unit(k * wrapped(alpha - beta));
  const C e2 = unit(k * wrapped(alpha + beta));
  const C c0 = scaled(e1 + e2, 0.5);
  const C c1 = scaled(e1 - e2, 0.5);
  return {c0 + scaled(c1, x3), c1 * C{x1, -x2}, c1 * C{x1, x2}, c0 - scaled(c1, x3)};
}

UForm u_form(const gates::M2& m) {
  const double c = modulus(m[0]);
  const double s = modulus(m[2]);
  UForm f;
  f.theta = 2.0 * repro::atan2(s, c);
  if (c >= s) {
    f.gamma = arg(m[0]);
    if (s > 0.0) f.phi = arg(m[2]) - f.gamma;
    f.lambda = arg(m[3]) - f.gamma - f.phi;
  } else {
    const double gamma_phi = arg(m[2]);
    const double gamma_lambda = arg(-m[1]);
    f.gamma = c > 0.0 ? arg(m[0]) : gamma_phi;
    f.phi = gamma_phi - f.gamma;
    f.lambda = gamma_lambda - f.gamma;
  }
  return f;
}

}  // namespace kiv_zuverur::qasm::elab
