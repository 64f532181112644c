/*
 * Times fixed-point gate application on a dense state vector with Google Benchmark. One benchmark
 * replays a whole mixed layer per iteration, the other a single H whose target moves on by one
 * qubit each time. Both build their state before the timed loop and let it keep evolving through
 * apply, so setting up the state is not measured.
 */
#include "quantum.hpp"

#include <benchmark/benchmark.h>

namespace kiv_zuverur::quantum {
namespace {

// One layer of the usual mix: H on every qubit, a chain of CX, then T, a fine
// phase and a doubly controlled Z, so dense, permuting, diagonal and
// controlled paths all count.
std::vector<Gate> layer(std::uint8_t n) {
  std::vector<Gate> gates;
  for (std::uint8_t q = 0; q < n; ++q) gates.push_back(Gate{{}, 0, BaseGate::H, q});
  for (std::uint8_t q = 0; q + 1 < n; ++q) gates.push_back(Gate{{q}, 0, BaseGate::X, static_cast<std::uint8_t>(q + 1)});
  for (std::uint8_t q = 0; q < n; ++q) gates.push_back(Gate{{}, 0, BaseGate::T, q});
  for (std::uint8_t q = 0; q < n; ++q) gates.push_back(Gate{{}, 9, BaseGate::P, q});
  // The sum q + 2 is computed as int, so it cannot wrap near 255. For n = 20 the layer holds 20 +
  // 19 + 20 + 20 + 18 = 97 gates.
  for (std::uint8_t q = 0; q + 2 < n; ++q) {
    gates.push_back(Gate{{q, static_cast<std::uint8_t>(q + 1)}, 0, BaseGate::Z, static_cast<std::uint8_t>(q + 2)});
  }
  return gates;
}

void BM_FixedPointLayer(benchmark::State& state) {
  const auto n = static_cast<std::uint8_t>(state.range(0));
  const std::vector<Gate> gates = layer(n);
  StateVector sv = Circuit{{}, n}.simulate_from().value();
  for (auto _ : state) {
    for (const Gate& g : gates) apply(sv.amplitudes, n, g);
    benchmark::DoNotOptimize(sv.amplitudes.data());
  }
  state.counters["gates_per_second"] =
      benchmark::Counter(static_cast<double>(gates.size()) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FixedPointLayer)->Arg(20)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_FixedPointHadamard(benchmark::State& state) {
  const auto n = static_cast<std::uint8_t>(state.range(0));
  StateVector sv = Circuit{{}, n}.simulate_from().value();
  std::uint8_t q = 0;
  for (auto _ : state) {
    apply(sv.amplitudes, n, Gate{{}, 0, BaseGate::H, q});
    // Walking through the targets averages the rate over short and long strides between paired
    // amplitudes.
    q = static_cast<std::uint8_t>((q + 1) % n);
    benchmark::DoNotOptimize(sv.amplitudes.data());
  }
  state.counters["gates_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FixedPointHadamard)->Arg(20)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv_zuverur::quantum
