#include "engine/synth/grid_line.hpp"

namespace kiv_zuverur::engine::synth::grid {

using integer::Int;
using real::Fx;

namespace {

// 2^−200: the margin, relative to the sizes in play, that every stretch is
// widened by. Fixed-point products round at 2^−320, so the margin covers
// the rounding of the few products below many times over while staying far
// too small to let in lattice points the exact tests would not keep.
constexpr std::uint64_t kMarginBits = 200;

Fx dot(const FxVec& a, const FxVec& b) { return a[0] * b[0] + a[1] * b[1]; }
Fx abs_of(const Fx& x) { return Fx{x.v.abs()}; }
// x · 2^−200, rounded down.
Fx margin_of(const Fx& x) { return Fx{x.v.shr_floor(kMarginBits)}; }
Fx tiny() { return Fx{Int::pow2(real::kFracBits - kMarginBits)}; }
Fx root_of(const Fx& x) { return Fx{x.v.signum() > 0 ? x.v.shl(real::kFracBits).isqrt() : Int()}; }

}  // namespace

std::optional<Stretch> disk_stretch(const FxVec& p, const FxVec& q, const Fx& r2) {
  // |p + t·q|² = A·t² + 2B·t + C with the roots (−B ± √(B² − A·C)) / A.
  const Fx a = dot(q, q);
  const Fx b = dot(p, q);
  const Fx c = dot(p, p) - r2;
  // Widening the discriminant by a share of A·r2 covers its rounding, which
  // matters most where the line only touches the disk.
  const Fx disc = b * b - a * c + margin_of(a * r2 + b * b) + tiny();
  if (disc.v.signum() < 0) return std::nullopt;
  const Fx centre = -b / a;
  const Fx half = root_of(disc) / a + margin_of(abs_of(centre)) + tiny();
  return Stretch{centre - half, centre + half};
}

std::optional<End> half_plane_end(const FxVec& n, const FxVec& p, const FxVec& q, const Fx& c) {
  const Fx h = n[0] * q[0] + n[1] * q[1];
  const Fx np = dot(n, p);
  const Fx size = abs_of(np) + abs_of(c) + Fx::whole(Int(1));
  // A direction along the chord bounds nothing worth the division.
  if (abs_of(h) <= margin_of(margin_of(size))) return std::nullopt;
  const Fx t = (c - np) / h;
  const Fx widen = margin_of(size) / abs_of(h) + margin_of(abs_of(t)) + tiny();
  if (h.v.signum() > 0) return End{t - widen, true};
  return End{t + widen, false};
}

}  // namespace kiv_zuverur::engine::synth::grid
