/*
 * Packs a landscape's non-zero couplings into rows, then computes local fields, sweeps and settled
 * states from them. `settle` repeats `sweep`, which asks `field` for each cell, and compares the
 * new state with the last two to decide how the chain ended.
 */
#include "zuverur_landscape/kernels/settle.hpp"

#include <algorithm>
#include <limits>

#include "result.hpp"

namespace kiv_zuverur::zuverur_landscape::settle {

namespace {

// |h| as an unsigned number: the most negative value counts as 2^63.
std::uint64_t magnitude(std::int64_t h) {
  return h < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(h) : static_cast<std::uint64_t>(h);
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

Workload::Workload(std::size_t cells, std::span<const std::int8_t> couplings, std::span<const std::int64_t> cell_fields,
                   std::int64_t cell_cost)
    : fields(cell_fields.begin(), cell_fields.end()), n(cells), cost(cell_cost) {
  // These checks come before the loop, which indexes the matrix without testing bounds.
  if (couplings.size() != cells * cells) stop_program("couplings are n\u00d7n");
  if (cell_fields.size() != cells) stop_program("one field a cell");
  if (cell_cost < 0) stop_program("the cost is not negative");
  row_starts.reserve(cells + 1);
  // The leading 0 gives n + 1 entries, so the end of row i can be read at i + 1 even for the last
  // row. A row with no couplings repeats the previous value.
  row_starts.push_back(0);
  for (std::size_t i = 0; i < cells; ++i) {
    for (std::size_t j = 0; j < cells; ++j) {
      const std::int8_t c = couplings[i * cells + j];
      if (c == 0) continue;
      columns.push_back(static_cast<std::uint32_t>(j));
      values.push_back(c);
    }
    row_starts.push_back(columns.size());
  }
}

Workload::Workload(const energy::Landscape& landscape)
    : Workload(landscape.n, landscape.couplings, landscape.fields, landscape.cost) {}

std::int64_t Workload::field(std::span<const std::int8_t> state, std::size_t i) const {
  std::int64_t f = fields[i];
  for (std::size_t k = row_starts[i]; k < row_starts[i + 1]; ++k) {
    f = energy::wrapping_add(f, state[columns[k]] * values[k]);
  }
  return f;
}

State Workload::sweep(std::span<const std::int8_t> state) const {
  // The new values go to a separate state, so each cell sees its neighbours as they were before
  // the sweep and the order of cells does not matter.
  State next(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t f = field(state, i);
    // Both comparisons are strict, and since the cost is not negative they cannot both hold.
    next[i] = f > cost ? 1 : (f < -cost ? -1 : 0);
  }
  return next;
}

std::int64_t Workload::field_bound() const {
  std::uint64_t most = 0;
  for (std::size_t i = 0; i < n; ++i) {
    most = std::max(most, saturating_add(row_starts[i + 1] - row_starts[i], magnitude(fields[i])));
  }
  // The cap comes before the cast, so the result fits a signed 64-bit integer.
  return static_cast<std::int64_t>(std::min<std::uint64_t>(most, std::numeric_limits<std::int64_t>::max()));
}

Outcome Workload::settle(std::span<const std::int8_t> start, std::uint32_t budget) const {
  if (start.size() != n) stop_program("one state a cell");
  Outcome out;
  State current(start.begin(), start.end());
  auto finish = [&](State state, std::uint32_t sweeps, Ending ending) {
    out.state = std::move(state);
    out.sweeps = sweeps;
    out.ending = ending;
    out.accumulates = static_cast<std::uint64_t>(sweeps) * static_cast<std::uint64_t>(nnz());
    return out;
  };
  // The start is returned untested, so even a resting state is reported as `NotAtRest` with a
  // budget of 0.
  if (budget == 0) return finish(std::move(current), 0, Ending::NotAtRest);
  State previous;
  bool has_previous = false;
  State next;
  // The counter is 64 bits wide because a 32-bit one would wrap, and the loop would not end, at
  // the largest budget.
  for (std::uint64_t k = 1; k <= budget; ++k) {
    const auto sweeps = static_cast<std::uint32_t>(k);
    next = sweep(current);
    // The sweep that confirms rest is counted, so a chain that starts at rest reports one sweep.
    if (next == current) return finish(std::move(current), sweeps, Ending::AtRest);
    if (has_previous && next == previous) return finish(std::move(next), sweeps, Ending::TwoCycle);
    previous = std::move(current);
    has_previous = true;
    // Copied and not moved, because `next` is still returned when the budget runs out.
    current = next;
  }
  return finish(std::move(next), budget, Ending::NotAtRest);
}

}  // namespace kiv_zuverur::zuverur_landscape::settle
