// Programs of the cut-rank method's form and their exact states, for the
// tests of the form and of the method.
#pragma once

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <vector>

#include "numeric/gates.hpp"
#include "qasm/program.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::engine::cutrank_testing {

using Amplitude = std::complex<double>;

// The state of a program from |0…0⟩, qubit q being bit q of the index.
inline std::vector<Amplitude> state_of_program(const qasm::Program& program) {
  const std::uint32_t n = program.qubit_count;
  std::vector<Amplitude> psi(std::size_t{1} << n, 0.0);
  psi[0] = 1.0;
  for (const qasm::Op& op : program.ops) {
    const auto gate = op.matrix();
    EXPECT_TRUE(gate.ok());
    const std::size_t k = gate->qubits.size();
    const std::size_t dim = std::size_t{1} << k;
    std::vector<Amplitude> next(psi.size(), 0.0);
    for (std::size_t index = 0; index < psi.size(); ++index) {
      // The gate's local index: its first qubit the most significant bit.
      std::size_t column = 0;
      for (std::size_t a = 0; a < k; ++a) column = column << 1 | ((index >> gate->qubits[a]) & 1);
      for (std::size_t row = 0; row < dim; ++row) {
        std::size_t target = index;
        for (std::size_t a = 0; a < k; ++a) {
          const std::size_t b = (row >> (k - 1 - a)) & 1;
          target = (target & ~(std::size_t{1} << gate->qubits[a])) | (b << gate->qubits[a]);
        }
        const linalg::C m = gate->matrix[row * dim + column];
        next[target] += Amplitude(m.re, m.im) * psi[index];
      }
    }
    psi = next;
  }
  return psi;
}

// Random Clifford gates, then a layer of arbitrary one-qubit gates.
inline std::vector<qasm::Op> clifford_then_layer(splitmix::SplitMix64& g, std::uint32_t n) {
  using K = qasm::Kind;
  const K one[] = {K::H, K::S, K::Sdg, K::X, K::Y, K::Z, K::Sx, K::Sxdg};
  const K two[] = {K::Cx, K::Cy, K::Cz, K::Swap};
  std::vector<qasm::Op> ops;
  for (int i = 0; i < 4 * static_cast<int>(n); ++i) {
    const auto a = static_cast<std::uint32_t>(g.next() % n);
    if (n > 1 && g.next() % 2 == 0) {
      const auto b = static_cast<std::uint32_t>((a + 1 + g.next() % (n - 1)) % n);
      ops.push_back(qasm::Op{two[g.next() % 4], {a, b}, {}});
    } else {
      ops.push_back(qasm::Op{one[g.next() % 8], {a}, {}});
    }
  }
  // The last layer: arbitrary one-qubit gates on some of the qubits.
  for (std::uint32_t q = 0; q < n; ++q) {
    if (g.next() % 3 == 0) continue;
    ops.push_back(qasm::Op{K::U, {q}, {g.next_double() * 3, g.next_double() * 6, g.next_double() * 6}});
    if (g.next() % 2 == 0) ops.push_back(qasm::Op{K::Rx, {q}, {g.next_double()}});
  }
  return ops;
}

}  // namespace kiv_zuverur::engine::cutrank_testing
