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

// Past the memory request's distances: rotated surface-code memories of
// d = 11 to 19 (d rounds, p = 0.005), decoded as the qec command decodes a
// circuit's sampled shots (the matching decoder within a job's 16 GiB, on
// every core), over 2,000 shots. Per shot: wall and CPU time; and the bytes
// the decoder's kept path searches hold once every shot is decoded, and
// the process's peak resident memory.
//
// Benchmark note. Four pinned cores of the shared machine (load about 20),
// over 2,000 shots, the set-up (model, graph, and the kept searches made as
// shots need them, about 1 s of CPU at d = 19) included: CPU µs per shot
// d = 11: 82, d = 13: 190, d = 15: 390, d = 17: 830, d = 19: 1730; wall µs
// per shot 57, 97, 186, 339 and 624; the kept searches hold 2.3, 6.6, 11,
// 23 and 42 MiB (whole 2 MiB blocks), the process at most 20, 32, 55, 83 and
// 136 MiB. Set beside the public sampler and matcher on the same four cores
// (four processes of a quarter of the shots each, load 30 to 60), its CPU
// over 1,000 shots is 0.4 to 1.0 times theirs up to d = 15, 1.3 times at
// d = 17 and 1.8 at d = 19; over 10,000 shots 1.0 at d = 13, 1.3 at
// d = 15, 1.5 at d = 17 and 1.9 at d = 19. With every kept row made, a
// d = 19 shot takes about 0.74 ms on one thread and 0.95 ms per thread on
// four (their reads of the rows and their own lists contend for the shared
// cache): the pairs it lists, about 39 per fired detector, grow with the
// ball of detectors worth pairing with each, so that listing them and
// matching on them cost the most. A sampled profile of 10,000 shots at
// d = 19 on four cores: the matcher 47% (setting up its lists of edge
// ends and its greedy start 27 to 30%, the stages 17%), gathering the kept
// rows' marks 18 to 20% (most of it waiting on the rows' words from
// memory), listing the pairs 11%, making the kept rows 7%, the model and
// the sampler under 3%; a shot fires 570 detectors and offers 21,000
// pairs (d = 17: 400 and 11,000; d = 13: 180 and 2,200). Later, with the
// ends kept together (load 60 to 80) over 1,000 shots: 0.25 at d = 9,
// 0.35 at d = 11, 0.55 at d = 13, 0.54 at d = 15, 0.88 at d = 17, 1.1 at
// d = 19 and 1.5 at d = 21 times the public pipelines' CPU; over 10,000
// shots 0.70, 0.89, 1.06, 1.37 and 2.1 at d = 13 to 21, with the same
// failures as before the change on the same seeds.
void BM_QecLargeMemoryDecode(benchmark::State& state) {
  using namespace kiv_zuverur;
  const auto d = static_cast<std::uint32_t>(state.range(0));
  const std::uint64_t shots = 2000;
  auto circuit = zuverur_frame::parse(zuverur_frame::surface_code_memory(d, d, 0.005));
  if (!circuit) {
    state.SkipWithError(circuit.error().display().c_str());
    return;
  }
  zuverur_frame::pack_qubits(*circuit);
  const std::uint64_t memory = std::uint64_t{16} << 30;
  double kept = 0.0, failures = 0.0, detectors = 0.0;
  const double cpu_start = process_cpu_seconds();
  const auto wall_start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto model = zuverur_frame::error_model(*circuit);
    auto dec = engine::qec::decoder_for("matching", *model, nlohmann::ordered_json::object(), memory);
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
  state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["failures"] = failures;
}
BENCHMARK(BM_QecLargeMemoryDecode)->DenseRange(11, 19, 2)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
