// The energy model of the landscape emulator: a ternary network of cells
// holding -1, 0 or +1, symmetric couplings of -1, 0 or +1 between distinct
// cells, one whole-number field a cell and one cost every active cell pays.
// Energies are exact 64-bit integers that wrap on overflow, so they are the
// same bits on every machine and never undefined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kiv_zuverur::zuverur_landscape::energy {

// A state: one cell value (-1, 0 or +1) per cell, in the variables' order.
using State = std::vector<std::int8_t>;

// Two's-complement arithmetic that wraps instead of overflowing.
constexpr std::int64_t wrapping_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr std::int64_t wrapping_sub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
constexpr std::int64_t wrapping_mul(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

struct Landscape {
  std::vector<std::int8_t> couplings;  // n x n, row-major, symmetric, zero diagonal
  std::vector<std::int64_t> fields;
  std::size_t n = 0;
  std::int64_t cost = 0;  // never below 0

  Landscape() = default;
  // n cells with every coupling, field and the cost 0.
  explicit Landscape(std::size_t cells);

  // Writes c at (i, j) and (j, i). Stops the program unless i != j, both are
  // cells and c is -1, 0 or +1.
  void couple(std::size_t i, std::size_t j, int c);

  // E(s) = -sum_{i<j} c_ij s_i s_j + sum_i (cost |s_i| - h_i s_i), wrapping.
  // Stops the program unless the state has n cells.
  std::int64_t energy(std::span<const std::int8_t> state) const;

  // The most non-zero couplings of any row, at least 1.
  std::size_t coupling_scale() const;

  bool operator==(const Landscape&) const = default;
};

// The same model with the real coupling sizes a program wrote.
struct Weights {
  std::vector<double> couplings;  // n x n, row-major
  std::vector<std::int64_t> fields;
  std::size_t n = 0;
  std::int64_t cost = 0;

  // The integer part (cost and fields) less the coupling sum, which is
  // accumulated in a fixed order. The state must have n cells.
  double energy(std::span<const std::int8_t> state) const;

  bool operator==(const Weights&) const = default;
};

}  // namespace kiv_zuverur::zuverur_landscape::energy
