// The fusion width of a scheduled run, chosen from measured costs.
//
// Wider fused gates cut the number of gates but cost more arithmetic per
// amplitude (a k-qubit gate adds 2^k products per amplitude), while the tiled
// passes already keep the memory traffic down. Which width is cheapest depends
// on the circuit, so it is modelled: the list is fused and staged exactly as
// `StateVector::run_scheduled` would, and every dense gate and every pass over
// memory is priced from a fixed table measured on an 8-core AVX-512 host.
//
// The table is fixed, never timed on the running machine: the same list and
// processor count give the same width everywhere, so a run at the chosen width
// gives the same bits on every machine. A job that names its width keeps it:
// a different width gives different rounding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "numeric/gates.hpp"

namespace kiv_zuverur::zuverur_sv {

// The modelled cost of one width.
struct WidthCost {
  std::uint64_t width = 0;
  std::uint64_t gates = 0;        // gates after fusion
  std::uint64_t passes = 0;       // passes over the whole state
  double seconds_per_amplitude = 0.0;  // modelled time divided by 2^n
};

// The modelled cost of `run_scheduled(gates, width)` on n qubits with
// `processors` processors. The gates must have passed the gate check.
WidthCost width_cost(std::uint32_t n, const std::vector<gates::Gate>& gates, std::uint64_t width,
                     std::size_t processors);

// The width from 1 to `widest` (at least 1) with the least modelled cost; of
// equal costs the narrower.
std::uint64_t choose_width(std::uint32_t n, const std::vector<gates::Gate>& gates, std::uint64_t widest,
                           std::size_t processors);

}  // namespace kiv_zuverur::zuverur_sv
