// The Clifford+T form and the product form of a program, for two exact
// methods of the stabilizer family.
//
// Both lower each op on its own. A Clifford op becomes its Clifford gates,
// and the global phase between the op and those gates is measured
// (`lowering_phase`) and kept: the Clifford+T form as a whole number of
// sixteenths of a turn, the product form as a unit complex number. Beyond
// that the Clifford+T form takes T, T†, eighth-turn rotations and phases,
// Toffoli and doubly controlled Z as short exact Clifford+T words; the
// product form lets each qubit end in one arbitrary one-qubit gate, from its
// first non-Clifford gate on. The lowerings themselves are
// `Program::clifford_t` and `Program::product_measured`.
#pragma once

#include <span>

#include "numeric/linalg.hpp"
#include "qasm/program.hpp"
#include "result.hpp"
#include "zuverur_cutrank/zuverur_cutrank.hpp"
#include "zuverur_tableau/zuverur_stabrank.hpp"
#include "zuverur_tableau/zuverur_tableau.hpp"

namespace kiv_zuverur::qasm {

// The complex z with the op's matrix equal to z times the product of its
// Clifford gates (all on the op's qubits; the op on at most three qubits),
// read at the first entry, columns then rows, whose squared magnitude
// exceeds every earlier one by more than 1e-12. Refused only when the op's
// own matrix is (an angle beyond 2^20 radians).
Result<linalg::C> lowering_phase(const Op& op, std::span<const zuverur_tableau::Clifford> gates);

}  // namespace kiv_zuverur::qasm
