// A program told in English sentences, for readers who cannot see the
// picture: its size, then its layout's columns left to right, or, for a
// program that measures in the middle, its steps in the order they run.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kiv_zuverur::qasm {
struct Program;
enum class Kind : std::uint8_t;
namespace instr {
struct Branch;
}
}  // namespace kiv_zuverur::qasm

namespace kiv_zuverur::engine::describe {

// At most this many columns and steps are told; the rest are counted.
inline constexpr std::size_t kMostColumnsTold = 400;
inline constexpr std::size_t kMostStepsTold = 1600;

// The whole description. Never fails; its length is bounded by the two
// limits above whatever the program's size.
std::string describe(const qasm::Program& program);

// The phrase of one gate ("CNOT, control qubit 0, target qubit 1").
std::string gate(qasm::Kind kind, std::span<const std::uint32_t> qubits, std::span<const double> params);

// "" without parameters, else " by " and the angles joined by ", ".
std::string params(std::span<const double> params);

// "", "qubit 3", "qubits 0 and 1", "qubits 0, 1 and 2".
std::string qubits(std::span<const std::uint32_t> qubits);

// The branch's condition as the layout's legend writes it.
std::string condition(const qasm::instr::Branch& branch);

}  // namespace kiv_zuverur::engine::describe
