// The one writer of OpenQASM 3 text for a circuit made from another: a flat
// list of gates followed by end-of-program measurements.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace kiv_zuverur::qasm {
struct Op;
enum class Kind : std::uint8_t;
}

namespace kiv_zuverur::engine::rewrite {

// The kind's OpenQASM name: its own name in lower case ("cx", "sxdg").
std::string qasm_name(qasm::Kind kind);

// "OPENQASM 3.0;", the register q of `qubits`, the register c of `bits`
// when there are any, one line per op ("rz(0.5) q[0];") and one per
// measurement pair ("c[1] = measure q[0];"), each ended by a line feed. No
// include line: every gate name written is built into the reader. Checks
// nothing and writes what it is given.
std::string render(std::span<const qasm::Op> ops, std::uint32_t qubits,
                   std::span<const std::pair<std::uint32_t, std::uint32_t>> pairs, std::uint32_t bits);

}  // namespace kiv_zuverur::engine::rewrite
