// Placement of a bit-exact circuit on a device target: the compiler's own
// layout of fewest swaps, weighed on a target that reports errors against
// candidate layouts routed over error-weighted paths, the most likely to
// succeed kept, checked bit-exactly against the circuit; and the record that
// explains the choice.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/targets/layout.hpp"
#include "numeric/quantum.hpp"

namespace kiv_zuverur::engine::targets::layout {

struct Placement {
  NativeProgram program;  // the chosen program
  Native native;          // the costing it was judged by
  // The program of fewest swaps among all compiled: the compiler's own, or
  // a candidate that needs fewer (the compiler's own kept among equals).
  std::vector<std::uint16_t> fewest_layout;
  std::uint64_t fewest_swaps = 0;
  double fewest_log_success = 0.0;
  std::string chosen;      // why this program
  double log_success = 0.0;  // of the chosen program
  std::uint64_t layouts_compared = 0;  // the compiler's own counted as one
};

// A candidate must beat the fewest-swaps program by more than this in the
// logarithm of expected success to be chosen.
inline constexpr double kLeastGain = 1e-12;

// The target's coupling map: its coupling pairs, and on a target with
// computational resonators those and the moves into them, a pair with a
// resonator kept only where a gate other than move is offered on it.
Result<Coupling> coupling_of(const Target& target);

// The circuit placed on the target; `measured` (logical qubits) enter only
// the readout part of expected success.
Result<Placement> place(const quantum::Circuit& circuit, std::span<const std::uint32_t> measured,
                        const Target& target);

// The placement as the self-explaining record a run's target record and a
// QPU job's plan carry.
Json placement_json(const Placement& placement);

}  // namespace kiv_zuverur::engine::targets::layout
