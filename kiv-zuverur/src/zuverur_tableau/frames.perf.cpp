// Pauli-frame sampling: shots per second of noisy random Clifford circuits
// (a brickwork of random gates, depolarizing noise after every gate, every
// qubit measured with a readout error) on 100, 1,000 and 10,000 qubits at
// 100,000 shots, on one thread and on up to eight. A run is the whole call:
// the noiseless reference (tableau run and support) and every batch.
//
// BM_FrameCx against BM_FramePass: a gate of the frames against the bare XOR
// pass over a full batch that is the least any bit-sliced frame simulator does.
//
// Benchmark note. The public tools of this kind (bit-sliced Pauli-frame
// samplers) keep frames the same way, 64 shots to a word per Pauli component,
// so their cost per gate is the same few word operations over the batch.
// None of them can be installed on this workplace (only the Debian and npm
// registries are reached and neither ships one), so the comparison kept here
// is with the pass: a gate near BM_FramePass's rate is as fast as such a tool
// can be on this machine.
#include "zuverur_tableau/frames.hpp"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

using kiv_zuverur::splitmix::SplitMix64;
using kiv_zuverur::zuverur_tableau::Clifford;
using kiv_zuverur::zuverur_tableau::FrameStep;
using K = Clifford::Kind;

constexpr int kDepth = 10;
constexpr std::uint64_t kShots = 100000;

std::vector<FrameStep> noisy_brickwork(std::uint32_t n) {
  SplitMix64 g(23);
  std::vector<FrameStep> steps;
  for (int d = 0; d < kDepth; ++d) {
    for (std::uint32_t q = 0; q < n; ++q) {
      steps.push_back(FrameStep::Gate{Clifford{static_cast<K>(g.next() % 8), q, 0}});
      steps.push_back(FrameStep::Depolarize1{q, 0.001});
    }
    for (std::uint32_t q = d % 2; q + 1 < n; q += 2) {
      steps.push_back(FrameStep::Gate{Clifford{static_cast<K>(8 + g.next() % 4), q, q + 1}});
      steps.push_back(FrameStep::Depolarize2{q, q + 1, 0.01});
    }
  }
  return steps;
}

std::size_t threads_of(const benchmark::State& state) {
  if (state.range(1) == 1) return 1;
  return std::min<std::size_t>(std::max(1U, std::thread::hardware_concurrency()), 8);
}

// Runs `sample(n, steps, seed, threads)` on the noisy brickwork of the
// state's qubit count, one new seed per iteration, counted in shots.
template <class Sample>
void run_shots(benchmark::State& state, const Sample& sample) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::vector<FrameStep> steps = noisy_brickwork(n);
  const std::size_t threads = threads_of(state);
  std::uint64_t seed = 1;
  for (auto _ : state) {
    if (!sample(n, steps, seed++, threads)) state.SkipWithError("refused");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kShots));
  state.counters["threads"] = static_cast<double>(threads);
}

void BM_FrameCounts(benchmark::State& state) {
  run_shots(state, [](std::uint32_t n, const std::vector<FrameStep>& steps, std::uint64_t seed, std::size_t threads) {
    std::vector<std::uint32_t> measured(n);
    for (std::uint32_t q = 0; q < n; ++q) measured[q] = q;
    auto counts = kiv_zuverur::zuverur_tableau::frame_counts(n, steps, measured, 0.01, kShots, seed, threads);
    benchmark::DoNotOptimize(counts.ok());
    return counts.ok();
  });
}
BENCHMARK(BM_FrameCounts)
    ->ArgsProduct({{100, 1000, 10000}, {1, 0}})
    ->ArgNames({"qubits", "one_thread"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FrameExpectations(benchmark::State& state) {
  run_shots(state, [](std::uint32_t n, const std::vector<FrameStep>& steps, std::uint64_t seed, std::size_t threads) {
    // Eight ZZ pairs spread over the qubits.
    std::vector<std::vector<kiv_zuverur::zuverur_tableau::PauliPair>> observables;
    for (std::uint32_t q = 0; q + 1 < n; q += n / 8) observables.push_back({{q, 'Z'}, {q + 1, 'Z'}});
    auto values = kiv_zuverur::zuverur_tableau::frame_expectations(n, steps, observables, kShots, seed, threads);
    benchmark::DoNotOptimize(values.ok());
    return values.ok();
  });
}
BENCHMARK(BM_FrameExpectations)
    ->ArgsProduct({{100, 1000, 10000}, {1, 0}})
    ->ArgNames({"qubits", "one_thread"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A full batch (128 words a qubit) of n qubits, and one CX on every
// neighbouring pair of it, counted in gates: through the frames' own gate,
// and as the bare XOR pass that is its floor.
void BM_FrameCx(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  SplitMix64 g(5);
  kiv_zuverur::zuverur_tableau::Frames f = kiv_zuverur::zuverur_tableau::Frames::gauge(n, 128, g);
  std::int64_t gates = 0;
  for (auto _ : state) {
    for (std::uint32_t q = 0; q + 1 < n; q += 2) f.gate(Clifford{K::Cx, q, q + 1});
    gates += n / 2;
    benchmark::DoNotOptimize(f.z.data());
  }
  state.SetItemsProcessed(gates);
}
BENCHMARK(BM_FrameCx)->Arg(1000);

void BM_FramePass(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  SplitMix64 g(5);
  kiv_zuverur::zuverur_tableau::Frames f = kiv_zuverur::zuverur_tableau::Frames::gauge(n, 128, g);
  std::int64_t gates = 0;
  for (auto _ : state) {
    for (std::uint32_t q = 0; q + 1 < n; q += 2) {
      std::uint64_t* xa = f.x_row(q);
      std::uint64_t* za = f.z_row(q);
      std::uint64_t* xb = f.x_row(q + 1);
      std::uint64_t* zb = f.z_row(q + 1);
      for (std::size_t j = 0; j < 128; ++j) {
        xb[j] ^= xa[j];
        za[j] ^= zb[j];
      }
    }
    gates += n / 2;
    benchmark::DoNotOptimize(f.z.data());
  }
  state.SetItemsProcessed(gates);
}
BENCHMARK(BM_FramePass)->Arg(1000);

}  // namespace
