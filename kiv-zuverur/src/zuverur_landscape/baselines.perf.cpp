// Time to the target energy of each classical baseline: a planted landscape
// whose lowest energy is known (every coupling agrees with one hidden
// arrangement, every field points the same way, cost 1), on a ring with
// chords of about four couplings a cell. The budget is the smallest power of
// two (from 4 × the entries) whose run with seed 1 reaches the lowest; the
// timed run spends it. "reached" is 0 when no budget up to 2^27 does.
#include <benchmark/benchmark.h>

#include "zuverur_landscape/classical.hpp"

namespace {

using namespace kiv_zuverur::zuverur_landscape;

struct Planted {
  energy::Landscape landscape;
  std::int64_t lowest = 0;
};

Planted planted(std::size_t n) {
  kiv_zuverur::splitmix::SplitMix64 rng(99);
  energy::State hidden(n);
  for (auto& cell : hidden) cell = rng.next() % 2 == 0 ? 1 : -1;
  Planted out{energy::Landscape(n), 0};
  std::int64_t couplings = 0;
  for (std::size_t i = 0; i < n; ++i) {
    for (const std::size_t j : {(i + 1) % n, (i + 7 + rng.next() % (n / 2)) % n}) {
      if (j == i || out.landscape.couplings[i * n + j] != 0) continue;
      out.landscape.couple(i, j, hidden[i] * hidden[j]);
      ++couplings;
    }
    out.landscape.fields[i] = hidden[i];
  }
  out.landscape.cost = 1;
  // Each cell's own term is at least 0 and each coupling's at least -1; the
  // hidden arrangement meets both bounds.
  out.lowest = -couplings;
  return out;
}

constexpr std::uint64_t kMostBudget = std::uint64_t{1} << 27;

template <auto Baseline>
void BM_ToTarget(benchmark::State& state) {
  const Planted problem = planted(static_cast<std::size_t>(state.range(0)));
  const settle::Workload workload(problem.landscape);
  std::uint64_t budget = 4 * workload.nnz();
  bool reached = false;
  for (; budget <= kMostBudget; budget *= 2) {
    if (Baseline(workload, problem.landscape, budget, 1).best_energy <= problem.lowest) {
      reached = true;
      break;
    }
  }
  budget = std::min(budget, kMostBudget);
  for (auto _ : state) {
    classical::Outcome outcome = Baseline(workload, problem.landscape, budget, 1);
    benchmark::DoNotOptimize(outcome);
  }
  state.counters["budget"] = static_cast<double>(budget);
  state.counters["reached"] = reached ? 1.0 : 0.0;
  state.counters["ops/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(budget), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ToTarget<classical::simulated_annealing>)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToTarget<classical::tabu_search>)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToTarget<classical::greedy_descent>)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
