// The field values the cells of a workload can meet, merged into one dense
// table shared by all cells: it sizes the sampler's tables and the capacity
// checks of members.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "zuverur_landscape/kernels/settle.hpp"

namespace kiv_zuverur::zuverur_landscape::reach {

struct Reach {
  // A field value v of cell i has the table index v + offsets[i].
  std::vector<std::int64_t> offsets;
  // Inclusive (low, high) ranges: disjoint, ascending and not adjacent.
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
  // The distinct field values in all: the table's size.
  std::int64_t entries = 0;
  bool operator==(const Reach&) const = default;
};

// Each cell's interval h_i -/+ (its coupling count), merged where intervals
// overlap or touch; saturating at the 64-bit limits.
Reach reach(const settle::Workload& workload);

}  // namespace kiv_zuverur::zuverur_landscape::reach
