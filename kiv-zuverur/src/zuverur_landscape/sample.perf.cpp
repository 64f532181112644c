// The sampling kernel on 4096 cells: a ring with a chord every 16 cells
// (about 4.25 couplings a cell), one chain of 64 sweeps falling from 2.0 to
// 0, and the same chain with every sweep at 0.5 (no deterministic tail).
#include <benchmark/benchmark.h>

#include <vector>

#include "zuverur_landscape/run.hpp"
#include "zuverur_landscape/sample.hpp"

namespace {

using namespace kiv_zuverur::zuverur_landscape;

settle::Workload wide_ring() {
  constexpr std::size_t kCells = 4096;
  energy::Landscape landscape(kCells);
  for (std::size_t i = 0; i < kCells; ++i) {
    landscape.couple(i, (i + 1) % kCells, (i % 3 == 0) ? 1 : -1);
    if (i % 16 == 0) landscape.couple(i, (i + kCells / 2 + 7) % kCells, -1);
    landscape.fields[i] = static_cast<std::int64_t>(i % 7) - 3;
  }
  landscape.cost = 1;
  return settle::Workload(landscape);
}

void BM_AnnealOneChain(benchmark::State& state) {
  const settle::Workload workload = wide_ring();
  const std::vector<double> schedule =
      state.range(0) == 0 ? run::Plan{run::Plan::Mode::sample, 1, 64, 2.0, {}}.temperatures()
                          : std::vector<double>(64, 0.5);
  const settle::State start(workload.n, 0);
  std::uint64_t seed = 1;
  for (auto _ : state) {
    settle::Outcome outcome = sample::anneal_with(workload, start, schedule, seed++);
    benchmark::DoNotOptimize(outcome);
  }
  state.counters["cell_updates/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 64.0 * static_cast<double>(workload.n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnnealOneChain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
