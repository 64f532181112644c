// Random gates the dense tests and benchmarks share: Haar-like unitaries and the
// 20-layer random circuit, the same for every run (fixed seeds).
#pragma once

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "gates.hpp"

namespace kiv_zuverur::random_gates {

using gates::Gate;
using linalg::C;

inline std::vector<C> random_unitary(std::size_t dim, std::mt19937_64& rng) {
  std::normal_distribution<double> d;
  std::vector<std::complex<double>> m(dim * dim);
  for (auto& x : m) x = {d(rng), d(rng)};
  for (std::size_t c = 0; c < dim; ++c) {
    for (std::size_t p = 0; p < c; ++p) {
      std::complex<double> dot = 0;
      for (std::size_t r = 0; r < dim; ++r) dot += std::conj(m[r * dim + p]) * m[r * dim + c];
      for (std::size_t r = 0; r < dim; ++r) m[r * dim + c] -= dot * m[r * dim + p];
    }
    double norm = 0;
    for (std::size_t r = 0; r < dim; ++r) norm += std::norm(m[r * dim + c]);
    for (std::size_t r = 0; r < dim; ++r) m[r * dim + c] /= std::sqrt(norm);
  }
  std::vector<C> out(dim * dim);
  for (std::size_t i = 0; i < m.size(); ++i) out[i] = C{m[i].real(), m[i].imag()};
  return out;
}

// 20 layers: a random one-qubit unitary on every qubit, then random
// two-qubit unitaries on neighbouring pairs, alternating between the even
// and the odd pairs.
inline std::vector<Gate> random_circuit(std::uint32_t n, int layers) {
  std::mt19937_64 rng(2024);
  std::vector<Gate> list;
  for (int l = 0; l < layers; ++l) {
    for (std::uint32_t q = 0; q < n; ++q) {
      Gate g;
      g.qubits = {q};
      g.matrix = random_unitary(2, rng);
      list.push_back(std::move(g));
    }
    for (std::uint32_t q = static_cast<std::uint32_t>(l % 2); q + 1 < n; q += 2) {
      Gate g;
      g.qubits = {q, q + 1};
      g.matrix = random_unitary(4, rng);
      list.push_back(std::move(g));
    }
  }
  return list;
}

}  // namespace kiv_zuverur::random_gates
