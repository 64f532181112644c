// The five circuit-level decoders side by side on the same 4,096 seeded
// shots of the rotated surface-code memory of distance 7 with 7 rounds at
// p = 0.001: time per shot through `Dec::run` (one shot per iteration,
// cycling over the shots, detail object included), and each decoder's
// logical failures and failure rate over all shots, counted once outside the
// timing. A shot the decoder refuses counts as a failure.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "engine/qec/qec.hpp"
#include "engine/qec/sampled.hpp"
#include "zuverur_frame/error_model.hpp"
#include "zuverur_frame/surface_memory.hpp"
#include "zuverur_frame/zuverur_frame.hpp"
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
  auto dec = decoder_for(name, m.model);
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

// Past the memory request's distances: rotated surface-code memories of
// d = 11 to 25 (d rounds, p = 0.005, and d = 19 at p = 0.01), decoded as
// the qec command decodes a circuit's sampled shots (the matching decoder
// on every core), over 2,000 shots, within a job's 16 GiB, and d = 23 and
// 25 within 0.5 and 0.25 GiB too. Arguments: d, p in units of 0.0001, the
// job's memory in MiB. Per shot: wall and CPU time; the bytes the
// decoder's kept path searches hold once every shot is decoded, whether
// they filled their quarter of the memory (so that shots searched again),
// and the process's peak resident memory; and the failures.
//
// Benchmark note. Four pinned cores of the shared machine, the set-up
// (model, graph, and the kept searches made as shots need them) included.
// Before the kept rows kept their nearest marks' lengths alone and the
// pairing matched first on each shot's near pairs, over 2,000 shots: CPU
// µs per shot d = 11: 82, d = 13: 190, d = 15: 390, d = 17: 830, d = 19:
// 1730; the kept searches held 2.3, 6.6, 11, 23 and 42 MiB, and at d = 25
// 135 MiB, past a quarter of 0.5 GiB (so that d = 25 took 8.6 times the
// public pipelines' CPU there) and a shot of d = 25 was priced at 268 MB
// (refused in 0.25 GiB). A d = 25 shot then fired 1,330 detectors, 640 of
// the basis its observable needs, and offered 70,000 pairs to a matching
// that takes about 320.
void BM_QecLargeMemoryDecode(benchmark::State& state) {
  using namespace kiv_zuverur;
  const auto d = static_cast<std::uint32_t>(state.range(0));
  const double p = static_cast<double>(state.range(1)) / 10000.0;
  const std::uint64_t memory = static_cast<std::uint64_t>(state.range(2)) << 20;
  const std::uint64_t shots = 2000;
  auto circuit = zuverur_frame::parse(zuverur_frame::surface_code_memory(d, d, p));
  if (!circuit) {
    state.SkipWithError(circuit.error().display().c_str());
    return;
  }
  zuverur_frame::pack_qubits(*circuit);
  double kept = 0.0, full = 0.0, failures = 0.0, detectors = 0.0;
  const double cpu_start = process_cpu_seconds();
  const auto wall_start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto model = zuverur_frame::error_model(*circuit);
    auto dec = engine::qec::decoder_for("matching", *model, {}, memory);
    if (!dec) {
      state.SkipWithError(dec.error().message.c_str());
      return;
    }
    auto counted = engine::qec::sampled_failures(*circuit, *dec, shots, 1, nullptr, {memory, 0});
    if (!counted) {
      state.SkipWithError(counted.error().message.c_str());
      return;
    }
    const auto& graph = std::get<zuverur_match::MatchingGraph>(dec->decoder);
    kept = static_cast<double>(graph.kept_paths.held_bytes()) / (1 << 20);
    full = graph.kept_paths.full() ? 1.0 : 0.0;
    failures = static_cast<double>(*counted);
    detectors = static_cast<double>(graph.boundary);
  }
  const double cpu_seconds = process_cpu_seconds() - cpu_start;
  const double wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const double all_shots = static_cast<double>(shots) * static_cast<double>(state.iterations());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["detectors"] = detectors;
  state.counters["us_per_shot"] = wall_seconds * 1e6 / all_shots;
  state.counters["cpu_us_per_shot"] = cpu_seconds * 1e6 / all_shots;
  state.counters["kept_mib"] = kept;
  state.counters["kept_full"] = full;
  state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["failures"] = failures;
}
BENCHMARK(BM_QecLargeMemoryDecode)
    ->ArgsProduct({{11, 13, 15, 17, 19, 21, 23, 25}, {50}, {16384}})
    ->Args({19, 100, 16384})
    ->ArgsProduct({{23, 25}, {50}, {512, 256}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
