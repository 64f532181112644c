// Dense gates the tests of the noisy simulators build their circuits from.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "gates.hpp"

namespace kiv_zuverur::noisy_testing {

// Builds one-qubit gates through gates::one and controlled gates by filling a dense matrix
// directly, with the first listed qubit as the highest bit of the row and column index.
inline gates::Gate h(std::uint32_t q) {
  const double r = 1.0 / std::sqrt(2.0);
  return gates::one(q, {linalg::C{r, 0}, linalg::C{r, 0}, linalg::C{r, 0}, linalg::C{-r, 0}});
}

inline gates::Gate rx(std::uint32_t q, double t) {
  // The half angle makes t = 2π give minus the identity; the period is 4π.
  const double c = std::cos(t / 2), s = std::sin(t / 2);
  return gates::one(q, {linalg::C{c, 0}, linalg::C{0, -s}, linalg::C{0, -s}, linalg::C{c, 0}});
}

inline gates::Gate ry(std::uint32_t q, double t) {
  const double c = std::cos(t / 2), s = std::sin(t / 2);
  return gates::one(q, {linalg::C{c, 0}, linalg::C{-s, 0}, linalg::C{s, 0}, linalg::C{c, 0}});
}

inline gates::Gate cx(std::uint32_t c, std::uint32_t t) {
  gates::Gate g{{c, t}, std::vector<linalg::C>(16)};
  // The index is 2c + t: entries 0 and 5 keep rows 0 and 1, while 11 (row 2, column 3) and 14 (row
  // 3, column 2) flip t when c is 1.
  g.matrix[0] = g.matrix[5] = g.matrix[11] = g.matrix[14] = linalg::C{1, 0};
  return g;
}

inline gates::Gate ccx(std::uint32_t a, std::uint32_t b, std::uint32_t t) {
  gates::Gate g{{a, b, t}, std::vector<linalg::C>(64)};
  for (std::size_t i = 0; i < 6; ++i) g.matrix[i * 8 + i] = linalg::C{1, 0};
  // Rows 6 and 7 are 4a + 2b + t with a = b = 1, so only there is t flipped.
  g.matrix[6 * 8 + 7] = g.matrix[7 * 8 + 6] = linalg::C{1, 0};
  return g;
}

}  // namespace kiv_zuverur::noisy_testing
