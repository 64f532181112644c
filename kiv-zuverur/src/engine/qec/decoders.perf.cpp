// The five circuit-level decoders side by side on the same 4,096 seeded
// shots of the rotated surface-code memory of distance 7 with 7 rounds at
// p = 0.001: time per shot through `Dec::run` (one shot per iteration,
// cycling over the shots, detail object included), and each decoder's
// logical failures and failure rate over all shots, counted once outside the
// timing. A shot the decoder refuses counts as a failure.
//
// Benchmark note: see the closing note of the work that added these
// decoders for the figures measured here.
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
// Benchmark note. The same four points through `decode` once each, CPU
// summed over the process's threads, alternated three times in one run with
// the decoder as it was before its shots were shared among the cores (one
// thread, no kept searches), medians, µs of CPU per shot, before → now on
// one pinned core → now on all 8 cores: d = 5, p = 0.001: 6.2 → 1.2 → 1.9;
// d = 5, p = 0.005: 52 → 7.5 → 11.4; d = 7: 403 → 40 → 56; d = 9:
// 1,726 → 154 → 188. Wall time per run on 8 cores: 0.06, 0.21, 0.11 and
// 0.33 s. The public sampler and matcher cannot be installed here; against
// the figures measured beside them before (ours 3.7, 9.9, 14.2 and 28.7
// times theirs in CPU), these ratios put the four points at 0.7, 1.4, 1.4
// and 2.6 times their CPU on one core (1.1, 2.2, 2.0 and 3.1 summed over
// 8 busy cores: on this shared machine a core runs a fifth to two fifths
// slower while all eight are busy, in memory-bound work only), and every
// wall time on 8 cores below their CPU time (0.6, 2.1, 11 and 33 µs per
// shot against 1.7, 5.2, 28 and 60).
//
// Benchmark note. Matching shots whose fired detectors can all leave on the
// detectors alone, group by group, on cores 2-7, µs of CPU per shot (summed
// over threads, the decoder's set-up included) before → after, medians of
// three runs where marked: d = 5, p = 0.001: 2.0 → 1.6; d = 9, p = 0.001:
// 22.1 → 14.0 (3); d = 5, p = 0.005: 13.0 → 7.8; d = 7: 68.9 → 39.5 (3);
// d = 9: 270 → 182 (3); d = 11: 966 → 743. The blossom stages on the larger
// groups are still most of it at d = 9 and above: each stage scans every
// free detector's pairs again.
// Then, keeping the alternating trees across augmentations on groups of 16
// or more detectors (one stage, only the two joined trees taken apart),
// before → after, medians of three alternating runs on cores 2-7 of a busy
// machine: d = 5, p = 0.001: 1.38 → 1.40; d = 9, p = 0.001: 11.1 → 12.8
// (small groups, unchanged code: noise); d = 5, p = 0.005: 6.45 → 6.74;
// d = 7: 33.9 → 33.7; d = 9: 150 → 121; d = 11: 542 → 368. At d = 9 the
// matcher is still about two thirds of a shot: a run makes ~23
// augmentations and ~34 dual changes, each an O(n) pass, and refreshes the
// least-slack edges that pointed into the two dropped trees.
// Then, starting the heaviest matching from a greedy matching (at d = 9,
// p = 0.005: about 2 augmentations and 6 dual changes per shot instead of
// 25 and 38), the two binaries alternated on a quiet machine, medians of
// three, µs of CPU per shot on one core → on cores 2-7, before → after:
// d = 5, p = 0.001: 1.00 → 1.16, 1.67 → 1.40; d = 9, p = 0.001: 13.7 → 8.0,
// 14.0 → 9.6; d = 5, p = 0.005: 6.7 → 3.3, 7.4 → 5.5; d = 7: 38.6 → 16.4,
// 38.2 → 19.9; d = 9: 109 → 55, 145 → 57; d = 11: 346 → 171, 446 → 169.
// The same request through the desktop window's qec command (CPU of the
// application and its children, net of an idle window's, cores 2-7): d = 9,
// p = 0.005, 10,000 shots 150-154 → 57-62 µs (wall 321-342 → 149-161 ms);
// d = 7: 41-43 → 20; d = 5: 9 → 7; d = 9, p = 0.001, 100,000 shots:
// 13.8-14.5 → 10.3-10.7. The matcher is now about two fifths of a shot and
// reading the kept searches into offered pairs about three tenths.
//
// Benchmark note. Beside the public sampler and matcher, measured from
// outside on four cores (taskset 11-14) of a shared 15-processor machine:
// the request {"circuit": the public rotated-memory circuit at distance d,
// d rounds, p on every noise channel; "decoder": "matching"; "shots":
// 100,000; "seed": 1..5} through the desktop's qec command, against four
// independent pipelines of the public sampler's `detect` and the matcher's
// `count_mistakes` on 25,000 shots each; alternated pairs, medians, CPU of
// every process (user + system) and wall. p = 0.005, five pairs: d = 9,
// ours 1.65 s and 0.44 s, theirs 2.61 s and 0.72 s (0.63x CPU, 0.61x
// wall); d = 11, ours 4.43 s and 1.16 s, theirs 5.62 s and 1.51 s (0.79x
// CPU, 0.77x wall). Three pairs each: d = 5, 0.46x CPU; d = 7, 0.53x; at
// p = 0.001, d = 5 0.45x, d = 7 0.48x, d = 9 0.56x, d = 11 0.66x; every wall
// below theirs. The failures agree within noise: d = 9, 682, 642, 694,
// 666, 652 on seeds 1-5 against 658, 632, 651, 694, 668 on theirs; d = 11,
// 477, 457, 436, 374, 410 against 421, 440, 474, 422, 442. A d = 11 shot,
// in instructions (callgrind, one thread, 20,000 shots less 2,000): about
// 236,000, of which setting up the matching (its edge lists and the greedy
// start) a third, the blossom stages a quarter and listing the pairs from
// the kept rows a fifth.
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
