// The runner of a pass added to the registry beside the built-in ones. It
// treats the pass as untrusted: it checks the circuit against the gates the
// pass takes, the output's shape, that the output reads back, the gates the
// pass gives, and then that the output is the circuit before by the check the
// pass declares. An output that fails a check is dropped and the circuit
// before stands.
#pragma once

#include <span>

#include "engine/compile/pass.hpp"
#include "engine/catalog/registry.hpp"
#include "qasm/program.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::compile {

// Whether every op is in the gate set: any gate; the basis X Y Z H S Sdg T
// Tdg Cx Cz Swap and Rz at any angle; Clifford+T, the basis with Rz only at
// whole multiples of π/4.
bool inside(registry::GateSet set, std::span<const qasm::Op> ops);

// Runs the pass under the checks above and gives back its output with the
// runner's own record, or the circuit before with a "skipped" or "rejected"
// record. Fails with the pass's own error, or with a J064 message when the
// output names a qubit the program lacks, names one qubit twice in an op, or
// does not read back as the same number of gates.
Result<PassOutput> registered_pass(const registry::Pass& pass, const PassInput& input);

}  // namespace kiv_zuverur::engine::compile
