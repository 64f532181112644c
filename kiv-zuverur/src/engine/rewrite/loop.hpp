// The rewriting loop: checked rewrites applied one at a time until none
// applies, each proved on the qubits it touches, so the result is the same
// unitary as the input up to a global phase at any number of qubits.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/rewrite/budget.hpp"
#include "engine/rewrite/checker.hpp"
#include "engine/rewrite/step.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::rewrite {

// The most steps one loop takes.
inline constexpr std::size_t kMostSteps = 32768;
// After a step at position p the scan resumes this many positions earlier.
inline constexpr std::size_t kRescanBack = 128;

// The rewritten gates and the steps in the order they were taken; each
// step's positions refer to the list as it stood when it was taken.
using Rewritten = std::pair<std::vector<qasm::Op>, std::vector<Step>>;

// Takes the first step at the first position that has one (moves off) until
// no position has one or kMostSteps were taken. The caller owns the checker
// and may keep it across calls. With `admit`, only the steps it takes count.
Rewritten simplify_ops(std::vector<qasm::Op> ops, Checker& checker, const Admit& admit = {});

// simplify_ops within `limits`: "cancelled" once the stop flag is seen set
// (it is looked at before every position the scan tries), and the refusal of
// `over_memory` under `name` once the steps taken, beside the `held` bytes
// the caller keeps, would pass the memory the limits allow.
Result<Rewritten> simplify_within(std::vector<qasm::Op> ops, Checker& checker, const Limits& limits,
                                  std::string_view name, std::uint64_t held, const Admit& admit = {});

// simplify_ops with a checker of its own.
Rewritten simplify(std::vector<qasm::Op> ops, const Admit& admit = {});

}  // namespace kiv_zuverur::engine::rewrite
