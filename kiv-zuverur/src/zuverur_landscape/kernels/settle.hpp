// The sparse form of a landscape that the kernels run on, its local fields
// and deterministic sweep, and the settling kernel: sweep until the state
// rests, flips between two states, or the sweep budget runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zuverur_landscape/kernels/energy.hpp"

namespace kiv_zuverur::zuverur_landscape::settle {

using energy::State;

// How a chain ended.
enum class Ending : std::uint8_t { AtRest = 0, TwoCycle = 1, NotAtRest = 2 };

// What one kernel call (one chain) gives back. Equal outcomes are equal in
// every field, which is what an audit's re-run compares.
struct Outcome {
  State state;
  std::uint64_t accumulates = 0;  // coupling multiply-accumulates performed
  std::uint64_t draws = 0;        // random draws (none when settling)
  std::uint32_t sweeps = 0;
  Ending ending = Ending::NotAtRest;
  bool operator==(const Outcome&) const = default;
};

struct Workload {
  // Row i's entries are row_starts[i] .. row_starts[i + 1] of `columns` and
  // `values`, in ascending column order; only non-zero couplings have one.
  std::vector<std::size_t> row_starts;
  std::vector<std::uint32_t> columns;
  std::vector<std::int8_t> values;
  std::vector<std::int64_t> fields;
  std::size_t n = 0;
  std::int64_t cost = 0;

  // From a landscape's n x n couplings, its fields and its cost. Stops the
  // program on couplings that are not n x n, fields that are not one a
  // cell, or a negative cost.
  Workload(std::size_t cells, std::span<const std::int8_t> couplings, std::span<const std::int64_t> cell_fields,
           std::int64_t cell_cost);
  explicit Workload(const energy::Landscape& landscape);

  // The entry count: the multiply-accumulates of one sweep.
  std::size_t nnz() const { return columns.size(); }

  // h_i plus the coupled cells' values, wrapping; the cell's own value never enters.
  std::int64_t field(std::span<const std::int8_t> state, std::size_t i) const;
  // One synchronous sweep: each cell takes +1 above the cost, -1 below
  // minus the cost, and 0 otherwise.
  State sweep(std::span<const std::int8_t> state) const;
  // A bound on the magnitude of every local field of every state.
  std::int64_t field_bound() const;
  // Sweeps from `start` at most `budget` times. Stops the program unless
  // the state has n cells.
  Outcome settle(std::span<const std::int8_t> start, std::uint32_t budget) const;

  bool operator==(const Workload&) const = default;
};

}  // namespace kiv_zuverur::zuverur_landscape::settle
