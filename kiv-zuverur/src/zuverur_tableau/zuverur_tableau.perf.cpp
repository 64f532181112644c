/*
 * Times three stages on tableaus of 100, 1000 and 10000 qubits: applying random gates, finding a
 * support, and drawing shots from it. Circuits come from fixed SplitMix64 seeds, so repeated runs
 * time the same gates. Circuits, start states and the sampler are built before the timed loop,
 * which leaves only the measured call and its bookkeeping inside. Support and sampling start from
 * the brickwork state, while the gate benchmark works on random layers that pair distant qubits
 * too.
 */
#include "zuverur_tableau/zuverur_tableau.hpp"

#include <benchmark/benchmark.h>

#include <numeric>

#include "splitmix.hpp"

namespace {

using kiv_zuverur::splitmix::SplitMix64;
using kiv_zuverur::zuverur_tableau::Clifford;
using kiv_zuverur::zuverur_tableau::Tableau;
using K = Clifford::Kind;

// One layer: a random one-qubit gate on every qubit, then a random two-qubit
// gate on every pair of a random matching.
std::vector<Clifford> random_layer(SplitMix64& g, std::uint32_t n) {
  std::vector<Clifford> layer;
  for (std::uint32_t q = 0; q < n; ++q) layer.push_back(Clifford{static_cast<K>(g.next() % 8), q, 0});
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0U);
  // Fisher–Yates shuffle: neighbours in the shuffled order become the pairs below, so the two
  // qubits of a gate always differ, as apply demands.
  for (std::uint32_t i = n; i > 1; --i) std::swap(order[i - 1], order[g.next() % i]);
  // With an odd n the last qubit of the order stays unpaired; writing i + 1 < n also avoids an
  // unsigned wrap at n = 0.
  for (std::uint32_t i = 0; i + 1 < n; i += 2) {
    layer.push_back(Clifford{static_cast<K>(8 + g.next() % 4), order[i], order[i + 1]});
  }
  return layer;
}

// A brickwork of random gates on neighbouring qubits, after H on every qubit:
// an entangled state whose rows stay local, so its support is quick to find.
Tableau brickwork(std::uint32_t n, int depth) {
  SplitMix64 g(17);
  std::vector<Clifford> gates;
  for (std::uint32_t q = 0; q < n; ++q) gates.push_back(Clifford{K::H, q, 0});
  for (int d = 0; d < depth; ++d) {
    for (std::uint32_t q = 0; q < n; ++q) gates.push_back(Clifford{static_cast<K>(g.next() % 8), q, 0});
    // The offset alternates with the layer: on 4 qubits, even layers pair (0,1) and (2,3), odd
    // layers only (1,2).
    for (std::uint32_t q = d % 2; q + 1 < n; q += 2) {
      gates.push_back(Clifford{static_cast<K>(8 + g.next() % 4), q, q + 1});
    }
  }
  return std::move(Tableau::run(n, gates)).value();
}

void BM_RandomCliffordLayers(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  SplitMix64 g(1);
  std::vector<std::vector<Clifford>> layers;
  for (int i = 0; i < 4; ++i) layers.push_back(random_layer(g, n));
  Tableau t = std::move(Tableau::create(n)).value();
  std::size_t gates = 0, next = 0;
  // The tableau carries over between iterations, so gates soon meet well-mixed columns rather than
  // the sparse start state.
  for (auto _ : state) {
    for (const Clifford& c : layers[next]) {
      if (!t.apply(c)) state.SkipWithError("gate refused");
    }
    gates += layers[next].size();
    next = (next + 1) % layers.size();
  }
  benchmark::DoNotOptimize(t.signs.data());
  state.SetItemsProcessed(static_cast<std::int64_t>(gates));
  state.counters["gates/s"] = benchmark::Counter(static_cast<double>(gates), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RandomCliffordLayers)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Support(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const Tableau t = brickwork(n, 8);
  std::size_t basis = 0;
  for (auto _ : state) {
    auto s = t.support();
    basis = s.basis.size();
    benchmark::DoNotOptimize(s.shift.data());
  }
  state.counters["random_bits"] = static_cast<double>(basis);
}
BENCHMARK(BM_Support)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SampleShots(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::uint64_t shots = static_cast<std::uint64_t>(state.range(1));
  const Tableau t = brickwork(n, 8);
  std::vector<std::uint32_t> measured(n);
  std::iota(measured.begin(), measured.end(), 0U);
  const auto sampler = t.support().sampler(measured);
  std::uint64_t seed = 0, done = 0;
  for (auto _ : state) {
    // A new seed each iteration varies the outcomes, and with them the tallying work.
    auto counts = sampler.counts(shots, seed++);
    benchmark::DoNotOptimize(counts.data());
    done += shots;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(done));
  state.counters["shots/s"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
  state.counters["generators"] = static_cast<double>(sampler.generators.size());
}
BENCHMARK(BM_SampleShots)->Args({100, 1000})->Args({1000, 1000})->Args({10000, 100})->Unit(benchmark::kMillisecond);

}  // namespace
