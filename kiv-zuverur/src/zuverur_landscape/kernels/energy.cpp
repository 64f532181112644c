/*
 * Computes the energy of a state under whole couplings (`Landscape`) and under real ones
 * (`Weights`), with `own_terms` giving the cost and field part of both. Each walks the part of the
 * row-major matrix above the diagonal, so a pair counts once although `couple` stores it twice.
 */
#include "zuverur_landscape/kernels/energy.hpp"

#include <algorithm>

#include "result.hpp"

namespace kiv_zuverur::zuverur_landscape::energy {

namespace {

// sum_i (cost |s_i| - h_i s_i), wrapping.
std::int64_t own_terms(std::span<const std::int8_t> state, std::span<const std::int64_t> fields, std::int64_t cost) {
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < state.size(); ++i) {
    const std::int64_t s = state[i];
    // With cost 1 and field 2, a cell at +1 adds 1 - 2 = -1 and a cell at -1 adds 1 + 2 = 3.
    // `fields` must be at least as long as `state`.
    sum = wrapping_add(sum, wrapping_sub(wrapping_mul(cost, s < 0 ? -s : s), wrapping_mul(s, fields[i])));
  }
  return sum;
}

}  // namespace

Landscape::Landscape(std::size_t cells) : couplings(cells * cells, 0), fields(cells, 0), n(cells) {}

void Landscape::couple(std::size_t i, std::size_t j, int c) {
  if (i == j || i >= n || j >= n) stop_program("a coupling joins two different variables");
  if (c < -1 || c > 1) stop_program("a coupling is \u22121, 0 or +1");
  // Writing both places keeps the matrix symmetric. A second call for the same pair replaces the
  // first value, and c = 0 removes the coupling.
  couplings[i * n + j] = static_cast<std::int8_t>(c);
  couplings[j * n + i] = static_cast<std::int8_t>(c);
}

std::int64_t Landscape::energy(std::span<const std::int8_t> state) const {
  if (state.size() != n) stop_program("one state a variable");
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // A cell at 0 makes each product in its row 0, so skipping it leaves the sum unchanged.
    if (state[i] == 0) continue;
    const std::int8_t* row = couplings.data() + i * n;
    for (std::size_t j = i + 1; j < n; ++j) sum = wrapping_sub(sum, row[j] * state[i] * state[j]);
  }
  return wrapping_add(sum, own_terms(state, fields, cost));
}

std::size_t Landscape::coupling_scale() const {
  std::size_t most = 1;
  for (std::size_t i = 0; i < n; ++i) {
    const auto row = couplings.begin() + static_cast<std::ptrdiff_t>(i * n);
    most = std::max(most, static_cast<std::size_t>(std::count_if(row, row + static_cast<std::ptrdiff_t>(n),
                                                                   [](std::int8_t c) { return c != 0; })));
  }
  return most;
}

double Weights::energy(std::span<const std::int8_t> state) const {
  double coupled = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      // Floating-point addition rounds, so the order of these loops is part of the result: summing
      // the pairs in another order could change the last bits.
      coupled += static_cast<double>(state[j]) * (static_cast<double>(state[i]) * couplings[i * n + j]);
    }
  }
  return static_cast<double>(own_terms(state, fields, cost)) - coupled;
}

}  // namespace kiv_zuverur::zuverur_landscape::energy
