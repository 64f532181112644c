// The tensor-network route: one amplitude by the contraction tree the path
// search finds. The search is the only costly step of pricing, so it runs
// only when a thorough check is asked for.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/shortcuts/routes.hpp"

namespace kiv_zuverur::engine::shortcuts {

// The output priced: bit q is the lowest bit of the (q + 1)-th SplitMix64
// output from seed 0, so every report prices the same amplitude.
std::vector<std::uint8_t> priced_output(std::uint32_t n);

Route network_route(const qasm::Program& program, bool thorough);

}  // namespace kiv_zuverur::engine::shortcuts
