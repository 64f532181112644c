// The approximate pass: every z rotation off the multiples of π/4 replaced
// by a Clifford+T word within its share of the compile's ε, each word's
// distance to its rotation recomputed before the word is used.
#pragma once

#include <cstddef>

#include "engine/compile/pass.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::compile {

// The most rotation records a run keeps; the counts cover every rotation.
inline constexpr std::size_t kMostRotationRecords = 64;

// Runs the pass on the input's ops, which are in the compile basis. Each off
// rotation gets (ε − spent) / count, at most 0.5; a share below 1e-15, a
// word farther than its share, a failed search, and a rotation other than
// rz off the multiples of π/4 are errors.
Result<PassOutput> approximate_pass(const PassInput& input);

}  // namespace kiv_zuverur::engine::compile
