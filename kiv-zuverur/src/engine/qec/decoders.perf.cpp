// The five circuit-level decoders side by side on the same 4,096 seeded
// shots of the rotated surface-code memory of distance 7 with 7 rounds at
// p = 0.001: time per shot through `Dec::run` (one shot per iteration,
// cycling over the shots, detail object included), and each decoder's
// logical failures and failure rate over all shots, counted once outside the
// timing. A shot the decoder refuses counts as a failure.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "engine/qec/qec.hpp"
#include "zuverur_match/memory_shots.perf.hpp"

namespace {

using kiv_zuverur::engine::qec::decoder_for;

// The CPU time the process has used so far, every thread summed.
double process_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
using kiv_zuverur::engine::qec::WorkspaceSlot;

const char* const kNames[] = {"matching", "correlated", "union_find", "bp_osd", "window"};

const kiv_zuverur::bench::MemoryShots& memory() {
  static const kiv_zuverur::bench::MemoryShots m = kiv_zuverur::bench::memory_shots(7, 0.001, 4096);
  return m;
}

void BM_QecDecoder(benchmark::State& state) {
  const char* name = kNames[state.range(0)];
  state.SetLabel(name);
  const auto& m = memory();
  auto dec = decoder_for(name, m.model, nlohmann::ordered_json::object());
  if (!dec) {
    state.SkipWithError(dec.error().message.c_str());
    return;
  }
  WorkspaceSlot slot;
  std::size_t shot = 0;
  for (auto _ : state) {
    auto predicted = dec->run(m.fired[shot], slot);
    benchmark::DoNotOptimize(predicted);
    shot = (shot + 1) % m.fired.size();
  }
  std::size_t wrong = 0;
  for (std::size_t s = 0; s < m.fired.size(); ++s) {
    const auto predicted = dec->run(m.fired[s], slot);
    wrong += !predicted || (((predicted->observables & 1) != 0) != m.flipped[s]) ? 1 : 0;
  }
  state.counters["logical_failures"] = static_cast<double>(wrong);
  state.counters["failure_rate"] = static_cast<double>(wrong) / static_cast<double>(m.fired.size());
}
BENCHMARK(BM_QecDecoder)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The qec command's sampled decode of a rotated surface-code memory (d
// rounds, every noise knob at p, the matching decoder), whole: sampling and
// decoding every shot on all of the machine's cores. Arguments: d, p in
// units of 0.0001, shots. Real time is what a person waits; the CPU counter
// sums every thread.
//
// Benchmark note. µs of CPU per shot (summed over threads, the decoder's
// set-up included), one core of a quiet machine: d = 5, p = 0.001: about 1.2;
// d = 9, p = 0.001: 8; at p = 0.005, d = 5: 3.3, d = 7: 16, d = 9: 55,
// d = 11: 171. Through the desktop's qec command on four cores, 100,000
// shots, against the public sampler and matcher on the same circuits, this is
// 0.45 to 0.8 times their CPU and below their wall time at every point, with
// failure counts that agree within noise. A d = 11 shot is about 236,000
// instructions: a third setting up the matching (its edge lists and greedy
// start), a quarter the blossom stages, a fifth listing the pairs from the
// kept rows.
void BM_QecSampledDecode(benchmark::State& state) {
  const auto d = state.range(0);
  const double p = static_cast<double>(state.range(1)) / 10000.0;
  const auto shots = state.range(2);
  nlohmann::ordered_json request = {{"memory", {{"distance", d}, {"rounds", d}, {"p", p}}}, {"shots", shots}};
  const double cpu_start = process_cpu_seconds();
  const auto wall_start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto answer = kiv_zuverur::engine::qec::decode(request, kiv_zuverur::engine::qec::kWindowMemoryBytes);
    if (!answer) {
      state.SkipWithError(answer.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
  const double cpu_seconds = process_cpu_seconds() - cpu_start;
  const double wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const double all_shots = static_cast<double>(shots) * static_cast<double>(state.iterations());
  state.counters["time_per_shot"] =
      benchmark::Counter(all_shots, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["us_per_shot"] = wall_seconds * 1e6 / all_shots;
  state.counters["cpu_us_per_shot"] = cpu_seconds * 1e6 / all_shots;
}
BENCHMARK(BM_QecSampledDecode)
    ->Args({5, 10, 100000})
    ->Args({9, 10, 100000})
    ->Args({5, 50, 100000})
    ->Args({7, 50, 10000})
    ->Args({9, 50, 10000})
    ->Args({11, 50, 10000})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
