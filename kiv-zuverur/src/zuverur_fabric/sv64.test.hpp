// A random circuit the kernel's tests share: one-, two- and three-qubit
// unitaries on scattered qubits mixed with diagonal phases, so that every
// launch form and, in split runs, exchanges of every partition bit occur.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "numeric/gates.hpp"
#include "numeric/random_gates.test.hpp"

namespace kiv_zuverur::zuverur_fabric::sv64_testing {

inline std::vector<gates::Gate> mixed_circuit(std::uint32_t n, std::size_t count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<std::uint32_t> qubit(0, n - 1);
  std::uniform_real_distribution<double> angle(-3.0, 3.0);
  auto distinct = [&](std::size_t k) {
    std::vector<std::uint32_t> qs;
    while (qs.size() < k) {
      const std::uint32_t q = qubit(rng);
      if (std::find(qs.begin(), qs.end(), q) == qs.end()) qs.push_back(q);
    }
    return qs;
  };
  std::vector<gates::Gate> list;
  for (std::size_t i = 0; i < count; ++i) {
    gates::Gate g;
    switch (i % 5) {
      case 0:
      case 1:
        g.qubits = distinct(1 + (i % 3));
        g.matrix = random_gates::random_unitary(std::size_t{1} << g.qubits.size(), rng);
        break;
      case 2:
        g.qubits = distinct(2);
        g.matrix = random_gates::random_unitary(4, rng);
        break;
      case 3: {
        // A phase on one qubit: diagonal, its first entry exactly 1.
        g.qubits = distinct(1);
        const double t = angle(rng);
        g.matrix = {{1, 0}, {0, 0}, {0, 0}, {std::cos(t), std::sin(t)}};
        break;
      }
      default:
        // A controlled Z: diagonal on two qubits.
        g.qubits = distinct(2);
        g.matrix.assign(16, linalg::C{});
        for (std::size_t x = 0; x < 4; ++x) g.matrix[x * 5] = linalg::C{x == 3 ? -1.0 : 1.0, 0};
    }
    list.push_back(std::move(g));
  }
  return list;
}

}  // namespace kiv_zuverur::zuverur_fabric::sv64_testing
