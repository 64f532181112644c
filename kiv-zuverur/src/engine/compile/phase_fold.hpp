// The phase_fold pass: phase gates (z, s, sdg, t, tdg, rz, p) that act on
// the same parity of the path variables merged into one gate, and the
// output proved by recomputing the phase polynomial of both circuits.
#pragma once

#include "engine/compile/pass.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::compile {

// Runs the pass on the input's ops (every qubit below the input's qubits).
// Never fails: an output that its own check refuses gives back a copy of
// the input with a "rejected" record. Accepted, the verdict is "proof" when
// every parity was compared in whole eighths of a turn, else "exact".
Result<PassOutput> phase_fold_pass(const PassInput& input);

}  // namespace kiv_zuverur::engine::compile
