/*
 * Looks for low-energy arrangements of cells valued -1, 0 or +1 by changing one cell at a time.
 * Each search seeds a generator, builds a Search from it, prices moves with change and carries out
 * the chosen ones with apply until the budget is spent. Search keeps the local fields current, so
 * pricing a move reads no couplings and applying it reads one row. Starts, restarts and random
 * choices draw from the same generator, so adding, dropping or reordering a draw changes the
 * results for a given seed.
 */
#include "zuverur_landscape/classical.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/repro.hpp"
#include "result.hpp"

namespace kiv_zuverur::zuverur_landscape::classical {

namespace {

using energy::wrapping_add;
using energy::wrapping_mul;
using energy::wrapping_sub;

// Simulated annealing cools from its start to this temperature.
constexpr double kFinalTemperature = 0.15;
// It makes at least this many sweeps a schedule, and at most 2^24.
constexpr std::uint64_t kFewestSweeps = 4;
constexpr std::uint64_t kMostSweeps = 16777216;

// 1 for a cell at -1 or +1 and 0 for a cell at 0, so the cost is charged once for each nonzero
// cell.
std::int64_t size_of(std::int8_t s) { return s < 0 ? -s : s; }

// The landscape energy of the cells, summed over the workload's rows: each
// coupled pair once (its entry in the lower row), in O(entries). Wrapping
// sums do not depend on their order, so this is the landscape's energy.
std::int64_t energy_of(const settle::Workload& workload, std::span<const std::int8_t> cells) {
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < workload.n; ++i) {
    const std::int64_t s = cells[i];
    sum = wrapping_add(sum, wrapping_sub(wrapping_mul(workload.cost, size_of(cells[i])),
                                         wrapping_mul(workload.fields[i], s)));
    // A cell at 0 adds nothing to any pair, so its row can be skipped.
    if (s == 0) continue;
    for (std::size_t k = workload.row_starts[i]; k < workload.row_starts[i + 1]; ++k) {
      if (workload.columns[k] > i) sum = wrapping_sub(sum, workload.values[k] * s * cells[workload.columns[k]]);
    }
  }
  return sum;
}

std::uint64_t longest_row(const settle::Workload& workload) {
  std::uint64_t most = 0;
  for (std::size_t i = 0; i < workload.n; ++i) most = std::max<std::uint64_t>(most, workload.row_starts[i + 1] - workload.row_starts[i]);
  return most;
}

}  // namespace

// The current value is never among the two, and low is always below high; greedy descent relies on
// that order to settle ties.
Candidates candidates(std::int8_t current) {
  if (current < 0) return {0, 1};
  if (current > 0) return {-1, 0};
  return {-1, 1};
}

// Up to four cells share a patience of 80; ten cells get 200.
std::uint64_t tabu_patience(std::size_t cells) { return 20 * std::max<std::uint64_t>(cells, 4); }

// Iterations count from 1, since t - 1 is unsigned. With 10 cells, t = 5 and z = 4, the quarter is
// 2 and the entry is 4 + 2 + 2 + 4 = 12, so the cell is tabu in iterations 6 to 11.
std::uint64_t tabu_until(std::uint64_t t, std::size_t cells, std::uint64_t z) {
  const std::uint64_t quarter = cells / 4;
  return (t - 1) + quarter + 2 + z % (quarter + 3);
}

// The landscape serves only for the size check; energies and fields come from the workload.
// Computing the first fields counts as reading every coupling entry, so work starts at nnz and a
// budget no larger than that is spent before the first move.
Search::Search(const settle::Workload& workload, const energy::Landscape& landscape, splitmix::SplitMix64& rng)
    : workload_(workload), cells_(workload.n), fields_(workload.n), best_(workload.n) {
  if (landscape.n != workload.n) stop_program("a search's workload and landscape are of one program");
  draw_cells(rng);
  best_energy_ = energy_;
  at_best_ = true;
  work_ = workload.nnz();
}

// Overwrites the cells, so a best that lives only in them must be saved first. All cells are drawn
// before any field is computed, because a field depends on the other cells.
void Search::draw_cells(splitmix::SplitMix64& rng) {
  for (auto& cell : cells_) cell = static_cast<std::int8_t>(static_cast<int>(rng.next() % 3) - 1);
  for (std::size_t i = 0; i < cells_.size(); ++i) fields_[i] = workload_.field(cells_, i);
  energy_ = energy_of(workload_, cells_);
}

// Must run before the cells change. Once the copy is made, further calls do nothing until a new
// best is met.
void Search::keep_best() {
  if (!at_best_) return;
  best_ = cells_;
  at_best_ = false;
}

// The best, the work and the evaluations carry over from one start to the next; only the cells,
// fields and energy are replaced.
void Search::restart(splitmix::SplitMix64& rng) {
  keep_best();
  draw_cells(rng);
  work_ += workload_.nnz();
  if (energy_ < best_energy_) {
    best_energy_ = energy_;
    at_best_ = true;
  }
}

// With cost 2 and field -2, moving from +1 to 0 gives 2 * (0 - 1) - (-1) * (-2) = -4.
std::int64_t Search::change(std::size_t i, std::int8_t b) const {
  const std::int8_t a = cells_[i];
  return wrapping_sub(wrapping_mul(workload_.cost, size_of(b) - size_of(a)), wrapping_mul(b - a, fields_[i]));
}

// The caller must pass the delta that change gives for the current cells; it is not checked, and a
// stale one would put the energy out of step with the cells.
void Search::apply(std::size_t i, std::int8_t b, std::int64_t delta) {
  const std::int64_t next = wrapping_add(energy_, delta);
  // Leaving the best for anything not strictly lower loses it: keep a copy.
  if (next >= best_energy_) keep_best();
  // Taken before the cell is overwritten. A move from -1 to +1 is a step of 2, so a neighbour
  // coupled by 1 sees its field rise by 2.
  const int step = b - cells_[i];
  cells_[i] = b;
  energy_ = next;
  const std::size_t begin = workload_.row_starts[i];
  const std::size_t end = workload_.row_starts[i + 1];
  for (std::size_t k = begin; k < end; ++k) {
    fields_[workload_.columns[k]] = wrapping_add(fields_[workload_.columns[k]], workload_.values[k] * step);
  }
  work_ += end - begin;
  if (energy_ < best_energy_) {
    best_energy_ = energy_;
    at_best_ = true;
  }
}

bool Search::spent(std::uint64_t budget) const {
  // A sum that would overflow is held at the maximum, so it counts as spent instead of wrapping to
  // a small number.
  const std::uint64_t used = work_ > std::numeric_limits<std::uint64_t>::max() - evaluations_
                                 ? std::numeric_limits<std::uint64_t>::max()
                                 : work_ + evaluations_;
  return used >= budget;
}

Outcome Search::outcome() const { return {at_best_ ? cells_ : best_, best_energy_, work_, evaluations_}; }

Outcome simulated_annealing(const settle::Workload& workload, const energy::Landscape& landscape,
                            std::uint64_t budget, std::uint64_t seed) {
  splitmix::SplitMix64 rng(seed);
  Search search(workload, landscape, rng);
  const std::size_t n = search.size();
  if (n == 0) return search.outcome();

  // The floor of 1.0 keeps the start above the final temperature, so the schedule always cools. A
  // longest row of 16 entries with cost 2 gives a start of 6.
  const double start = std::max({1.5 * std::sqrt(static_cast<double>(longest_row(workload))),
                                 static_cast<double>(workload.cost), 1.0});
  // An estimate of one sweep's operations, used to fit a schedule into about a quarter of the
  // budget. With 40 entries and 10 cells it is 20, so a budget of 8000 gives 100 sweeps. The lower
  // clamp also keeps sweeps - 1 from being zero below.
  const std::uint64_t per_sweep = std::max<std::uint64_t>(1, workload.nnz() / 4 + n);
  const std::uint64_t sweeps = std::clamp(budget / 4 / per_sweep, kFewestSweeps, kMostSweeps);
  const double factor = repro::exp(repro::ln(kFinalTemperature / start) / static_cast<double>(sweeps - 1));

  for (;;) {
    double temperature = start;
    for (std::uint64_t sweep = 0; sweep < sweeps; ++sweep) {
      const double beta = -1.0 / temperature;
      for (std::size_t i = 0; i < n; ++i) {
        if (search.spent(budget)) return search.outcome();
        search.evaluated(1);
        const Candidates both = candidates(search.cell(i));
        const std::int8_t b = rng.next() % 2 == 0 ? both.low : both.high;
        const std::int64_t delta = search.change(i, b);
        // Only a rise in energy draws a second number. A rise of 2 at temperature 2 is accepted
        // with chance exp(-1), about 0.37.
        if (delta <= 0 || rng.next_double() < repro::exp(static_cast<double>(delta) * beta)) search.apply(i, b, delta);
      }
      temperature = temperature * factor;
    }
    if (search.spent(budget)) return search.outcome();
    search.restart(rng);
  }
}

Outcome tabu_search(const settle::Workload& workload, const energy::Landscape& landscape, std::uint64_t budget,
                    std::uint64_t seed) {
  splitmix::SplitMix64 rng(seed);
  Search search(workload, landscape, rng);
  const std::size_t n = search.size();
  // The loop tests the budget only after a whole iteration, so a budget already spent has to be
  // caught here.
  if (n == 0 || search.spent(budget)) return search.outcome();

  std::vector<std::uint64_t> tabu_entries(n, 0);
  const std::uint64_t patience = tabu_patience(n);
  // The lowest energy since the latest start, kept apart from the overall best so that a new start
  // gets its full patience even while it is still above that best.
  std::int64_t run_best = search.energy();
  std::uint64_t last_gain = 0;
  for (std::uint64_t t = 1;; ++t) {
    bool chosen = false;
    std::size_t chosen_cell = 0;
    std::int8_t chosen_value = 0;
    std::int64_t chosen_delta = 0;
    std::uint64_t ties = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const bool tabu = tabu_entries[i] > t;
      const Candidates both = candidates(search.cell(i));
      search.evaluated(2);
      for (const std::int8_t b : {both.low, both.high}) {
        const std::int64_t delta = search.change(i, b);
        // A tabu move competes only when it would beat the best met so far.
        if (tabu && !(wrapping_add(search.energy(), delta) < search.best_energy())) continue;
        // The lowest change wins even when it raises the energy, which is how the search climbs
        // out of a local minimum.
        bool take = !chosen || delta < chosen_delta;
        if (take) {
          ties = 0;
        } else if (delta == chosen_delta) {
          // Each of k equal candidates ends up chosen with chance 1/k.
          const std::uint64_t k = ties + 2;
          ++ties;
          take = rng.next() % k == 0;
        }
        if (take) {
          chosen = true;
          chosen_cell = i;
          chosen_value = b;
          chosen_delta = delta;
        }
      }
    }
    // If every move is tabu nothing changes, but the iteration still counts, so entries run out
    // and the budget is used up.
    if (chosen) {
      search.apply(chosen_cell, chosen_value, chosen_delta);
      tabu_entries[chosen_cell] = tabu_until(t, n, rng.next());
    }
    if (search.energy() < run_best) {
      run_best = search.energy();
      last_gain = t;
    }
    // With patience 80 and the last gain at iteration 10, the restart comes at iteration 91.
    if (t - last_gain > patience) {
      search.restart(rng);
      // The iteration count runs on across restarts, so old entries would otherwise still bar
      // cells of the new arrangement.
      std::fill(tabu_entries.begin(), tabu_entries.end(), 0);
      run_best = search.energy();
      last_gain = t;
    }
    if (search.spent(budget)) return search.outcome();
  }
}

Outcome greedy_descent(const settle::Workload& workload, const energy::Landscape& landscape, std::uint64_t budget,
                       std::uint64_t seed) {
  splitmix::SplitMix64 rng(seed);
  Search search(workload, landscape, rng);
  const std::size_t n = search.size();
  if (n == 0) return search.outcome();

  // The budget is tested between passes, so a pass that has begun always finishes and may overrun
  // it.
  while (!search.spent(budget)) {
    bool moved = false;
    for (std::size_t i = 0; i < n; ++i) {
      const Candidates both = candidates(search.cell(i));
      const std::int64_t low = search.change(i, both.low);
      const std::int64_t high = search.change(i, both.high);
      search.evaluated(2);
      // True exactly when at least one candidate lowers the energy. Moves that leave it unchanged
      // are refused, as they could keep a pass moving without end on level ground. Later cells in
      // the pass already see the fields this move changed.
      if (low < 0 || high < std::min<std::int64_t>(low, 0)) {
        if (high < low) {
          search.apply(i, both.high, high);
        } else {
          search.apply(i, both.low, low);
        }
        moved = true;
      }
    }
    // A local minimum: start again elsewhere while the budget lasts.
    if (!moved && !search.spent(budget)) search.restart(rng);
  }
  return search.outcome();
}

}  // namespace kiv_zuverur::zuverur_landscape::classical
