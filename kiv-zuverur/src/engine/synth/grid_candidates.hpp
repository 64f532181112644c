// What one step of grid reduction weighs: the operators worth trying on a
// pair of ellipses (the region's and its √2-conjugate's), each with its exact
// inverse, and the exact skew of the pair once an operator has acted.
#pragma once

#include <utility>
#include <vector>

#include "engine/synth/grid.hpp"

namespace kiv_zuverur::engine::synth::grid {

// An operator and its exact inverse.
using GridPair = std::pair<GridOp, GridOp>;

// For the shapes of the first ellipse and of the conjugate one, in a fixed
// order: the rotation by π/4 and its inverse, the operator K and its inverse,
// their conjugates, those four pairs turned by the swap of the axes, then for
// each shear family the shears at the whole numbers around the rounded amount
// that would leave the pair least skewed. A family whose amount is not finite
// or beyond 1e30 in magnitude offers nothing; n = 0 is never offered.
std::vector<GridPair> candidates(const Shape& s1, const Shape& s2);

// (y1² + y2², y1²): the skew of the pair (Gᵀ·M1·G, G•ᵀ·M2·G•), each
// matrix's off-diagonal y taken from its shape, and the first ellipse's share.
// The centres are not read.
std::pair<double, double> skew_after(const Ellipse& e1, const Ellipse& e2, const GridOp& g);

}  // namespace kiv_zuverur::engine::synth::grid
