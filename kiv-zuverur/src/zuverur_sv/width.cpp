#include "zuverur_sv/width.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::zuverur_sv {

namespace {

// Nanoseconds per amplitude for one dense gate of k qubits inside a tile held
// in cache, on one core, in the AVX-512 form (zuverur_sv.perf.cpp,
// BM_TileKernel, on the 8-core AVX-512 host). Index k; entry 0 unused.
// Gates whose lowest bit is below 3 (and every 5-qubit gate) put the matrix
// rows in the lanes, one group at a time.
constexpr std::array<double, 6> kDenseNs = {0.0, 0.4, 0.8, 1.7, 3.5, 8.5};
constexpr std::array<double, 6> kDenseLowNs = {0.0, 0.6, 1.5, 2.9, 4.2, 8.4};
// A diagonal gate: one multiplication per amplitude whose entry is not 1.
constexpr double kDiagonalNs = 0.5;
// One pass over the whole state in memory (both arrays read and written, 32
// bytes per amplitude at the host's 76 GB/s), shared by all cores.
constexpr double kPassNs = 0.42;

bool diagonal_gate(const gates::Gate& g) {
  const std::size_t dim = std::size_t{1} << g.qubits.size();
  for (std::size_t r = 0; r < dim; ++r)
    for (std::size_t c = 0; c < dim; ++c)
      if (r != c && !(g.matrix[r * dim + c].re == 0.0 && g.matrix[r * dim + c].im == 0.0)) return false;
  return true;
}

double gate_ns(std::uint32_t n, const gates::Gate& g) {
  if (diagonal_gate(g)) return kDiagonalNs;
  const std::size_t k = g.qubits.size();
  const std::uint32_t highest_qubit = *std::max_element(g.qubits.begin(), g.qubits.end());
  const bool low = n - 1 - highest_qubit < 3;
  if (k <= 5) return low ? kDenseLowNs[k] : kDenseNs[k];
  // Wider gates: twice the products per added qubit, and no fixed-size
  // kernel.
  return 1.5 * kDenseLowNs[5] * static_cast<double>(std::uint64_t{1} << (k - 5));
}

}  // namespace

WidthCost width_cost(std::uint32_t n, const std::vector<gates::Gate>& list, std::uint64_t width,
                     std::size_t processors) {
  WidthCost cost;
  cost.width = width;
  const std::vector<gates::Gate> fused = width >= 2 ? fuse(list, width) : list;
  const detail::Schedule plan = detail::schedule(n, fused, processors);
  cost.gates = fused.size();
  cost.passes = plan.plain ? fused.size() : plan.stages.size();
  // States below 2^19 amplitudes run on one thread.
  const double threads = n >= 19 ? static_cast<double>(std::max<std::size_t>(processors, 1)) : 1.0;
  double compute = 0.0;
  for (const auto& g : fused) compute += gate_ns(n, g);
  cost.seconds_per_amplitude = (compute / threads + static_cast<double>(cost.passes) * kPassNs) * 1e-9;
  return cost;
}

std::uint64_t choose_width(std::uint32_t n, const std::vector<gates::Gate>& list, std::uint64_t widest,
                           std::size_t processors) {
  std::uint64_t best = 1;
  double best_cost = width_cost(n, list, 1, processors).seconds_per_amplitude;
  for (std::uint64_t w = 2; w <= widest; ++w) {
    const double c = width_cost(n, list, w, processors).seconds_per_amplitude;
    if (c < best_cost) {
      best = w;
      best_cost = c;
    }
  }
  return best;
}

}  // namespace kiv_zuverur::zuverur_sv
