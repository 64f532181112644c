// The dd pass: dynamical decoupling. Wherever a qubit idles long enough
// between two of its gates, or after its last one, a short train of Pauli
// pulses whose product is the identity is spread evenly over the idle
// layers.
#pragma once

#include "engine/compile/pass.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::compile {

// The ops with the pulses placed, in layer order, and the record {"how",
// "verdict", "sequence", "windows", "pulses", "whole", "note"}, distance 0;
// the options' sequence, or xx when they name none. A circuit without an
// idle window as long as the sequence is returned "skipped"; a failed check
// is a "rejected" record over the input ops. Never fails.
Result<PassOutput> dd_pass(const PassInput& input);

}  // namespace kiv_zuverur::engine::compile
