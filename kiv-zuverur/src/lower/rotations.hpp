// The Pauli-rotation form of a program, for sparse Pauli dynamics: every op
// becomes its own fixed Clifford where the rotation circuit has one, and
// otherwise a short exact run of fixed Cliffords and rotations
// exp(−iθ/2·P) about Pauli strings. Global phases are dropped: the
// propagation of observables cannot see them. The whole program is
// `Program::rotations`.
#pragma once

#include "qasm/program.hpp"
#include "zuverur_spd/zuverur_spd.hpp"

namespace kiv_zuverur::qasm {

// Appends the operations of one ordinary op (its kind's qubits and
// parameters) to the circuit.
void rot(zuverur_spd::RotCircuit& circuit, const Op& op);

}  // namespace kiv_zuverur::qasm
