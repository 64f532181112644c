// The starting layouts placement compares with the compiler's own on a
// target that reports errors: the circuit's logical qubits put on small
// connected regions of low-error physical qubits, each region grown from a
// seed breadth first and by cheapest growth, and laid out both in logical
// order and in the order the circuit's qubits interact.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/targets/layout.hpp"
#include "numeric/quantum.hpp"

namespace kiv_zuverur::engine::targets::layout {

// Entry i is the physical place on which logical qubit i starts.
using Layout = std::vector<Place>;

// Seeds beyond this many are cut to the lowest-cost ones, on large targets.
inline constexpr std::size_t kMostSeeds = 256;

// The logical qubits 0 to k − 1 ordered by interaction: the busiest first,
// then breadth first over the qubits it interacts with, most interactions
// first, lowest index among equals; an untouched qubit restarts the walk.
std::vector<std::uint32_t> interaction_order(const quantum::Circuit& circuit);

// The candidate layouts, without repeats, in the order of their regions'
// seeds; empty when no connected part holds the circuit's qubits.
std::vector<Layout> candidate_layouts(const quantum::Circuit& circuit, const Target& target, const Native& native,
                                      const Coupling& coupling);

}  // namespace kiv_zuverur::engine::targets::layout
