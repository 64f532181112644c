// One line of a reduced grid: the points p + t·q for a real t. The rotation
// search asks which stretch of such a line can hold a candidate at all
// (inside a disk, on one side of a chord), so that it looks only there. Every
// stretch is widened by a margin far above the rounding of fixed point, so a
// point the exact tests would keep always lies inside it.
#pragma once

#include <array>
#include <optional>

#include "engine/synth/real.hpp"

namespace kiv_zuverur::engine::synth::grid {

// A point or direction of the plane, (x, y).
using FxVec = std::array<real::Fx, 2>;

// The closed range lo ≤ t ≤ hi.
struct Stretch {
  real::Fx lo;
  real::Fx hi;
};

// The t with |p + t·q|² ≤ r2, widened; nothing when the line passes the
// disk by more than the margin. q must not be zero.
std::optional<Stretch> disk_stretch(const FxVec& p, const FxVec& q, const real::Fx& r2);

// One end of the t with n·(p + t·q) ≥ c, widened: a lower end when n·q is
// positive, an upper one when it is negative; nothing when the line runs
// along the chord (n·q too small to bound t).
struct End {
  real::Fx t;
  bool lower = true;
};
std::optional<End> half_plane_end(const FxVec& n, const FxVec& p, const FxVec& q, const real::Fx& c);

}  // namespace kiv_zuverur::engine::synth::grid
