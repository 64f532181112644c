#include "engine/synth/grid.hpp"

#include <cmath>
#include <utility>

namespace kiv_zuverur::engine::synth::grid {

namespace {

// Whether √2 divides a + b√2: exactly when a is even.
bool sqrt2_divides(const Zr2& x) { return !x.a.is_odd(); }

Zr2 whole(std::int64_t n) { return Zr2::of(n, 0); }
Zr2 whole(const Int& n) { return Zr2{n, Int()}; }

// Exponents add as 32-bit words; the sum of two operators' exponents never
// comes near the limit, but a wrap must not be undefined behaviour.
std::int32_t add_exponents(std::int32_t p, std::int32_t q) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p) + static_cast<std::uint32_t>(q));
}

// floor(v · 2^320 / root), as a double scaled back by 2^−320.
double scaled_to_f64(const Fx& v, const Int& root) {
  return v.v.shl(real::kFracBits).div_floor(root).to_f64() * std::ldexp(1.0, -static_cast<int>(real::kFracBits));
}

// The fixed-point square root of the fixed-point quotient num/den, plus the
// 2^−256 pad: one half-width of a bounding box.
Fx padded_half_width(const Fx& num, const Fx& den) {
  const Fx q = num / den;
  const Int root = q.v.signum() > 0 ? q.v.shl(real::kFracBits).isqrt() : Int();
  return Fx{root + Int::pow2(64)};
}

}  // namespace

GridOp GridOp::make(std::array<Zr2, 4> entries, std::int32_t exponent) {
  while (exponent > 0) {
    bool all = true;
    for (const Zr2& e : entries) all = all && sqrt2_divides(e);
    if (!all) break;
    for (Zr2& e : entries) e = e.div_sqrt2();
    --exponent;
  }
  return GridOp{std::move(entries), exponent};
}

GridOp GridOp::of(std::int64_t m0, std::int64_t m1, std::int64_t m2, std::int64_t m3, std::int32_t exponent) {
  return make({whole(m0), whole(m1), whole(m2), whole(m3)}, exponent);
}

GridOp GridOp::shear_a(const Int& n) { return GridOp{{whole(1), whole(-n.shl(1)), whole(0), whole(1)}, 0}; }
GridOp GridOp::shear_a_low(const Int& n) { return GridOp{{whole(1), whole(0), whole(-n.shl(1)), whole(1)}, 0}; }
GridOp GridOp::shear_b(const Int& n) { return GridOp{{whole(1), Zr2{Int(), n}, whole(0), whole(1)}, 0}; }
GridOp GridOp::shear_b_low(const Int& n) { return GridOp{{whole(1), whole(0), Zr2{Int(), n}, whole(1)}, 0}; }

GridOp GridOp::mul(const GridOp& b) const {
  const auto& x = entries;
  const auto& y = b.entries;
  return make({x[0].mul(y[0]) + x[1].mul(y[2]), x[0].mul(y[1]) + x[1].mul(y[3]), x[2].mul(y[0]) + x[3].mul(y[2]),
               x[2].mul(y[1]) + x[3].mul(y[3])},
              add_exponents(exponent, b.exponent));
}

GridOp GridOp::conj() const {
  const bool odd = (exponent & 1) != 0;
  GridOp out{{}, exponent};
  for (std::size_t i = 0; i < 4; ++i) out.entries[i] = odd ? entries[i].conj().neg() : entries[i].conj();
  return out;
}

FxMat GridOp::to_fx() const {
  Fx scale = Fx::whole(Int(1));
  for (std::int32_t i = 0; i < exponent; ++i) scale = scale * real::inv_sqrt2();
  FxMat out;
  for (std::size_t i = 0; i < 4; ++i) out[i] = entries[i].to_fx() * scale;
  return out;
}

FxSym conjugated_fx(const FxSym& m, const FxMat& f) {
  const auto& [a, b, d] = m;
  // B(s, t) = sᵀ·M·t for columns s = (s1, s2) and t = (t1, t2) of F.
  const auto form = [&](const Fx& s1, const Fx& s2, const Fx& t1, const Fx& t2) {
    return (s1 * t1) * a + ((s1 * t2) + (s2 * t1)) * b + (s2 * t2) * d;
  };
  return {form(f[0], f[2], f[0], f[2]), form(f[0], f[2], f[1], f[3]), form(f[1], f[3], f[1], f[3])};
}

Shape Ellipse::shape() const {
  const Fx det = m_xx * m_yy - m_xy * m_xy;
  // A determinant that is not positive leaves a zero root, and the division
  // by it stops the program.
  const Int root = det.v.signum() > 0 ? det.v.shl(real::kFracBits).isqrt() : Int();
  return {scaled_to_f64(m_xx, root), scaled_to_f64(m_xy, root), scaled_to_f64(m_yy, root)};
}

Ellipse Ellipse::pulled_back(const FxMat& g, const FxMat& h) const {
  const FxSym m = conjugated_fx(matrix(), g);
  return Ellipse{h[0] * centre_x + h[1] * centre_y, h[2] * centre_x + h[3] * centre_y, m[0], m[1], m[2]};
}

std::array<Fx, 4> Ellipse::bbox() const {
  const Fx det = m_xx * m_yy - m_xy * m_xy;
  const Fx wx = padded_half_width(m_yy, det);
  const Fx wy = padded_half_width(m_xx, det);
  return {centre_x - wx, centre_x + wx, centre_y - wy, centre_y + wy};
}

}  // namespace kiv_zuverur::engine::synth::grid
