// What the steps of the tensor-network method cost, priced before they run
// from the sizes they are given, in the units of `Meter` (about one
// elementary operation each: a leg compared or stored, an entry copied, a
// complex multiply-add). Each price is a fixed formula that bounds the step's
// work up to a small factor, measured on this system's own implementation
// (the benchmark `zuverur_tn.perf.cpp` checks the ratio); none depends on
// the machine.
#pragma once

#include <cstdint>
#include <span>

#include "zuverur_tn/plan.hpp"

namespace kiv_zuverur::zuverur_tn {

// The sizes of the network a search is given: its tensors and the sum of
// their leg counts.
struct Extent {
  std::uint64_t tensors = 0;
  std::uint64_t legs = 0;
  bool operator==(const Extent&) const = default;
};

Extent extent_of(const Shape& shape);

// Building and reducing the network of one gate of k qubits for one
// amplitude: its matrix split into copy tensors and a core, read again each
// time a leg of it is fixed, and its tensors' bookkeeping.
std::uint64_t gate_network_price(std::uint64_t k);

// The most tensors and leg ends one gate of k qubits adds to a network (k
// tensors, 3k − 1 legs held at both ends), and those of the n kets and bras.
Extent gate_extent(std::uint64_t k);
Extent ends_extent(std::uint32_t qubits);

// Placing a network's tensors, sorting its two sweeps and taking its shape.
std::uint64_t placing_price(Extent extent);

// One step of costing a path: the step's two leg lists and its result's.
std::uint64_t step_price(std::uint64_t left_legs, std::uint64_t right_legs);

// One randomized greedy trial, or one bisection trial, costing its path
// included.
std::uint64_t greedy_price(Extent extent);
std::uint64_t bisection_price(Extent extent);

// Costing a path over the network once its tensors' leg lists are what the
// plan's nodes hold (a re-costing after a reconfiguration pass).
std::uint64_t costing_price(Extent extent);

// Costing a path with a size target: one walk of its steps to choose each
// of the `legs` it slices, then the costing itself. A walk reads every
// step's legs, and a path whose largest tensor holds `largest` entries has
// steps of up to three times its width (the result, and both operands
// together), so the walk is priced by that width, not by the shape alone.
std::uint64_t slicing_price(Extent extent, std::uint64_t legs, double largest);

// The exhaustive reconfiguration of one subtree whose frontier holds k
// entries with `frontier_legs` legs in all.
std::uint64_t subtree_price(std::size_t k, std::uint64_t frontier_legs);

// The annealing of a plan over the network.
std::uint64_t anneal_price(Extent extent);

// Carrying out a plan: every slice's pairwise contractions, their entries
// permuted and multiplied (the plan's flops) and the fixed cost of each step.
std::uint64_t contraction_price(const Plan& plan);
std::uint64_t contraction_price(double flops, double slices, std::uint64_t steps);

}  // namespace kiv_zuverur::zuverur_tn
