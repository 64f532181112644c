// The physical model's two heavy paths: the exhaustive T-factory search at
// distance 51 with 3 rounds (26 candidate distances, 27,452 complete chains
// before pruning) for a gate-based qubit, and a whole `estimate_best_isa`
// (surface and floquet code, each with its factory search) for a
// measurement-based qubit.
//
// Benchmark note. The machine is shared with other builds, so times may be
// high by a factor of two. The public resource estimators of this kind
// (Azure Quantum's resource estimator, the planar surface-code models of
// Beverland et al., arXiv:2211.07629) were not run here; they are compared
// from outside, on the counts and figures they publish. Measured (one core,
// release build, CPU time; wall time was about twice that on the loaded
// machine): the factory search 0.74 ms; the measurement-based best estimate
// of 100 qubits, 100,000 T gates, 1,000 rotations and 1,000 Toffolis 42 ms.
#include <benchmark/benchmark.h>

#include "zuverur_resource.hpp"

namespace {

namespace r = kiv_zuverur::zuverur_resource;

void BM_FactorySearch(benchmark::State& state) {
  const r::QubitParams qubit{"(ns, 1e-3)", 50.0, 100.0, 0.001, 0.001, r::InstructionSet::gate};
  const r::QecModel model = r::QecModel::for_qubit(false).front();
  for (auto _ : state) {
    auto factory = r::find_factory(1e-12, qubit, model, 3, 51);
    benchmark::DoNotOptimize(factory);
  }
}
BENCHMARK(BM_FactorySearch)->Unit(benchmark::kMillisecond);

void BM_BestEstimateMeasured(benchmark::State& state) {
  const r::QubitParams qubit{"(ns, 1e-4)*", 100.0, 100.0, 0.0001, 0.05, r::InstructionSet::measurement};
  const r::Isa isa = r::layout(r::LogicalCounts{100, 100, 1000, 500, 100000, 1000}, 1e-3 / 3);
  const r::Budget budget{3, 51, 1e-3, 1};
  for (auto _ : state) {
    auto estimate = r::estimate_best_isa(isa, qubit, budget);
    benchmark::DoNotOptimize(estimate);
  }
}
BENCHMARK(BM_BestEstimateMeasured)->Unit(benchmark::kMillisecond);

}  // namespace
