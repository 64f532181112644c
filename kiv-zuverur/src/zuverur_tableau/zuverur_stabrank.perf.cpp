// Branches per second of stabilizer-rank sums on 50 qubits: the exact mode at
// t = 16, 20 and 24 T gates (2^t branches, each walked and read at one
// target) and the sampled mode at N = 10^6 draws of a 24-T circuit, on one
// thread and on every processor (at most 16); t = 24 exactly on every
// processor only, since one thread would take minutes.
//
// The circuit: H on every qubit, then t rounds of T on one qubit, a CX to its
// neighbour and H on a qubit further on, then a CX ladder: every branch
// meets a Hadamard (a row reduction) after each T gate, as Clifford+T
// circuits from rotation synthesis do.
//
// A comparison with a public simulator of this kind: Qiskit Aer's
// "extended_stabilizer" method sums stabilizer states of a low-rank
// decomposition of the T gates' magic states. It ships only on PyPI, which
// this machine cannot reach, and neither Debian nor npm carries it or
// another stabilizer-rank simulator, so it was not run here; the figures
// below stand alone. Its decompositions need fewer terms than the 2^t
// branches summed here, at the price of an approximation; this sum is exact
// and its sampled mode states its bound.
//
// Figures of one run (-O2, on a shared 8-processor machine under a load of
// about 16, so the many-thread rows say little about scaling; the one-thread
// rows are also given per processor second):
//   exact, t = 16: 1 thread 26k branches/s wall, 89k per processor second;
//                  8 threads 56k/s wall
//   exact, t = 20: 1 thread 35k/s wall, 85k per processor second;
//                  8 threads 73k/s wall
//   exact, t = 24: 8 threads 76k/s wall (16.8 million branches in 219 s)
//   sampled, N = 10^6 at t = 24: 1 thread 3.0k draws/s wall, 7.9k per
//                  processor second; 8 threads 10.2k/s wall
// A draw walks the whole circuit (its 74 Hadamards, 24 of them reductions),
// an exact branch only the gates after its last T gate, hence the factor
// of ten between the two.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "zuverur_stabrank.hpp"

namespace {

using kiv_zuverur::zuverur_stabrank::CliffordT;
using kiv_zuverur::zuverur_tableau::Clifford;
using K = Clifford::Kind;

constexpr std::uint32_t kQubits = 50;

CliffordT circuit(std::uint32_t t) {
  CliffordT c;
  c.qubits = kQubits;
  for (std::uint32_t q = 0; q < kQubits; ++q) c.gates.push_back(Clifford{K::H, q, 0});
  for (std::uint32_t i = 0; i < t; ++i) {
    const std::uint32_t q = (3 * i) % kQubits;
    c.gates.push_back(Clifford{K::T, q, 0});
    c.gates.push_back(Clifford{K::Cx, q, (q + 1) % kQubits});
    c.gates.push_back(Clifford{K::H, (q + 7) % kQubits, 0});
  }
  for (std::uint32_t q = 0; q + 1 < kQubits; ++q) c.gates.push_back(Clifford{K::Cx, q, q + 1});
  return c;
}

std::size_t threads_of(std::int64_t arg) {
  if (arg != 0) return static_cast<std::size_t>(arg);
  const unsigned available = std::thread::hardware_concurrency();
  return available == 0 ? 1 : std::min<std::size_t>(available, 16);
}

void BM_ExactBranches(benchmark::State& state) {
  const auto t = static_cast<std::uint32_t>(state.range(0));
  const std::size_t threads = threads_of(state.range(1));
  const CliffordT c = circuit(t);
  const std::vector<std::vector<bool>> targets{std::vector<bool>(kQubits, false)};
  double branches = 0;
  for (auto _ : state) {
    auto a = kiv_zuverur::zuverur_stabrank::amplitudes(c, targets, threads);
    if (!a) state.SkipWithError("refused");
    benchmark::DoNotOptimize(a);
    branches += static_cast<double>(std::uint64_t{1} << t);
  }
  state.counters["threads"] = static_cast<double>(threads);
  state.counters["branches/s"] = benchmark::Counter(branches, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExactBranches)
    ->Args({16, 1})
    ->Args({16, 0})
    ->Args({20, 1})
    ->Args({20, 0})
    ->Args({24, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_SampledBranches(benchmark::State& state) {
  const std::size_t threads = threads_of(state.range(0));
  const CliffordT c = circuit(24);
  const std::vector<std::vector<bool>> targets{std::vector<bool>(kQubits, false)};
  constexpr std::uint64_t kTerms = 1000000;
  double branches = 0;
  for (auto _ : state) {
    auto e = kiv_zuverur::zuverur_stabrank::sampled(c, targets, threads, kTerms, 0.05, 1);
    if (!e) state.SkipWithError("refused");
    benchmark::DoNotOptimize(e);
    branches += static_cast<double>(kTerms);
  }
  state.counters["threads"] = static_cast<double>(threads);
  state.counters["branches/s"] = benchmark::Counter(branches, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SampledBranches)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
