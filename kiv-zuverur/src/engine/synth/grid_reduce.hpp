// Grid reduction: a grid operator G that makes a pair of ellipses nearly
// upright at once, the first under G and the √2-conjugate one under G•, so
// that the search for ring points in both can run box by box.
#pragma once

#include <utility>

#include "engine/synth/grid.hpp"

namespace kiv_zuverur::engine::synth::grid {

// (G, H) with H = G⁻¹ exactly, both reduced. A greedy descent from the
// identity: each step shifts the pair by a power of λ = 1 + √2 so both lean
// alike, scores the candidates in doubles, and keeps the best only when the
// exact skew falls by at least 1 %. It stops once the skew is below 1, when
// nothing is left to try or to keep, or after the 2000th step. Only the
// matrices are read; they must be positive definite. Never fails.
std::pair<GridOp, GridOp> reduce(const Ellipse& e1, const Ellipse& e2);

}  // namespace kiv_zuverur::engine::synth::grid
