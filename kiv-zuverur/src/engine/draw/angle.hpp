// The short text of one gate parameter, as every circuit view shows it: a
// small fraction of π written with the letter π ("3π/4", "-π"), any other
// angle in radians with at most four decimals ("0.6283").
#pragma once

#include <string>

namespace kiv_zuverur::engine::draw {

// Defined for every double (NaN and the infinities give "NaN", "inf" and
// "-inf"); never fails and keeps no state.
std::string angle(double theta);

}  // namespace kiv_zuverur::engine::draw
