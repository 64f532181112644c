// A program rewritten into the steps a fault-tolerant machine would run:
// Clifford+T gates with arbitrary z rotations, Toffolis and CCZs kept
// whole, and measurements. A gate under several controls is counted as a
// ladder of Toffolis over clean ancillas shared by the whole program, not as
// the reader's exact standard-gate writing of it; a program that branches on
// measured bits is walked once, so its counts bound every run, and one that
// jumps back is refused [QE02].
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "qasm/program.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::estimate::count {

// The measurement of one qubit.
struct Measured {
  std::uint32_t qubit = 0;
  bool operator==(const Measured&) const = default;
};

// One counted step: a gate or a measurement.
using Step = std::variant<qasm::Op, Measured>;

struct Lowered {
  std::vector<Step> steps;  // in execution order
  std::uint64_t ladders = 0;
  std::uint64_t resets = 0;
  std::uint32_t qubits = 0;    // the program's own
  std::uint32_t ancillas = 0;  // numbered from `qubits` upward
  bool branches = false;       // the program branches on measured bits
};

// The program (holding no gate kept whole) as counted steps, or the [QE02]
// refusal of a branch or jump that does not go forward.
Result<Lowered> lower_program(const qasm::Program& program);

// Toffoli(x1, x2 → a1), then Toffoli(a(j−2), xj → a(j−1)) for j = 3 … m:
// the AND of the m ≥ 2 qubits ends in a(m−1). Needs m − 1 ancillas.
std::vector<qasm::Op> and_ladder(std::span<const std::uint32_t> qubits, std::span<const std::uint32_t> ancillas);

// X on `target` under the k ≥ 3 controls: the AND of the first k − 1 into
// the ancillas, Toffoli(a(k−2), ck → target), and the AND undone: 2k − 3
// Toffolis over k − 2 ancillas.
std::vector<qasm::Op> ladder(std::span<const std::uint32_t> controls, std::uint32_t target,
                             std::span<const std::uint32_t> ancillas);

}  // namespace kiv_zuverur::engine::estimate::count
