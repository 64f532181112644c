// The lower pass: every gate written in the compile basis h x y z s sdg t
// tdg cx cz swap rz, each distinct gate's decomposition checked once against
// the gate's own matrix on its own qubits.
#pragma once

#include <string>

#include "engine/compile/pass.hpp"
#include "qasm/program.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::compile {

// The op's kind as messages spell it, its number of qubits, then the bit
// patterns of its parameters as unsigned decimals between brackets
// ("Rx1[4602678819172646912]", "Ccx3[]"): equal for two ops exactly when
// their kinds, qubit counts and parameter bits are, wherever they act.
std::string gate_key(const qasm::Op& op);

// Runs the pass on the input's ops. The output computes what the input does
// (distance 0, verdict "exact"); the record counts the distinct gates checked
// and gives the largest distance found. A decomposition farther than 1e-12
// from its gate fails, and so does a gate whose matrix cannot be built (an
// angle beyond 2^20 radians or not finite): it cannot be checked, and an
// unchecked gate is never passed as exact.
Result<PassOutput> lower_pass(const PassInput& input);

}  // namespace kiv_zuverur::engine::compile
