// Time to the target energy of each classical baseline, on landscapes whose
// lowest energy is known. 256 and 4096 cells: a planted landscape (every
// coupling agrees with one hidden arrangement, every field points the same
// way, cost 1) on a ring with chords, about four couplings a cell. 16 cells:
// a frustrated landscape (half the pairs coupled at random signs, fields
// from -2 to 2, cost 1) whose lowest is its exact truth. The budget is the
// smallest power of two (from 4 × the entries) whose run with seed 1 reaches
// the lowest; the timed run spends it. "reached" is 0 when no budget up to
// 2^27 does.
#include <benchmark/benchmark.h>

#include "zuverur_landscape/classical.hpp"
#include "zuverur_landscape/truth.hpp"

namespace {

using namespace kiv_zuverur::zuverur_landscape;

struct Problem {
  energy::Landscape landscape;
  std::int64_t lowest = 0;
};

Problem planted(std::size_t n) {
  kiv_zuverur::splitmix::SplitMix64 rng(99);
  energy::State hidden(n);
  for (auto& cell : hidden) cell = rng.next() % 2 == 0 ? 1 : -1;
  Problem out{energy::Landscape(n), 0};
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

Problem frustrated16() {
  constexpr std::size_t n = 16;
  kiv_zuverur::splitmix::SplitMix64 rng(5);
  program::Program program;
  program.landscape = energy::Landscape(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (rng.next() % 2 == 0) program.landscape.couple(i, j, rng.next() % 2 == 0 ? 1 : -1);
    }
    program.landscape.fields[i] = static_cast<std::int64_t>(rng.next() % 5) - 2;
  }
  program.landscape.cost = 1;
  const auto truth = truth::of_landscape(program);
  return {program.landscape, static_cast<std::int64_t>((*truth)->lowest)};
}

constexpr std::uint64_t kMostBudget = std::uint64_t{1} << 27;

template <auto Baseline>
void BM_ToTarget(benchmark::State& state) {
  const Problem problem =
      state.range(0) == 16 ? frustrated16() : planted(static_cast<std::size_t>(state.range(0)));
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
BENCHMARK(BM_ToTarget<classical::simulated_annealing>)->Arg(16)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToTarget<classical::tabu_search>)->Arg(16)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToTarget<classical::greedy_descent>)->Arg(16)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
