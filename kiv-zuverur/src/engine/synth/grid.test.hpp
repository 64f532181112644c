// Short spellings of fixed-point and ring values for the tests of grid
// operators, ellipses and reduction.
#pragma once

#include <cstdint>

#include "engine/synth/grid.hpp"

namespace kiv_zuverur::engine::synth::grid::testing {

// The whole number n as a fixed-point value.
inline Fx whole(std::int64_t n) { return Fx::whole(Int(n)); }
// 2^e as a fixed-point value, e ≥ −320.
inline Fx pow2(int e) { return Fx{Int::pow2(static_cast<std::uint64_t>(320 + e))}; }
// a + b√2.
inline Zr2 R(std::int64_t a, std::int64_t b) { return Zr2::of(a, b); }

}  // namespace kiv_zuverur::engine::synth::grid::testing
