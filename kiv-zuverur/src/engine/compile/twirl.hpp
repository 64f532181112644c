// The twirl pass: every two-qubit cx, cz and swap framed by a Pauli drawn
// from the seeded generator before it and that Pauli's image through the
// gate after it, so the gate stays the same unitary while its noise,
// averaged over draws, becomes Pauli noise.
#pragma once

#include <vector>

#include "engine/compile/pass.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::compile {

// The framed ops with the record {"how", "verdict", "seed", "twirled",
// "frames_checked", "whole"}, distance 0; the options' seed, or 1 when they
// carry none. Never fails: a frame not proved equal to its gate, or a whole
// circuit found different, is a "rejected" record over the input ops.
Result<PassOutput> twirl_pass(const PassInput& input);

// The gate framed by `frame` (0 to 15, the bits x0 z0 x1 z1 from most to
// least significant, a Pauli (x, z) on each of its two listed qubits): the
// Paulis before it, the gate, their images after it, each Pauli left out
// when it is none. The gate must hold two qubits and be Cx, Cz or Swap.
std::vector<qasm::Op> twirl_window(const qasm::Op& gate, unsigned frame);

}  // namespace kiv_zuverur::engine::compile
