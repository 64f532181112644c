// The memory experiment on the rotated surface code, written as detector
// circuit text: a distance-d patch prepared in logical zero, its stabilizers
// measured for a number of rounds under uniform circuit-level noise, the data
// measured, and the detectors and the logical Z observable declared.
#pragma once

#include <cstdint>
#include <string>

namespace kiv_zuverur::zuverur_frame {

// The circuit text for distance ≥ 2, rounds ≥ 1 and noise strength p (no
// noise lines when p is 0); a pure function of its arguments.
std::string surface_code_memory(std::uint32_t distance, std::uint32_t rounds, double p);

}  // namespace kiv_zuverur::zuverur_frame
