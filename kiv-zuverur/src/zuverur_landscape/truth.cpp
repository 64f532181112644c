#include "zuverur_landscape/truth.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "numeric/tolerance.hpp"
#include "zuverur_landscape/kernels/settle.hpp"

namespace kiv_zuverur::zuverur_landscape::truth {

namespace {

bool passes_every_check(const program::Program& program, std::span<const std::int8_t> arrangement) {
  return std::all_of(program.notes.checks.begin(), program.notes.checks.end(),
                     [&](const program::Check& check) { return program::passes(check, arrangement); });
}

// The declared couplings of one cell towards the cells after it, in column
// order: the only terms of the weights energy that can be other than zero.
struct Later {
  std::size_t column;
  double weight;
};

// The weights energy of every arrangement, term for term in the order of
// `energy::Weights::energy` but without the terms that are ±0 (a cell at 0
// or an undeclared pair): adding ±0 never changes a sum that starts at +0,
// so the bits are the same. The integer part is kept as the arrangement
// changes, since wrapping sums do not depend on their order.
class WeightsEnergy {
 public:
  explicit WeightsEnergy(const energy::Weights& weights) : weights_(weights), starts_{0} {
    const std::size_t n = weights.n;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        const double w = weights.couplings[i * n + j];
        if (w != 0.0) later_.push_back({j, w});
      }
      starts_.push_back(later_.size());
    }
    finite_ = std::all_of(weights.couplings.begin(), weights.couplings.end(),
                          [](double w) { return std::isfinite(w); });
  }

  double of(std::span<const std::int8_t> cells, std::int64_t own) const {
    if (!finite_) return weights_.energy(cells);  // infinities times 0 are not 0
    double coupled = 0.0;
    for (std::size_t i = 0; i < weights_.n; ++i) {
      const std::int8_t s = cells[i];
      if (s == 0) continue;
      for (std::size_t k = starts_[i]; k < starts_[i + 1]; ++k) {
        const std::int8_t t = cells[later_[k].column];
        if (t != 0) coupled += static_cast<double>(t) * (static_cast<double>(s) * later_[k].weight);
      }
    }
    return static_cast<double>(own) - coupled;
  }

 private:
  const energy::Weights& weights_;
  std::vector<Later> later_;
  std::vector<std::size_t> starts_;
  bool finite_ = true;
};

// cost·|s| − f·s for one cell, wrapping.
std::int64_t own_term(std::int64_t cost, std::int64_t field, std::int8_t s) {
  return energy::wrapping_sub(energy::wrapping_mul(cost, s < 0 ? -s : s), energy::wrapping_mul(field, s));
}

}  // namespace

Result<std::optional<Truth>> of_landscape(const program::Program& program) {
  const energy::Landscape& landscape = program.landscape;
  if (landscape.n > kMostVariables) return std::optional<Truth>{};
  const settle::Workload workload(landscape);
  const std::size_t n = workload.n;
  const bool has_checks = !program.notes.checks.empty();

  std::vector<std::int8_t> cells(n, -1);
  std::vector<std::int8_t> directions(n, 1);
  std::vector<std::int64_t> fields(n);
  for (std::size_t i = 0; i < n; ++i) fields[i] = workload.field(cells, i);
  std::int64_t energy = landscape.energy(cells);

  Truth truth;
  truth.arrangements = 1;
  truth.best = cells;
  truth.at_lowest = 1;
  std::uint64_t passing = !has_checks || passes_every_check(program, cells) ? 1 : 0;
  std::int64_t lowest = energy;

  // Reflected ternary Gray order: each step moves one cell by one unit, so
  // the energy and the neighbours' fields follow in the cell's row length.
  for (;;) {
    std::size_t i = 0;
    while (i < n && (cells[i] + directions[i] < -1 || cells[i] + directions[i] > 1)) {
      directions[i] = static_cast<std::int8_t>(-directions[i]);
      ++i;
    }
    if (i == n) break;
    const std::int8_t d = directions[i];
    const std::int8_t old = cells[i];
    const std::int8_t now = static_cast<std::int8_t>(old + d);
    const std::int64_t size_change = (now < 0 ? -now : now) - (old < 0 ? -old : old);
    energy = energy::wrapping_add(
        energy, energy::wrapping_sub(energy::wrapping_mul(workload.cost, size_change), energy::wrapping_mul(fields[i], d)));
    cells[i] = now;
    for (std::size_t k = workload.row_starts[i]; k < workload.row_starts[i + 1]; ++k) {
      fields[workload.columns[k]] = energy::wrapping_add(fields[workload.columns[k]], d * workload.values[k]);
    }
    ++truth.arrangements;

    if (energy < lowest) {
      lowest = energy;
      std::copy(cells.begin(), cells.end(), truth.best.begin());
      truth.at_lowest = 1;
      if (has_checks) passing = passes_every_check(program, cells) ? 1 : 0;
    } else if (energy == lowest) {
      ++truth.at_lowest;
      if (has_checks && passes_every_check(program, cells)) ++passing;
    }
  }
  truth.lowest = static_cast<double>(lowest);
  if (has_checks) truth.at_lowest_passing = passing;
  return std::optional<Truth>{std::move(truth)};
}

Result<std::optional<Truth>> of_weights(const program::Program& program) {
  if (!program.weights || program.weights->n > kMostVariables) return std::optional<Truth>{};
  const energy::Weights& weights = *program.weights;
  const std::size_t n = weights.n;
  const WeightsEnergy weighed(weights);

  std::vector<std::int8_t> cells(n, -1);
  std::int64_t own = 0;
  for (std::size_t i = 0; i < n; ++i) own = energy::wrapping_add(own, own_term(weights.cost, weights.fields[i], -1));

  Truth truth;
  truth.best = cells;
  double lowest = std::numeric_limits<double>::infinity();
  // Plain ternary counting, cell 0 fastest.
  for (;;) {
    const double e = weighed.of(cells, own);
    if (e < lowest - tolerance::kSameEnergy) {
      lowest = e;
      std::copy(cells.begin(), cells.end(), truth.best.begin());
      truth.at_lowest = 1;
    } else if (std::fabs(e - lowest) <= tolerance::kSameEnergy) {
      ++truth.at_lowest;
    }
    ++truth.arrangements;

    std::size_t i = 0;
    while (i < n && cells[i] == 1) {
      own = energy::wrapping_sub(own, own_term(weights.cost, weights.fields[i], 1));
      cells[i] = -1;
      own = energy::wrapping_add(own, own_term(weights.cost, weights.fields[i], -1));
      ++i;
    }
    if (i == n) break;
    own = energy::wrapping_sub(own, own_term(weights.cost, weights.fields[i], cells[i]));
    ++cells[i];
    own = energy::wrapping_add(own, own_term(weights.cost, weights.fields[i], cells[i]));
  }
  truth.lowest = lowest;
  return std::optional<Truth>{std::move(truth)};
}

}  // namespace kiv_zuverur::zuverur_landscape::truth
