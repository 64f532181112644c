#include "engine/synth/grid_candidates.hpp"

#include <cmath>
#include <optional>

namespace kiv_zuverur::engine::synth::grid {

namespace {

// The operators tried before any shear, each line one pair.
std::vector<GridPair> fixed_candidates() {
  const GridOp r = GridOp::of(1, -1, 1, 1, 1);
  const GridOp r_inv = GridOp::of(1, 1, -1, 1, 1);
  // K = (1/√2)·[[−λ⁻¹, −1], [λ, 1]] and its inverse, λ = 1 + √2.
  const GridOp k = GridOp::make({Zr2::of(1, -1), Zr2::of(-1, 0), Zr2::of(1, 1), Zr2::of(1, 0)}, 1);
  const GridOp k_inv = GridOp::make({Zr2::of(1, 0), Zr2::of(1, 0), Zr2::of(-1, -1), Zr2::of(1, -1)}, 1);
  const GridOp swap = GridOp::of(0, 1, 1, 0, 0);

  std::vector<GridPair> out = {{r, r_inv},
                               {r_inv, r},
                               {k, k_inv},
                               {k_inv, k},
                               {k.conj(), k_inv.conj()},
                               {k_inv.conj(), k.conj()}};
  for (std::size_t i = 2; i < 6; ++i) {
    const GridPair& p = out[i];
    out.push_back({swap.mul(p.first).mul(swap), swap.mul(p.second).mul(swap)});
  }
  return out;
}

// The pairs (shear(n), shear(−n)) for n around the rounded amount v.
void append_shears(std::vector<GridPair>& out, double v, GridOp (*shear)(const Int&)) {
  if (!std::isfinite(v) || std::fabs(v) > 1e30) return;
  // Halves away from zero.
  const double r = std::round(v);
  for (const double n : {r - 1.0, r, r + 1.0}) {
    if (n == 0.0) continue;
    const std::optional<Int> whole = Int::from_f64_exact(n);
    if (!whole) continue;  // never: |n| ≤ 1e30 + 1 is a whole double
    out.push_back({shear(*whole), shear(whole->neg())});
  }
}

}  // namespace

std::vector<GridPair> candidates(const Shape& s1, const Shape& s2) {
  std::vector<GridPair> out = fixed_candidates();

  const auto& [x1, y1, z1] = s1;
  const auto& [x2, y2, z2] = s2;
  // The order of every operation is fixed, so every machine offers the same
  // shears.
  const double p1 = x1 * y1;
  const double q1 = y1 * z1;
  const double p2 = x2 * y2;
  const double q2 = y2 * z2;
  const double sx = x2 * x2 + x1 * x1;
  const double sz = z2 * z2 + z1 * z1;
  const double v_a = (p1 + p2) / (sx + sx);
  const double v_a_low = (q1 + q2) / (sz + sz);
  const double v_b = (p1 - p2) / (sx * -1.4142135623730951);
  const double v_b_low = (q1 - q2) / (sz * -1.4142135623730951);

  append_shears(out, v_a, GridOp::shear_a);
  append_shears(out, v_a_low, GridOp::shear_a_low);
  append_shears(out, v_b, GridOp::shear_b);
  append_shears(out, v_b_low, GridOp::shear_b_low);
  return out;
}

std::pair<double, double> skew_after(const Ellipse& e1, const Ellipse& e2, const GridOp& g) {
  const double y1 = Ellipse::centred(conjugated_fx(e1.matrix(), g.to_fx())).shape()[1];
  const double y2 = Ellipse::centred(conjugated_fx(e2.matrix(), g.conj().to_fx())).shape()[1];
  return {y2 * y2 + y1 * y1, y1 * y1};
}

}  // namespace kiv_zuverur::engine::synth::grid
