// The fabric's reference runner and its split runs at 26 qubits (1 GiB of
// state), beside a one-thread copy of the same arrays: every launch is one
// pass over the state, so a plain copy is the speed a pass cannot beat on
// one thread.
//
// The circuit is the 20-layer random circuit's first two layers (26 random
// one-qubit unitaries and 13 two-qubit ones per layer) fused at width 3, as
// the statevector method runs by default. "GB/s" counts 32 bytes per
// amplitude per launch (both arrays read and written).
//
// A comparison with a public state-vector simulator: qsim and Qiskit Aer also
// apply fused gates as passes over the state, and on one thread they are
// bounded by memory bandwidth the same way, so the copy row is the fair
// yardstick for them as for this runner. Neither ships in Debian or on npm,
// the only registries this machine reaches, so neither was run here and no
// figure of theirs is quoted; the rows below stand beside the copy alone.
//
// Figures of one run (-O2, pinned to one processor of a shared 8-processor
// machine under a load of about 6 from other builds, so indicative only):
//   copy of one array onto the other    30 ms   35.6 GB/s
//   replay, whole state, 25 launches  3202 ms   16.8 GB/s (128 ms a launch)
//   split over 4 partitions, 1 runner 3463 ms   15.5 GB/s (4 segments,
//                                               6 exchanges, the allocation
//                                               and the restore included)
//   split over 4 partitions, 4 runners 6913 ms   7.8 GB/s: four threads
//                                               taking turns on one
//                                               processor, for the threading
//                                               cost alone, not a speed-up
#include "zuverur_fabric/sv64.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "numeric/random_gates.test.hpp"
#include "zuverur_fabric/sv64_split.hpp"

namespace {

namespace sv64 = kiv_zuverur::zuverur_fabric::sv64;
using kiv_zuverur::zuverur_sv::StateVector;

constexpr std::uint32_t kQubits = 26;

// Every page written once, so that timed passes do not fault them in.
StateVector touched_state() {
  StateVector s = std::move(StateVector::zero(kQubits)).value();
  std::memset(s.re.data(), 0, s.re.size() * sizeof(double));
  std::memset(s.im.data(), 0, s.im.size() * sizeof(double));
  s.re[0] = 1.0;
  return s;
}

std::vector<sv64::Launch> circuit_launches() {
  return std::move(sv64::plan(kQubits, kiv_zuverur::random_gates::random_circuit(kQubits, 2), 3)).value();
}

void report(benchmark::State& st, double passes) {
  const double bytes = 32.0 * std::ldexp(1.0, static_cast<int>(kQubits)) * passes;
  st.counters["GB/s"] = benchmark::Counter(bytes * static_cast<double>(st.iterations()) / 1e9,
                                           benchmark::Counter::kIsRate);
  st.counters["launches"] = passes;
}

void BM_Copy(benchmark::State& st) {
  StateVector s = touched_state();
  for (auto _ : st) {
    std::memcpy(s.im.data(), s.re.data(), s.re.size() * sizeof(double));
    benchmark::ClobberMemory();
  }
  // A copy moves half the bytes of a pass: counted as half a launch.
  report(st, 0.5);
}

void BM_Replay(benchmark::State& st) {
  const auto launches = circuit_launches();
  StateVector s = touched_state();
  for (auto _ : st) {
    sv64::replay(s.re.span(), s.im.span(), launches);
    benchmark::ClobberMemory();
  }
  report(st, static_cast<double>(launches.size()));
}

// range(0) runners share the 4 partitions in turn. Each iteration allocates
// and restores its own state, as a split run does.
void BM_Split(benchmark::State& st) {
  const auto runners = static_cast<std::size_t>(st.range(0));
  const auto launches = circuit_launches();
  const std::vector<std::size_t> owners = {0, 1 % runners, 2 % runners, 3 % runners};
  const std::vector<sv64::PartKernel> kernels(runners, sv64::replay_kernel());
  for (auto _ : st) {
    auto split = sv64::run_split(kQubits, launches, owners, kernels);
    if (!split.ok()) {
      st.SkipWithError(split.error().message.c_str());
      break;
    }
    st.counters["segments"] = static_cast<double>(split->segments);
    st.counters["exchanges"] = static_cast<double>(split->exchanges);
    benchmark::DoNotOptimize(split->state.re.data());
  }
  report(st, static_cast<double>(launches.size()));
}

BENCHMARK(BM_Copy)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Replay)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Split)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
