// The exact truth of a small landscape: every arrangement checked, the
// lowest energy, how many arrangements reach it and how many of those pass
// the program's checks; the same over the declared weights.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "result.hpp"
#include "zuverur_landscape/kernels/energy.hpp"
#include "zuverur_landscape/program.hpp"

namespace kiv_zuverur::zuverur_landscape::truth {

// Programs of at most this many variables have a truth (3^16 arrangements).
inline constexpr std::size_t kMostVariables = 16;

struct Truth {
  std::uint64_t arrangements = 0;
  double lowest = 0.0;
  std::uint64_t at_lowest = 0;
  std::optional<std::uint64_t> at_lowest_passing;  // only when the program has checks
  energy::State best;                              // the first arrangement met at the lowest
  bool operator==(const Truth&) const = default;
};

// The integer truth of the program's landscape; nothing above kMostVariables.
Result<std::optional<Truth>> of_landscape(const program::Program& program);
// The truth over the declared weights (energies within 1e-9 tie); nothing
// without weights or above kMostVariables.
Result<std::optional<Truth>> of_weights(const program::Program& program);

}  // namespace kiv_zuverur::zuverur_landscape::truth
