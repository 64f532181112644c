// How the debugger's answers name what a prepared program does: a label per
// operation, a JSON object per step (`Prepared::describe`) and a statement of
// each method's accuracy (`Method::accuracy`), both declared with `Prepared`.
#pragma once

#include <string>

namespace kiv_zuverur::qasm {
struct Op;
}

namespace kiv_zuverur::engine::debug {

// "{name}{(angles)} {qubits}": the kind's OpenQASM name, its parameters as
// angle texts joined by ", " in parentheses (nothing without any), then its
// qubits as "q{}" joined by ", ", as in "rz(π/4) q2" or "cx q0, q1".
std::string op_label(const qasm::Op& op);

}  // namespace kiv_zuverur::engine::debug
