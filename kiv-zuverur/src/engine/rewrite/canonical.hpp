// One fixed order for the gates of a circuit, so that two gate lists that
// differ only in the order of gates on disjoint qubits can be compared
// position by position.
#pragma once

#include <span>
#include <vector>

#include "qasm/program.hpp"

namespace kiv_zuverur::engine::rewrite {

// A copy of every op once, gates on a shared qubit kept in their order:
// among the ops whose earlier ops on their qubits are all written, the next
// is the one with the least qubit list, then the least OpenQASM name, then
// the least parameter bit patterns, then the earliest position. Pure; it
// cannot fail.
std::vector<qasm::Op> canonical(std::span<const qasm::Op> ops);

// Whether the two lists, each put into canonical order, are gate for gate
// the same: equal length and, position by position, the same kind and qubit
// list and as many parameters, each pair less than 1e-9 apart.
bool same_form(std::span<const qasm::Op> a, std::span<const qasm::Op> b);

}  // namespace kiv_zuverur::engine::rewrite
