// The union-find decoder beside the matching decoder on the same seeded
// shots of the rotated surface-code memory with d rounds: d = 11 at
// p = 0.001, the case that matters, and d = 5 at p = 0.005, where 4,096 shots
// fail often enough for the two logical failure rates to differ visibly.
// Time per shot (one shot per iteration, cycling over the 4,096 shots); the
// counters give fired detectors per shot and each decoder's logical failures
// over all 4,096 shots, counted once outside the timing.
//
// Benchmark note. Figures are from this workplace's shared, loaded machine
// (one pinned core, load average 13 to 18 on 8 cores; CPU time). d = 11,
// p = 0.001 (1,320 detectors, 22.6 fired a shot): union-find 23 µs a shot,
// matching 960 µs, so about forty times faster; neither fails on the 4,096
// shots, as expected at a logical rate far below 1/4,096, so at this point
// the rates only show that both decoders are sound. d = 5, p = 0.005 (8.3
// fired a shot): union-find 9.3 µs and 48 failures, matching 61 µs and 46
// failures, a gap well inside the noise of 4,096 shots but of the expected
// sign. Building the decoder graph at d = 11 (6,930 edges) takes 1.9 ms.
//
// The public union-find decoders (Qsurface's `unionfind` and the cluster
// decoders of the `ldpc` package) are Python packages outside the Debian
// and npm registries, the only ones this workplace reaches, so none runs
// here beside this one; published figures set the comparison. For
// accuracy, Huang, Newman and Brown's weighted union-find reaches a
// threshold of 0.62 % under circuit-level depolarising noise against
// matching's 0.72 %: a small loss, which the d = 5 figures agree with. For speed, the
// sparse-blossom matcher of PyMatching 2 reports under 1 µs per round for
// both bases at d = 17 and p = 0.001, a few µs for this d = 11 memory;
// this union-find's 23 µs, about 2 µs per round for one basis, is within
// an order of magnitude of that, where this library's matching decoder is
// two orders away. A profile at d = 11 puts a quarter of the time in
// rescheduling edges, a quarter in the radix heap (stale events included)
// and a sixth in the growth loop itself; allocation is negligible once the
// workspace has been through a few shots.
#include <benchmark/benchmark.h>

#include <map>
#include <utility>

#include "zuverur_match/memory_shots.perf.hpp"
#include "zuverur_match/decode.hpp"
#include "zuverur_uf/union_find.hpp"

namespace {

using kiv_zuverur::bench::MemoryShots;
using kiv_zuverur::zuverur_uf::UnionFind;
using kiv_zuverur::zuverur_uf::Workspace;

constexpr std::uint64_t kMemoryShotCount = 4096;

// Arguments: distance and p in units of 10^-4. Sampling and the model take a
// good part of a second at d = 11, so each case is made once per run.
const MemoryShots& shots_for(const benchmark::State& state) {
  static std::map<std::pair<std::int64_t, std::int64_t>, MemoryShots> made;
  const std::pair key{state.range(0), state.range(1)};
  auto at = made.find(key);
  if (at == made.end()) {
    at = made.emplace(key, kiv_zuverur::bench::memory_shots(static_cast<std::uint32_t>(key.first),
                                                            static_cast<double>(key.second) * 1e-4, kMemoryShotCount))
             .first;
  }
  return at->second;
}

// Logical failures over all shots: a shot fails when the predicted flip of
// observable 0 differs from the sampled one, or when nothing is predicted.
template <class Decode>
double failures_over_all(const MemoryShots& m, Decode decode) {
  std::size_t wrong = 0;
  for (std::size_t s = 0; s < m.fired.size(); ++s) {
    const auto predicted = decode(m.fired[s]);
    wrong += !predicted || (((*predicted & 1) != 0) != m.flipped[s]);
  }
  return static_cast<double>(wrong);
}

double fired_per_shot(const MemoryShots& m) {
  std::size_t fired = 0;
  for (const auto& f : m.fired) fired += f.size();
  return static_cast<double>(fired) / static_cast<double>(m.fired.size());
}

void BM_UnionFindMemory(benchmark::State& state) {
  const MemoryShots& m = shots_for(state);
  const UnionFind uf = UnionFind::from_graph(m.graph);
  Workspace ws = uf.workspace();
  std::size_t shot = 0;
  for (auto _ : state) {
    const auto flips = uf.decode(ws, m.fired[shot]);
    if (!flips) {
      state.SkipWithError(flips.error().debug().c_str());
      break;
    }
    benchmark::DoNotOptimize(*flips);
    shot = (shot + 1) % m.fired.size();
  }
  static std::map<std::pair<std::int64_t, std::int64_t>, double> counted;
  const std::pair key{state.range(0), state.range(1)};
  if (!counted.contains(key)) {
    counted[key] = failures_over_all(m, [&](const auto& fired) -> std::optional<std::uint64_t> {
      const auto flips = uf.decode(ws, fired);
      return flips ? std::optional{*flips} : std::nullopt;
    });
  }
  state.counters["logical_failures"] = counted[key];
  state.counters["shots"] = static_cast<double>(m.fired.size());
  state.counters["fired_per_shot"] = fired_per_shot(m);
  state.counters["detectors"] = static_cast<double>(m.graph.boundary);
}

void BM_MatchingMemory(benchmark::State& state) {
  const MemoryShots& m = shots_for(state);
  std::size_t shot = 0;
  for (auto _ : state) {
    const auto decoded = kiv_zuverur::zuverur_match::decode_edges(m.graph, m.fired[shot]);
    if (!decoded) {
      state.SkipWithError(decoded.error().debug().c_str());
      break;
    }
    benchmark::DoNotOptimize(decoded->observables);
    shot = (shot + 1) % m.fired.size();
  }
  static std::map<std::pair<std::int64_t, std::int64_t>, double> counted;
  const std::pair key{state.range(0), state.range(1)};
  if (!counted.contains(key)) {
    counted[key] = failures_over_all(m, [&](const auto& fired) -> std::optional<std::uint64_t> {
      const auto decoded = kiv_zuverur::zuverur_match::decode_edges(m.graph, fired);
      return decoded ? std::optional{decoded->observables} : std::nullopt;
    });
  }
  state.counters["logical_failures"] = counted[key];
  state.counters["shots"] = static_cast<double>(m.fired.size());
  state.counters["fired_per_shot"] = fired_per_shot(m);
}

BENCHMARK(BM_UnionFindMemory)->Args({11, 10})->Args({5, 50})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchingMemory)->Args({11, 10})->Args({5, 50})->Unit(benchmark::kMicrosecond);

void BM_UnionFindGraphOfMemory(benchmark::State& state) {
  const MemoryShots& m = shots_for(state);
  for (auto _ : state) benchmark::DoNotOptimize(UnionFind::from_graph(m.graph));
  state.counters["edges"] = static_cast<double>(UnionFind::from_graph(m.graph).edges.size());
}
BENCHMARK(BM_UnionFindGraphOfMemory)->Args({11, 10})->Unit(benchmark::kMillisecond);

}  // namespace
