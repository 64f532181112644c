// The simplify pass: the circuit shortened by the engine's own checked
// rewrites (cancel, merge, conjugate, carry past), each proved on the qubits
// it touches, so the output is exact.
#pragma once

#include <cstddef>

#include "engine/compile/pass.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::compile {

// The most gates the pass hands to the rewriting loop; a larger circuit is
// skipped whole, never cut into pieces.
inline constexpr std::size_t kMostSimplified = 20000;

// The rewritten ops with {"how", "verdict": "exact", "steps"} and distance 0,
// or, over kMostSimplified gates, the ops unchanged with a "skipped" record.
// Never fails.
Result<PassOutput> simplify_pass(const PassInput& input);

}  // namespace kiv_zuverur::engine::compile
