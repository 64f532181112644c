// The program the answer layer's tests draw, sample and seal: a Bell pair
// in its fence, lines 1 to 8 of an answer that begins with it.
#pragma once

#include <string>

namespace kiv_zuverur::engine::answer::testing {

inline const std::string kBellFence =
    "```qasm bell\n"
    "OPENQASM 3.0;\n"
    "qubit[2] q;\n"
    "bit[2] c;\n"
    "h q[0];\n"
    "cx q[0], q[1];\n"
    "c = measure q;\n"
    "```\n";

}  // namespace kiv_zuverur::engine::answer::testing
