// The classical baselines a comparison sets beside the emulator: simulated
// annealing, tabu search and greedy descent on the same landscape and the
// same budget of operations. Each is a function of its inputs and its seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "splitmix.hpp"
#include "zuverur_landscape/kernels/energy.hpp"
#include "zuverur_landscape/kernels/settle.hpp"

namespace kiv_zuverur::zuverur_landscape::classical {

// The best arrangement a search met and its energy, the coupling entries it
// read and the candidate values it weighed. A search stops once the last
// two together reach its budget.
struct Outcome {
  energy::State best;
  std::int64_t best_energy = 0;
  std::uint64_t work = 0;
  std::uint64_t evaluations = 0;
  bool operator==(const Outcome&) const = default;
};

// The state one search moves through: the current cells with their local
// fields and energy kept up to date move by move, and the best met so far.
// Every draw of a search comes from the one generator it is given.
class Search {
 public:
  // A random arrangement (one draw a cell, in index order), its fields and
  // its energy; it is the best so far. The workload and the landscape must
  // be of one program and outlive the search.
  Search(const settle::Workload& workload, const energy::Landscape& landscape, splitmix::SplitMix64& rng);

  // A fresh random arrangement; it becomes the best only when strictly lower.
  void restart(splitmix::SplitMix64& rng);
  // The energy change of setting cell i to b.
  std::int64_t change(std::size_t i, std::int8_t b) const;
  // Sets cell i to b, which changes the energy by `delta`.
  void apply(std::size_t i, std::int8_t b, std::int64_t delta);
  // Counts `count` candidate evaluations.
  void evaluated(std::uint64_t count) { evaluations_ += count; }
  // Whether work and evaluations together have reached the budget.
  bool spent(std::uint64_t budget) const;

  std::size_t size() const { return cells_.size(); }
  std::int8_t cell(std::size_t i) const { return cells_[i]; }
  std::int64_t energy() const { return energy_; }
  std::int64_t best_energy() const { return best_energy_; }
  const energy::State& cells() const { return cells_; }
  const std::vector<std::int64_t>& fields() const { return fields_; }

  Outcome outcome() const;

 private:
  void draw_cells(splitmix::SplitMix64& rng);
  // Copies the current cells to the best before they change, when they are it.
  void keep_best();

  const settle::Workload& workload_;
  energy::State cells_;
  std::vector<std::int64_t> fields_;
  // The best so far; while `at_best` holds, the current cells are the best
  // and this copy is stale, which saves a copy for every step of a descent.
  energy::State best_;
  bool at_best_ = true;
  std::int64_t energy_ = 0;
  std::int64_t best_energy_ = 0;
  std::uint64_t work_ = 0;
  std::uint64_t evaluations_ = 0;
};

// The two values a cell can move to, lower first.
struct Candidates {
  std::int8_t low, high;
};
Candidates candidates(std::int8_t current);

// Tabu search starts again after this many iterations without a new low.
std::uint64_t tabu_patience(std::size_t cells);
// The tabu entry of a cell moved at iteration t, from one draw z: the cell
// is tabu in every later iteration below it.
std::uint64_t tabu_until(std::uint64_t t, std::size_t cells, std::uint64_t z);

Outcome simulated_annealing(const settle::Workload& workload, const energy::Landscape& landscape,
                            std::uint64_t budget, std::uint64_t seed);
Outcome tabu_search(const settle::Workload& workload, const energy::Landscape& landscape, std::uint64_t budget,
                    std::uint64_t seed);
Outcome greedy_descent(const settle::Workload& workload, const energy::Landscape& landscape, std::uint64_t budget,
                       std::uint64_t seed);

}  // namespace kiv_zuverur::zuverur_landscape::classical
