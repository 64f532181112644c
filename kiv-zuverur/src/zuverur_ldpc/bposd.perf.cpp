// BP-OSD on seeded shots of the rotated surface-code memory of distance 5
// with 5 rounds at p = 0.001: time per shot (one shot per iteration, cycling
// over the 4,096 shots), with the share of shots belief propagation decides
// alone and the logical failures over all shots as counters. Shots that need
// ordered statistics cost far more than the others, so the mean depends on
// how often they come.
#include <benchmark/benchmark.h>

#include "zuverur_match/memory_shots.perf.hpp"
#include "zuverur_ldpc/bp_osd.hpp"

namespace {

using kiv_zuverur::zuverur_ldpc::BpOsd;

void BM_BpOsdMemory(benchmark::State& state) {
  static const kiv_zuverur::bench::MemoryShots m = kiv_zuverur::bench::memory_shots(5, 0.001, 4096);
  const BpOsd decoder = BpOsd::from_model(m.model);
  std::size_t shot = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(decoder.decode(m.fired[shot]));
    shot = (shot + 1) % m.fired.size();
  }
  std::size_t wrong = 0, converged = 0;
  for (std::size_t s = 0; s < m.fired.size(); ++s) {
    const auto decision = decoder.decode(m.fired[s]);
    wrong += ((decision.observables & 1) != 0) != m.flipped[s] ? 1 : 0;
    converged += decision.converged ? 1 : 0;
  }
  state.counters["logical_failures"] = static_cast<double>(wrong);
  state.counters["converged_share"] = static_cast<double>(converged) / static_cast<double>(m.fired.size());
  state.counters["columns"] = decoder.columns;
  state.counters["detectors"] = decoder.rows;
}
BENCHMARK(BM_BpOsdMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
