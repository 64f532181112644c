// Trajectory speed: 10^5 shots of a 200-gate random circuit under one-qubit
// depolarizing noise of 10^-3, in trajectories and error histories per
// second, with 16 states alive at once against 1 (every other branch rebuilt
// by replaying its prefix), at 20 qubits (one tree on the state vector's own
// threads) and at 10 (32 trees on 8 threads against 1).
//
// "gates/trajectory" is the gate applications of the run per shot: a
// simulator that gives every shot a state of its own applies 200.
//
// Benchmark note. The public simulators of this kind (the trajectory modes of
// the common open circuit simulators) cannot be installed on this workplace:
// only the Debian and npm registries are reached and neither ships one. The
// nearest Debian package, python3-qutip, samples continuous-time master
// equations, not gate circuits, so it gives no like-for-like figure. The
// comparison kept here is with that per-shot cost: a run's gate applications
// against 200 per trajectory, and its time per gate application against the
// state vector's own (zuverur_sv.perf.cpp).
#include "zuverur_noisy/traj.hpp"

#include <benchmark/benchmark.h>

#include "zuverur_noisy/builtin_noise.hpp"
#include "numeric/random_gates.test.hpp"

namespace {

using kiv_zuverur::random_gates::random_circuit;
using kiv_zuverur::gates::Gate;
using kiv_zuverur::zuverur_noisy::branching_trajectories;
using kiv_zuverur::zuverur_noisy::Observable;
using kiv_zuverur::zuverur_noisy::PauliTerm;

constexpr std::size_t kGates = 200;
constexpr std::uint64_t kShots = 100000;

std::vector<Gate> circuit(std::uint32_t n) {
  std::vector<Gate> list = random_circuit(n, 40);
  list.resize(kGates);
  return list;
}

// Args: qubits, states alive at once, threads.
void BM_Trajectories(benchmark::State& st) {
  const auto n = static_cast<std::uint32_t>(st.range(0));
  const auto live = static_cast<std::size_t>(st.range(1));
  const auto threads = static_cast<std::size_t>(st.range(2));
  const std::vector<Gate> list = circuit(n);
  const kiv_zuverur::zuverur_noisy::BuiltinNoise noise{.depolarizing_1q = 0.001};
  const std::vector<Observable> observables = {{PauliTerm{1.0, {{0, 'Z'}}}}};
  double histories = 0, applications = 0;
  for (auto _ : st) {
    auto run = branching_trajectories(list, n, noise, observables, kShots, 7, live, threads);
    if (!run) {
      st.SkipWithError("refused");
      return;
    }
    histories += static_cast<double>(run->histories);
    applications += static_cast<double>(run->gate_applications);
    benchmark::DoNotOptimize(run);
  }
  const double runs = static_cast<double>(st.iterations());
  st.counters["trajectories/s"] = benchmark::Counter(static_cast<double>(kShots) * runs, benchmark::Counter::kIsRate);
  st.counters["histories/s"] = benchmark::Counter(histories, benchmark::Counter::kIsRate);
  st.counters["histories"] = histories / runs;
  st.counters["gates/trajectory"] = applications / runs / static_cast<double>(kShots);
  st.counters["gate applications/s"] = benchmark::Counter(applications, benchmark::Counter::kIsRate);
}

// At 20 qubits one run takes seconds: one iteration each.
BENCHMARK(BM_Trajectories)->Args({20, 16, 8})->Args({20, 1, 8})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Trajectories)->Args({10, 16, 8})->Args({10, 1, 8})->Args({10, 16, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
