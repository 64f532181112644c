// The exact-distribution check of a "distribution" intent at 20 and 24
// qubits without noise (the state vector, fused at width 3, then one pass
// that sums the probabilities into outcomes and one merge with the stated
// distribution), and at 10 qubits under noise (the density matrix of 4^10
// entries). Every qubit is measured and the circuit spreads the state over
// every basis state, so all 2^n outcomes are built, compared and counted:
// the most work the check does at that width. The stated distribution names
// one outcome, so the check fails and also ranks the largest gaps.
//
// Benchmark note: a public simulator's probability output. The npm package
// quantum-circuit (0.9.250, a JavaScript state-vector simulator that reads
// OpenQASM 2.0) ran the same layered circuits at 12 and 16 qubits (10·n
// gates of h, t, rx and cx); its amplitudes, squared, were given to this
// check as the stated distribution. The total variation distance between the
// two was 7.1e-15 at 12 qubits (4096 outcomes) and 9.5e-15 at 16 qubits
// (65536 outcomes): the same distribution to rounding. Its run took 0.77 s
// and 18.8 s under Node.js 20 on this machine; this check, simulation
// included, took about 0.002 s and 0.15 s (release build, the machine
// shared with other builds, load average near 14).
//
// Figures here (release build, same shared machine, load average 14 to 16
// on 8 cores): 20 qubits 0.28 to 0.6 s of wall time, 24 qubits 3.1 to 8.9 s,
// of which the state vector's 240 gates took about 4 s when timed on their
// own under that load; the noisy 10-qubit check 0.55 to 1.4 s. The wall
// times follow the other load; the main thread's own time was 50 to 64 ms,
// 0.76 to 1.2 s and 60 to 70 ms.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/catalog/catalog.hpp"
#include "engine/layers.perf.hpp"
#include "engine/verdict/distribution.hpp"
#include "json.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace {

using namespace kiv_zuverur;
using engine::verdict::Json;

constexpr std::uint64_t kDistributionBound = std::uint64_t{8} << 30;

// The shared layers over n qubits, `gates` gates in all, then every qubit
// measured into its own bit.
std::string measured_layers(std::uint32_t n, std::size_t gates) {
  return "OPENQASM 3.0;\nqubit[" + std::to_string(n) + "] q;\nbit[" + std::to_string(n) + "] c;\n" +
         bench::layers(n, gates) + "c = measure q;\n";
}

qasm::Program read_bench(const std::string& text) {
  auto reading = qasm::read_with(text, qasm::Inputs{});
  if (!reading.ok()) internal_fault("a benchmark program does not read: " + reading.error().to_string());
  return std::move(reading->program);
}

void check_at(benchmark::State& state, std::uint32_t n, const engine::catalog::BuiltinNoise* noise) {
  const qasm::Program program = read_bench(measured_layers(n, std::size_t{10} * n));
  const Json intent = Json::object({{"distribution", {{std::string(n, '0'), 1.0}}}});
  for (auto _ : state) {
    const auto record = engine::verdict::distribution(intent, program, noise, kDistributionBound);
    if (!record.ok() || (*record)["outcome"] != "fails") {
      state.SkipWithError(record.ok() ? json::dump(*record).c_str() : record.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(record);
    state.counters["outcomes"] = (*record)["outcomes"].get<double>();
  }
  state.counters["amplitudes/s"] =
      benchmark::Counter(static_cast<double>(std::uint64_t{1} << (noise ? 2 * n : n)) *
                             static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_DistributionAt20Qubits(benchmark::State& state) { check_at(state, 20, nullptr); }
BENCHMARK(BM_DistributionAt20Qubits)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DistributionAt24Qubits(benchmark::State& state) { check_at(state, 24, nullptr); }
BENCHMARK(BM_DistributionAt24Qubits)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_NoisyDistributionAt10Qubits(benchmark::State& state) {
  engine::catalog::BuiltinNoise noise{};
  noise.depolarizing_1q = 1e-3;
  noise.depolarizing_2q = 1e-2;
  noise.readout = 1e-2;
  check_at(state, 10, &noise);
}
BENCHMARK(BM_NoisyDistributionAt10Qubits)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
