// Maximum-weight matching on complete graphs, and the matching decoder on
// the rotated surface-code memory at p = 0.001 with d rounds (d = 5 and 11):
// time per shot over 4,096 seeded shots, cycled, and the time to build the
// matching graph at d = 11.
//
// Benchmark note. Figures are from this workplace's shared, loaded machine
// (one pinned core, load average near 9 on 8 cores), so they vary by a
// third between runs. d = 5: about 7 µs per shot (1.8 fired detectors a
// shot). d = 11 (1,320 detectors, 6,930 edges): 0.8 to 1.0 ms per shot
// with 22 fired detectors a shot; about four fifths of it are the 21
// bounded searches, each settling some 300 nodes, since a pair is only worth
// finding below the sum of its two boundary distances and in the bulk that
// radius spans a good part of the graph. Building the graph takes 7.5 ms.
// The logical error rate the counters show (0 of 4,096 at d = 11, about
// 2.4·10^-4 at d = 5) is a sanity check, not a measurement.
//
// The public matching decoder to set this against, the sparse-blossom
// decoder (PyMatching 2), is not shipped by the Debian or npm registries,
// the only ones this workplace reaches, so it cannot run here. Its authors
// report under 1 µs per round of syndrome extraction for both bases of a
// distance-17 surface-code circuit at 0.1% noise on one core, which puts
// d = 11 with 11 rounds at a few µs per shot: a hundred times or more
// below this decoder. The gap is the method: this one is the older
// reduction (one bounded Dijkstra search per fired detector, then a blossom
// matching on a complete graph of 2k vertices), whose cost grows with the
// fired detectors times the ball searched around each, where sparse blossom
// grows regions only as far as the matching needs.
#include "zuverur_match/zuverur_match.hpp"

#include <benchmark/benchmark.h>

#include "memory_shots.perf.hpp"
#include "splitmix.hpp"
#include "zuverur_frame/error_model.hpp"
#include "zuverur_frame/surface_memory.hpp"
#include "zuverur_match/decode.hpp"

namespace {

using kiv_zuverur::zuverur_match::Edge;

// The complete graph on n vertices with seeded weights from 0 to 999,999.
std::vector<Edge> complete_graph(std::size_t n) {
  kiv_zuverur::splitmix::SplitMix64 rng(n);
  std::vector<Edge> edges;
  edges.reserve(n * (n - 1) / 2);
  for (std::size_t u = 0; u < n; ++u) {
    for (std::size_t v = u + 1; v < n; ++v) edges.push_back({u, v, static_cast<std::int64_t>(rng.next() % 1000000)});
  }
  return edges;
}

void BM_MatchCompleteGraph(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<Edge> edges = complete_graph(n);
  for (auto _ : state) benchmark::DoNotOptimize(kiv_zuverur::zuverur_match::max_weight_matching(n, edges));
  state.counters["edges"] = static_cast<double>(edges.size());
}
BENCHMARK(BM_MatchCompleteGraph)->Arg(100)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond);

// One shot per iteration, so the time column is the time per shot.
void BM_DecodeSurfaceMemory(benchmark::State& state) {
  const kiv_zuverur::bench::MemoryShots m =
      kiv_zuverur::bench::memory_shots(static_cast<std::uint32_t>(state.range(0)), 0.001, 4096);
  std::size_t shot = 0, decoded = 0, wrong = 0, fired = 0;
  for (auto _ : state) {
    const auto result = kiv_zuverur::zuverur_match::decode_edges(m.graph, m.fired[shot]);
    if (!result) {
      state.SkipWithError(result.error().debug().c_str());
      break;
    }
    wrong += ((result->observables & 1) != 0) != m.flipped[shot];
    fired += m.fired[shot].size();
    ++decoded;
    shot = (shot + 1) % m.fired.size();
  }
  state.counters["fired_per_shot"] = static_cast<double>(fired) / static_cast<double>(std::max<std::size_t>(decoded, 1));
  state.counters["logical_error_rate"] = static_cast<double>(wrong) / static_cast<double>(std::max<std::size_t>(decoded, 1));
  state.counters["detectors"] = static_cast<double>(m.graph.boundary);
}
BENCHMARK(BM_DecodeSurfaceMemory)->Arg(5)->Arg(11)->Unit(benchmark::kMicrosecond);

// One shot per iteration on one thread, at the memory points of the qec
// command's sampled-decode benchmark: distance d with d rounds and every
// noise knob at p. Arguments: d, p in units of 0.0001, and whether the graph
// keeps its searches across shots (as the qec command's does). The time
// column is the decode time per shot over 2,048 seeded shots, cycled
// (sampling left out; the kept searches are made during the first cycle, or
// from d = 11 on before it);
// fired_per_shot is the mean number of fired detectors (about 1.7 at d = 5,
// p = 0.001, 56 at d = 9, p = 0.005, some 570 at d = 19, p = 0.005, where a
// shot's rows marked about 21,000 pairs, and 1,330 at d = 25, 70,000). The
// points from d = 11 to 25 keep their searches only: they are where the
// matcher's share of a shot is largest. The correction's paths are walked
// here, each chosen kept pair searched for again: the qec command's count
// of failures reads the flips alone (decode_observables), at a fraction of
// this.
//
// Benchmark note. With kept searches, on one pinned core of a quiet machine,
// the d = 9, p = 0.005 point takes about 150 µs per shot, and keeping the
// searches makes every point three to five times faster. What is left is the
// matcher's own work: of its time, two thirds in the scans (a new blossom a
// third of that), a fifth in the dual changes, the rest in each stage's fresh
// labels and the run's setup. On one pinned core of the loaded machine (load
// about 14), d = 17 took about 0.5 ms a shot and d = 19 about 1.2 ms, of which
// the matcher (placing the ends, the greedy start and the stages) is some
// two fifths. Since the pairing reads each shot's near pairs first and the
// rows keep their nearest marks' lengths alone (load about 30), d = 19 takes
// about 1.26 ms of CPU, d = 21 1.7, d = 23 2.1 and d = 25 2.6, most of it
// walking the chosen paths: the flips alone of a d = 25 shot take about
// 0.55 ms.
void BM_DecodeMemoryPoint(benchmark::State& state) {
  const auto d = static_cast<std::uint32_t>(state.range(0));
  const double p = static_cast<double>(state.range(1)) / 10000.0;
  kiv_zuverur::bench::MemoryShots m = kiv_zuverur::bench::memory_shots(d, p, 2048);
  if (state.range(2) != 0) {
    m.graph.kept_paths.limit_bytes = std::size_t{1} << 28;
    // From d = 11 on, making the kept searches would take most of the
    // timed shots: they are made before the clock starts.
    if (d >= 11) {
      for (const auto& shot_fired : m.fired) (void)kiv_zuverur::zuverur_match::decode_edges(m.graph, shot_fired);
    }
  }
  std::size_t shot = 0, decoded = 0, fired = 0;
  for (auto _ : state) {
    const auto result = kiv_zuverur::zuverur_match::decode_edges(m.graph, m.fired[shot]);
    if (!result) {
      state.SkipWithError(result.error().debug().c_str());
      break;
    }
    benchmark::DoNotOptimize(result->observables);
    fired += m.fired[shot].size();
    ++decoded;
    shot = (shot + 1) % m.fired.size();
  }
  state.counters["fired_per_shot"] = static_cast<double>(fired) / static_cast<double>(std::max<std::size_t>(decoded, 1));
  state.counters["detectors"] = static_cast<double>(m.graph.boundary);
}
BENCHMARK(BM_DecodeMemoryPoint)
    ->ArgsProduct({{5}, {10, 50}, {0, 1}})
    ->ArgsProduct({{7, 9}, {50}, {0, 1}})
    ->ArgsProduct({{11, 13, 15, 17, 19, 21, 23, 25}, {50}, {1}})
    ->Unit(benchmark::kMicrosecond);

void BM_MatchingGraphOfMemory(benchmark::State& state) {
  using namespace kiv_zuverur::zuverur_frame;
  auto circuit = parse(surface_code_memory(11, 11, 0.001));
  if (!circuit) kiv_zuverur::internal_fault(circuit.error().display());
  auto model = error_model(*circuit);
  if (!model) kiv_zuverur::internal_fault(model.error().display());
  for (auto _ : state) benchmark::DoNotOptimize(kiv_zuverur::zuverur_match::MatchingGraph::from_model(*model));
}
BENCHMARK(BM_MatchingGraphOfMemory)->Unit(benchmark::kMillisecond);

}  // namespace
