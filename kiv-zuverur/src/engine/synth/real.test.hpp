// Fixed-point values printed in the tests' own hexadecimal form when a test
// fails.
#pragma once

#include <ostream>

#include "engine/synth/integer.test.hpp"
#include "engine/synth/real.hpp"

namespace kiv_zuverur::engine::synth::real {

inline void PrintTo(const Fx& x, std::ostream* out) { *out << integer::hex_of(x.v); }

}  // namespace kiv_zuverur::engine::synth::real
