// The two data types of the search for ring points inside a thin region:
// grid operators, exact 2×2 matrices over Z[√2] divided by a power of √2
// that map the lattice of Z[ω] onto itself, and ellipses held in fixed point.
// Everything here is exact integer work; no double decides anything, apart
// from the shape, which only turns an exact matrix into doubles for scoring.
#pragma once

#include <array>
#include <cstdint>

#include "engine/synth/integer.hpp"
#include "engine/synth/real.hpp"
#include "engine/synth/ring.hpp"

namespace kiv_zuverur::engine::synth::grid {

using integer::Int;
using real::Fx;
using ring::Zr2;

// A 2×2 fixed-point matrix in row order.
using FxMat = std::array<Fx, 4>;
// A symmetric fixed-point matrix [[a, b], [b, d]] as (a, b, d).
using FxSym = std::array<Fx, 3>;
// A symmetric matrix scaled to determinant 1, as doubles (x, y, z).
using Shape = std::array<double, 3>;

// (1/√2^exponent)·[[m0, m1], [m2, m3]], acting on column vectors.
struct GridOp {
  // Row order: top left, top right, bottom left, bottom right.
  std::array<Zr2, 4> entries;
  // Never negative: every constructor keeps it so.
  std::int32_t exponent = 0;

  // The same operator with the least exponent: 0, or some entry's rational
  // part is odd (a zero entry counts as even). (The name `new` belongs to
  // C++.)
  static GridOp make(std::array<Zr2, 4> entries, std::int32_t exponent);
  // `make` of whole-number entries.
  static GridOp of(std::int64_t m0, std::int64_t m1, std::int64_t m2, std::int64_t m3, std::int32_t exponent);
  static GridOp identity() { return of(1, 0, 0, 1, 0); }

  // The shears A^n, (Aᵀ)^n, B^n and (Bᵀ)^n for A = [[1, −2], [0, 1]] and
  // B = [[1, √2], [0, 1]], exponent 0, as built. The inverse is the same
  // shear at −n.
  static GridOp shear_a(const Int& n);
  static GridOp shear_a_low(const Int& n);
  static GridOp shear_b(const Int& n);
  static GridOp shear_b_low(const Int& n);

  // this · B, reduced.
  GridOp mul(const GridOp& b) const;
  // The √2-conjugate: every entry conjugated, and negated too when the
  // exponent is odd, since (1/√2)• = −1/√2. Not reduced.
  GridOp conj() const;
  // The real entries in row order: each entry's fixed-point value times
  // (1/√2)^exponent, the factor built one rounded product at a time.
  FxMat to_fx() const;

  bool operator==(const GridOp&) const = default;
};

// Fᵀ·M·F for the symmetric M = (a, b, d), every product of two fixed-point
// values rounded down before it meets the next factor.
FxSym conjugated_fx(const FxSym& m, const FxMat& f);

// The points u with (u − c)ᵀ·M·(u − c) ≤ 1, M = [[m_xx, m_xy], [m_xy, m_yy]]
// positive definite.
struct Ellipse {
  Fx centre_x;
  Fx centre_y;
  Fx m_xx;
  Fx m_xy;
  Fx m_yy;

  FxSym matrix() const { return {m_xx, m_xy, m_yy}; }
  // The ellipse with this matrix and centre (0, 0).
  static Ellipse centred(const FxSym& m) { return Ellipse{Fx{}, Fx{}, m[0], m[1], m[2]}; }

  // The matrix divided by the square root of its determinant, as doubles.
  // A determinant that is not positive stops the program: callers pass
  // positive-definite matrices only.
  Shape shape() const;
  // G⁻¹(E) = {u : G·u ∈ E}, given the fixed-point matrices of G and of its
  // inverse H.
  Ellipse pulled_back(const FxMat& g, const FxMat& h) const;
  // (x_lo, x_hi, y_lo, y_hi): a box enclosing the ellipse, padded by 2^−256
  // on every side so it is never empty. A zero determinant stops the program.
  std::array<Fx, 4> bbox() const;

  bool operator==(const Ellipse&) const = default;
};

}  // namespace kiv_zuverur::engine::synth::grid
