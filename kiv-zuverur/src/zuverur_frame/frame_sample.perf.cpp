// Detection events and error models of the rotated surface-code memory
// experiment with d rounds at p = 0.001: shots per second of `sample` at
// distances 5, 11 and 21 (8,192 shots a call, sixteen full chunks), and the
// time `error_model` takes at distance 11.
//
// Benchmark note. The public tool of this kind (a bit-sliced detector-circuit
// sampler with its own error-model analysis) is not shipped by the Debian or
// npm registries, the only ones this workplace reaches, so it cannot run here
// beside this one. What makes the two comparable is the work per shot: both
// keep frames 64 shots to a word and pay a few word operations per gate and
// one geometric skip per noise channel and chunk, so shots per second times
// the lowered operation count (reported as `ops`) is the figure to set
// against its published sampling rates for the same circuit.
//
// On this workplace (shared, loaded; one thread, CPU time): d = 5, 1,673 ops,
// 7.6 million shots/s; d = 11, 18,335 ops, 660,000 shots/s; d = 21, 128,665
// ops, 81,000 shots/s — about 10^10 operation-shots per second at every size,
// so the cost is the frame words and not the noise. The model at d = 11
// (24,483 mechanisms) takes about 17 ms.
#include <benchmark/benchmark.h>

#include "zuverur_frame/detections.hpp"
#include "zuverur_frame/error_model.hpp"
#include "zuverur_frame/surface_memory.hpp"

namespace {

using namespace kiv_zuverur::zuverur_frame;

Circuit memory(std::uint32_t d) {
  auto circuit = parse(surface_code_memory(d, d, 0.001));
  if (!circuit) kiv_zuverur::internal_fault(circuit.error().display());
  return std::move(circuit).value();
}

void BM_SampleMemory(benchmark::State& state) {
  const Circuit circuit = memory(static_cast<std::uint32_t>(state.range(0)));
  constexpr std::uint64_t kShots = 8192;
  std::uint64_t seed = 0;
  for (auto _ : state) {
    const Detections events = sample(circuit, kShots, seed++);
    benchmark::DoNotOptimize(events.detection_bits.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kShots));
  state.counters["ops"] = static_cast<double>(circuit.ops.size());
  state.counters["detectors"] = static_cast<double>(circuit.detectors.size());
}
BENCHMARK(BM_SampleMemory)->Arg(5)->Arg(11)->Arg(21)->Unit(benchmark::kMillisecond);

void BM_ErrorModelMemory(benchmark::State& state) {
  const Circuit circuit = memory(static_cast<std::uint32_t>(state.range(0)));
  std::size_t mechanisms = 0;
  for (auto _ : state) {
    auto model = error_model(circuit);
    if (!model) {
      state.SkipWithError(model.error().display().c_str());
      break;
    }
    mechanisms = model->mechanisms.size();
    benchmark::DoNotOptimize(model->mechanisms.data());
  }
  state.counters["mechanisms"] = static_cast<double>(mechanisms);
  state.counters["ops"] = static_cast<double>(circuit.ops.size());
}
BENCHMARK(BM_ErrorModelMemory)->Arg(11)->Unit(benchmark::kMillisecond);

}  // namespace
