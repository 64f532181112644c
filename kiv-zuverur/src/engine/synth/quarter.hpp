// Whether an angle is a whole number of quarter turns of pi/4, the test the
// lowering and the compile passes share.
#pragma once

#include <cstdint>
#include <optional>

namespace kiv_zuverur::engine::synth {

// The quarter-rotation test shared by the lowering and the passes: when θ is
// a whole multiple of π/4 within 1e-12 of π/4 (halves rounded away from
// zero), that multiple modulo 8, taken from the multiple as a signed 64-bit
// integer with saturation; none for any other angle, NaN and infinities
// included.
std::optional<std::uint8_t> quarter_multiple(double theta);

}  // namespace kiv_zuverur::engine::synth
