// The finishing stage of native compilation on a routed circuit of 10,000
// primitive gates, once per native family, on a line of qubits and on a map
// whose qubits meet only through computational resonators.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "zuverur_toolchain/finish.hpp"

namespace {

using namespace kiv_zuverur::zuverur_toolchain::native;

constexpr std::size_t kGates = 10000;
constexpr Place kQubits = 20;

// Rotations of several exponents, sx, x and a cz on a neighbouring pair in
// turn, so that every conversion rule and both cancellations are met.
std::vector<PrimGate> routed_line() {
  std::vector<PrimGate> gates;
  gates.reserve(kGates);
  for (std::size_t i = 0; gates.size() < kGates; ++i) {
    const auto q = static_cast<Place>((i * 7) % kQubits);
    switch (i % 5) {
      case 0: gates.push_back(Rz{q, Dyadic::of(2 * i + 1, static_cast<std::uint8_t>(1 + i % 32))}); break;
      case 1: gates.push_back(Sx{q}); break;
      case 2: gates.push_back(X{q}); break;
      default: gates.push_back(Cz{static_cast<Place>(q % (kQubits - 1)), static_cast<Place>(q % (kQubits - 1) + 1)});
    }
  }
  return gates;
}

void BM_FinishOnALine(benchmark::State& state) {
  const auto basis = static_cast<std::uint8_t>(state.range(0));
  std::vector<PlacePair> pairs;
  for (Place q = 0; q + 1 < kQubits; ++q) pairs.push_back({q, static_cast<Place>(q + 1)});
  const Coupling line = Coupling::create(kQubits, pairs).value();
  const std::vector<PrimGate> gates = routed_line();
  std::size_t written = 0;
  for (auto _ : state) {
    const Converted out = finish(gates, basis, line, kQubits);
    written = out.gates.size();
    benchmark::DoNotOptimize(out.gates.data());
  }
  state.counters["native_gates"] = static_cast<double>(written);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kGates));
}
BENCHMARK(BM_FinishOnALine)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The same gates on qubits paired only with two resonators, even qubits
// moving into the first and odd ones into the second; only the two families
// that can use a resonator.
void BM_FinishThroughResonators(benchmark::State& state) {
  const auto basis = static_cast<std::uint8_t>(state.range(0));
  const Place first = kQubits;
  const Place second = kQubits + 1;
  std::vector<PlacePair> pairs;
  std::vector<PlacePair> moves;
  for (Place q = 0; q < kQubits; ++q) {
    pairs.push_back({q, first});
    pairs.push_back({q, second});
    moves.push_back({q, q % 2 == 0 ? first : second});
  }
  const Coupling map = Coupling::with_resonators(kQubits + 2, pairs, {first, second}, moves).value();
  const std::vector<PrimGate> gates = routed_line();
  std::size_t written = 0;
  for (auto _ : state) {
    const Converted out = finish(gates, basis, map, kQubits + 2);
    written = out.gates.size();
    benchmark::DoNotOptimize(out.gates.data());
  }
  state.counters["native_gates"] = static_cast<double>(written);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kGates));
}
BENCHMARK(BM_FinishThroughResonators)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace
