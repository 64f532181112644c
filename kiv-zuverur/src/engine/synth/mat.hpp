// The dense unitary of a list of gates on a few qubits, in doubles, and the
// operator-norm distance of two such unitaries up to a global phase: the
// numbers the compile checks compare with their bounds.
//
// Qubit 0 is the most significant bit of a basis index (qubit q has weight
// 2^(n − 1 − q)); inside a gate's matrix its first listed qubit is. Every
// product and sum is rounded on its own, sums run from zero in index order,
// so the same inputs give the same bits everywhere.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "numeric/linalg.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::synth::mat {

struct Dense {
  // Row-major 2^n × 2^n: entry (r, c) at r · 2^n + c.
  std::vector<linalg::C> entries;
  std::uint32_t n = 0;

  // The unitary of the ops on qubits 0 … n − 1, the first op acting first;
  // the identity for no ops. An op whose matrix is refused (an angle beyond
  // 2^20 radians) makes every entry NaN, so no distance from it can pass.
  static Dense of(std::uint32_t n, std::span<const qasm::Op> ops);

  bool operator==(const Dense&) const = default;
};

// Multiplies a gate (its row-major 4^m entries over the m listed qubits,
// each below n and none repeated) onto the dense matrix from the left.
void apply(Dense& dense, std::span<const std::uint32_t> qubits, std::span<const linalg::C> matrix);

// ‖p·A − B‖ in the operator norm, with p the phase that makes tr(B†A) real
// and non-negative (not minimised over all phases). NaN when an entry of
// either matrix is not finite or an eigenvalue comes out NaN: callers take
// a NaN distance as a failed check. Both must have the same n.
double distance(const Dense& a, const Dense& b);

}  // namespace kiv_zuverur::engine::synth::mat
