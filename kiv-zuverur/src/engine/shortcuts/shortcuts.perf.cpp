#include "engine/shortcuts/shortcuts.hpp"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "splitmix.hpp"

namespace {

constexpr std::uint32_t kRandomQubits = 30;
constexpr std::uint32_t kRandomLayers = 20;

// A seeded random circuit: each layer puts one of H, T, SX or RZ(0.3) on
// every qubit, then CX on a random pairing of all the qubits (distant pairs
// included), so the light cones, the bond bounds and the Clifford test all
// have real work to do.
std::string random_circuit_text() {
  kiv_zuverur::splitmix::SplitMix64 rng(7);
  constexpr std::array<const char*, 4> one_qubit = {"h", "t", "sx", "rz(0.3)"};
  std::string text = "OPENQASM 3.0;\nqubit[" + std::to_string(kRandomQubits) + "] q;\n";
  std::vector<std::uint32_t> order(kRandomQubits);
  for (std::uint32_t layer = 0; layer < kRandomLayers; ++layer) {
    for (std::uint32_t q = 0; q < kRandomQubits; ++q) {
      text += std::string(one_qubit[rng.next() % one_qubit.size()]) + " q[" + std::to_string(q) + "];\n";
    }
    std::iota(order.begin(), order.end(), 0u);
    for (std::uint32_t i = kRandomQubits - 1; i > 0; --i) std::swap(order[i], order[rng.next() % (i + 1)]);
    for (std::uint32_t i = 0; i + 1 < kRandomQubits; i += 2) {
      text += "cx q[" + std::to_string(order[i]) + "], q[" + std::to_string(order[i + 1]) + "];\n";
    }
  }
  return text;
}

void BM_ShortcutsRandom30(benchmark::State& state) {
  const std::string text = random_circuit_text();
  for (auto _ : state) {
    const auto answer = kiv_zuverur::engine::shortcuts::shortcuts(text, false);
    if (!answer["ok"].get<bool>()) {
      state.SkipWithError(answer["error"].get<std::string>().c_str());
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_ShortcutsRandom30)->Unit(benchmark::kMillisecond);

}  // namespace
