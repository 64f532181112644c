#include "zuverur_landscape/classical.hpp"

#include <string>

namespace kiv_zuverur::zuverur_landscape::classical {

namespace {

// least form: the classical baselines are not built yet; a comparison is
// refused rather than shown a baseline that never ran.
Error baseline_not_built(const char* name) {
  return Error{"The classical baseline " + std::string(name) + " is not built into this engine yet."};
}

}  // namespace

Result<Best> simulated_annealing(const settle::Workload&, const energy::Landscape&, std::uint64_t, std::uint64_t) {
  return baseline_not_built("simulated annealing");
}

Result<Best> tabu_search(const settle::Workload&, const energy::Landscape&, std::uint64_t, std::uint64_t) {
  return baseline_not_built("tabu search");
}

Result<Best> greedy_descent(const settle::Workload&, const energy::Landscape&, std::uint64_t, std::uint64_t) {
  return baseline_not_built("greedy descent");
}

}  // namespace kiv_zuverur::zuverur_landscape::classical
