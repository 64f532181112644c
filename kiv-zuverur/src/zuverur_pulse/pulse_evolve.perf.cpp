// The pulse integration at its largest two-level space: 4 qubits at 2
// levels (16 basis states, a 16 × 16 density matrix), each driven over
// 10,000 samples of 0.5 ns by a Gaussian envelope slightly off its
// frequency, with T1 and T2 on every qubit and ZZ couplings in a line. The
// plan chooses the substeps for the default tolerance of 1e-6.
//
// "samples/s" counts samples of the schedule; "Mmadd/s" the plan's estimate
// of multiply-adds (614 million for this run: one substep a sample).
//
// Figures of one run (-O2, pinned to one processor of a shared 8-processor
// machine under a load of about 8 from other builds, so indicative only):
//   BM_PulseEvolveFourQubits   517 ms wall, 357 ms CPU, 1 substep,
//                              28,000 samples/s, about 1.7 billion
//                              multiply-adds/s; stated bound 3.8e-14
//                              (truncation) + 4.6e-9 (rounding estimate).
//
// Beside Debian's QuTiP 4.7.1 (python3-qutip) on the same model, written in
// each qubit's tone frame (the populations do not depend on the frame): the
// same Hamiltonian, collapse operators √(1/T1)·a and √γφ·n, the envelope held
// for each sample, mesolve with atol 1e-12, rtol 1e-10 and steps of at most
// dt/4, one thread, OpenMP off. The 16 final populations agree within
// 2.7e-9, inside the bound this run states (4.6e-9); mesolve took 5.8 s
// against the 0.36 s of CPU here.
#include <benchmark/benchmark.h>

#include <cmath>

#include "zuverur_pulse/evolve.hpp"
#include "zuverur_pulse/fixture.test.hpp"

namespace {

namespace zp = kiv_zuverur::zuverur_pulse;

constexpr std::uint32_t kQubits = 4;
constexpr std::uint64_t kSamples = 10000;

struct Workload {
  zp::fixture::Schedule schedule;
  zp::Model model;
  zp::Plan plan;
};

Workload workload() {
  Workload w;
  w.schedule = zp::fixture::schedule_on(kQubits, 0.5);
  std::vector<zp::fixture::Sample> envelope(kSamples);
  for (std::uint64_t i = 0; i < kSamples; ++i) {
    const double x = (static_cast<double>(i) - kSamples / 2.0) / (kSamples / 6.0);
    envelope[i] = {0.2 * std::exp(-0.5 * x * x), 0.0};
  }
  zp::Device device = zp::fixture::device_of(kQubits);
  for (std::uint32_t q = 0; q < kQubits; ++q) {
    zp::fixture::play(w.schedule, q, 0, envelope, zp::fixture::qubit_hz(q) + 2e6);
    device.qubits[q].t1_ns = 50000.0;
    device.qubits[q].t2_ns = 40000.0;
    if (q > 0) device.couplings.push_back({q - 1, q, -5e4});
  }
  w.model = std::move(zp::model(w.schedule, device)).value();
  w.plan = std::move(zp::plan(w.model, w.schedule, 1e-6, std::nullopt)).value();
  return w;
}

void BM_PulseEvolveFourQubits(benchmark::State& state) {
  const Workload w = workload();
  for (auto _ : state) {
    zp::Outcome outcome = zp::integrate(w.model, w.plan, w.schedule);
    benchmark::DoNotOptimize(outcome.trace);
  }
  state.counters["substeps"] = w.plan.substeps;
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(kSamples), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["Mmadd/s"] = benchmark::Counter(static_cast<double>(w.plan.multiply_adds) / 1e6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PulseEvolveFourQubits)->Unit(benchmark::kMillisecond);

}  // namespace
