// The classical baselines a comparison sets beside the emulator: simulated
// annealing, tabu search and greedy descent on the same landscape and the
// same budget of operations.
#pragma once

#include <cstdint>

#include "result.hpp"
#include "zuverur_landscape/energy.hpp"
#include "zuverur_landscape/settle.hpp"

namespace kiv_zuverur::zuverur_landscape::classical {

// The best arrangement a search met, its energy, the field updates it made
// and the candidate values it weighed; a search stops once the last two
// together reach the budget.
struct Best {
  energy::State state;
  std::int64_t energy = 0;
  std::uint64_t accumulates = 0;
  std::uint64_t evaluations = 0;
  bool operator==(const Best&) const = default;
};

Result<Best> simulated_annealing(const settle::Workload& workload, const energy::Landscape& landscape,
                                 std::uint64_t budget, std::uint64_t seed);
Result<Best> tabu_search(const settle::Workload& workload, const energy::Landscape& landscape, std::uint64_t budget,
                         std::uint64_t seed);
Result<Best> greedy_descent(const settle::Workload& workload, const energy::Landscape& landscape,
                            std::uint64_t budget, std::uint64_t seed);

}  // namespace kiv_zuverur::zuverur_landscape::classical
