// The term table's own operations on a million terms, and a whole
// propagation: the 127-qubit kicked-Ising circuit of the published utility
// experiment on a heavy-hex processor, 20 steps at threshold 1e-4, in terms
// per second and peak memory.
//
// Benchmark note. The public sparse Pauli propagation tools (a Julia
// package and Python ones) cannot be installed on this workplace: only the
// Debian and npm registries are reached and neither ships one. The
// like-for-like reference is therefore the published account of sparse
// Pauli dynamics on these very circuits (Begušić and Chan, arXiv:2306.16372,
// on one laptop core); their counts of terms at a given threshold are the
// figures to set "peak_terms" beside, and the run here at one thread is the
// one to set beside their single-core times.
#include "zuverur_spd/zuverur_spd.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "splitmix.hpp"
#include "zuverur_spd/propagate.hpp"

namespace {

using kiv_zuverur::pool::Pool;
using kiv_zuverur::zuverur_spd::Key;
using kiv_zuverur::zuverur_spd::Terms;
namespace spd = kiv_zuverur::zuverur_spd;

constexpr std::size_t kTerms = 1000000;

template <std::size_t N>
std::vector<Key<N>> random_keys(std::size_t count) {
  kiv_zuverur::splitmix::SplitMix64 rng(17);
  std::vector<Key<N>> keys(count);
  for (Key<N>& k : keys) {
    for (std::size_t i = 0; i < N; ++i) {
      k.x[i] = rng.next() & rng.next();
      k.z[i] = rng.next() & rng.next();
    }
  }
  return keys;
}

template <std::size_t N>
Terms<N> filled(const std::vector<Key<N>>& keys) {
  Terms<N> t;
  double c = 1.0;
  for (const Key<N>& k : keys) {
    t.add(k, c, Pool{});
    c = c * 0.999999 + 1e-7;
  }
  return t;
}

// The memory a table holds per term: keys, coefficients and index slots.
template <std::size_t N>
double bytes_per_term(const Terms<N>& t) {
  const double bytes = static_cast<double>(t.keys.capacity() * sizeof(Key<N>) + t.coeffs.capacity() * sizeof(double) +
                                           t.index.capacity() * sizeof(std::uint32_t));
  return bytes / static_cast<double>(t.size());
}

template <class Work>
void with_threads(std::size_t threads, const Work& work) {
  if (threads == 1) {
    work(Pool{});
  } else {
    kiv_zuverur::pool::scoped(threads, work);
  }
}

template <std::size_t N>
void BM_SpdAdd(benchmark::State& state) {
  const auto keys = random_keys<N>(kTerms);
  for (auto _ : state) {
    Terms<N> t = filled(keys);
    benchmark::DoNotOptimize(t.coeffs.data());
    state.counters["bytes_per_term"] = bytes_per_term(t);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTerms));
}
BENCHMARK_TEMPLATE(BM_SpdAdd, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SpdAdd, 4)->Unit(benchmark::kMillisecond);

template <std::size_t N>
void BM_SpdReindex(benchmark::State& state) {
  Terms<N> t = filled(random_keys<N>(kTerms));
  const auto threads = static_cast<std::size_t>(state.range(0));
  with_threads(threads, [&](Pool pool) {
    for (auto _ : state) {
      t.reindex_for(0, pool);
      benchmark::DoNotOptimize(t.index.data());
    }
  });
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTerms));
}
BENCHMARK_TEMPLATE(BM_SpdReindex, 1)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_SpdReindex, 4)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every pass drops nothing (the coefficients all lie above the threshold),
// so each iteration scans the full million terms.
template <std::size_t N>
void BM_SpdTruncate(benchmark::State& state) {
  Terms<N> t = filled(random_keys<N>(kTerms));
  const auto threads = static_cast<std::size_t>(state.range(0));
  with_threads(threads, [&](Pool pool) {
    for (auto _ : state) benchmark::DoNotOptimize(t.truncate(1e-9, 64 * N, pool));
  });
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTerms));
}
BENCHMARK_TEMPLATE(BM_SpdTruncate, 1)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_SpdTruncate, 4)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cost of one step on a pool whose workers sleep between steps.
void BM_PoolStep(benchmark::State& state) {
  kiv_zuverur::pool::scoped(static_cast<std::size_t>(state.range(0)), [&](Pool pool) {
    std::atomic<std::size_t> sink{0};
    for (auto _ : state) pool.each(8, [&](std::size_t i) { sink.fetch_add(i, std::memory_order_relaxed); });
    benchmark::DoNotOptimize(sink.load());
  });
}
BENCHMARK(BM_PoolStep)->Arg(2)->Arg(4)->UseRealTime();

// The 127 qubits of the heavy-hex processor: seven rows (14, then five of
// 15, then 14 qubits, row 6 starting one column in) joined by four bridge
// qubits between neighbouring rows, at columns 0, 4, 8, 12 below even rows
// and 2, 6, 10, 14 below odd ones: 144 couplings.
std::vector<std::pair<std::uint32_t, std::uint32_t>> heavy_hex_127() {
  const std::uint32_t start[7] = {0, 18, 37, 56, 75, 94, 113};
  const std::uint32_t first[7] = {0, 0, 0, 0, 0, 0, 1};
  const std::uint32_t last[7] = {13, 14, 14, 14, 14, 14, 14};
  const auto at = [&](std::uint32_t row, std::uint32_t col) { return start[row] + col - first[row]; };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
  for (std::uint32_t row = 0; row < 7; ++row) {
    for (std::uint32_t col = first[row]; col < last[row]; ++col) edges.emplace_back(at(row, col), at(row, col + 1));
  }
  for (std::uint32_t row = 0; row < 6; ++row) {
    for (std::uint32_t j = 0; j < 4; ++j) {
      const std::uint32_t bridge = at(row, last[row]) + 1 + j;
      const std::uint32_t col = 4 * j + (row % 2 == 0 ? 0 : 2);
      edges.emplace_back(at(row, col), bridge);
      edges.emplace_back(bridge, at(row + 1, col));
    }
  }
  return edges;
}

// Each step: Rx(θ_h) on every qubit, then Rzz(−π/2) on every coupling,
// written as three quarter turns about Z⊗Z (the same gate up to phase).
spd::RotCircuit kicked_ising(double theta_h, int steps) {
  spd::RotCircuit circuit{{}, 127};
  const auto edges = heavy_hex_127();
  for (int step = 0; step < steps; ++step) {
    for (std::uint32_t q = 0; q < 127; ++q) circuit.ops.push_back(spd::op::Rotation{theta_h, {{q, spd::kLetterX}}});
    for (const auto& [a, b] : edges) {
      circuit.ops.push_back(spd::op::PauliClifford{3, {{a, spd::kLetterZ}, {b, spd::kLetterZ}}});
    }
  }
  return circuit;
}

// The process's largest resident size so far, in MiB.
double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// ⟨Z_62⟩ after 20 steps, the magnetisation the experiment reported, at
// θ_h given in hundredths by the first argument and with the thread count
// of the second. "terms/s" counts the peak live terms per second of run;
// "peak_rss_mib" is the process's high-water mark, which the propagation
// sets when its table is the largest thing the benchmark has held.
void BM_SpdKickedIsing127(benchmark::State& state) {
  const double theta_h = static_cast<double>(state.range(0)) / 100.0;
  const auto threads = static_cast<std::size_t>(state.range(1));
  const spd::RotCircuit circuit = kicked_ising(theta_h, 20);
  const std::vector<spd::ObservableTerm> observable = {{1.0, {{62, spd::kLetterZ}}}};
  spd::SpdResult result;
  for (auto _ : state) {
    result = spd::run<2>(circuit.ops, observable, {std::nullopt, 1e-4}, threads, std::size_t{1} << 26).first;
    benchmark::DoNotOptimize(result);
  }
  state.counters["peak_terms"] = static_cast<double>(result.peak_terms);
  state.counters["value"] = result.value;
  state.counters["bound"] = result.bound;
  state.counters["terms/s"] = benchmark::Counter(static_cast<double>(result.peak_terms) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.counters["peak_rss_mib"] = peak_rss_mib();
}
BENCHMARK(BM_SpdKickedIsing127)->Args({30, 1})->Args({30, 4})->Args({60, 4})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
