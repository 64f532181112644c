// Dense gates: a list of qubits and the row-major matrix over them.
//
// Qubit order: the first qubit of the list is the most significant bit of the
// row and column index, the last the least significant; entry (r, c) of a
// k-qubit gate sits at r·2^k + c.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "linalg.hpp"
#include "result.hpp"

namespace kiv_zuverur::gates {

// A 2×2 matrix as m00, m01, m10, m11; a 4×4 one row-major.
using M2 = std::array<linalg::C, 4>;
using M4 = std::array<linalg::C, 16>;

struct Gate {
  std::vector<std::uint32_t> qubits;
  std::vector<linalg::C> matrix;  // 4^k entries for k qubits

  // Rzz(θ) = exp(−iθ/2 Z⊗Z) on the local qubits [0, 1]; refused beyond the
  // angle limit.
  static Result<Gate> rzz(double theta);
  // The swap and iSWAP gates on the local qubits [0, 1].
  static Gate swap();
  static Gate iswap();

  bool operator==(const Gate&) const = default;
};

// A gate on one qubit.
Gate one(std::uint32_t qubit, const M2& m);

// A deep copy of a list of gates.
std::vector<Gate> copy_gates(const std::vector<Gate>& gates);

// The largest magnitude of an angle a gate's matrix is built for, in radians
// (2^20). Past it the sines and cosines are NaN, and a NaN matrix must never
// reach a simulator or a check, so such a gate is refused instead.
inline constexpr double kAngleLimit = 1048576.0;

// Whether |angle| ≤ kAngleLimit (false for NaN and infinities).
constexpr bool angle_within(double angle) { return angle >= -kAngleLimit && angle <= kAngleLimit; }

// The refusal of a gate whose angle is out of range: `gate` is the gate's
// text ("Rz(2000000)"), `what` names the angle ("the angle", "the angle φ + λ").
Error angle_refusal(std::string_view gate, std::string_view what, double angle);

}  // namespace kiv_zuverur::gates
