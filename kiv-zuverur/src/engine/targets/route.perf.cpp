// Layout search and routing of random circuits of two-qubit gates: on the
// built-in 27-place heavy-hex target (degree at most 3, so most cz's need
// swaps) and on 64 places joined all to all (none do). Counters: swaps added,
// two-qubit gates of the source and of the native program (three per swap).
//
// Figures of December 2026 on a shared, heavily loaded 8-core machine (load
// 12 to 17), one pinned core, so times are rough: 1,000 random cz's on the
// heavy-hex map compile with 3,769 swaps added (the best of the 27 starts;
// the others need 3,840 to 4,121), 12,307 cz's in the program, in 55 to
// 650 ms of processor time from run to run (one routing pass 30 to 50 ms);
// on 64 places all to all, no swap and 1,000 cz's in 0.25 ms. No public router could be run beside it here, so the swap
// counts are not yet set against one of its kind.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/targets/library.hpp"
#include "splitmix.hpp"
#include "zuverur_toolchain/compile.hpp"
#include "zuverur_toolchain/compile.test.hpp"
#include "zuverur_toolchain/route.hpp"

namespace {

using namespace kiv_zuverur;
using namespace kiv_zuverur::zuverur_toolchain::native;

// The built-in 27-place heavy-hex target's coupling map.
Coupling heavy_hex() {
  const auto target = engine::targets::library::get("synthetic-heavy-hex-27");
  if (!target) return Coupling{};
  return Coupling::create(static_cast<Place>(target->qubits.size()), target->coupling).value();
}

Coupling all_to_all(Place n) {
  std::vector<PlacePair> pairs;
  for (Place a = 0; a < n; ++a) {
    for (Place b = a + 1; b < n; ++b) pairs.emplace_back(a, b);
  }
  return Coupling::create(n, pairs).value();
}

// `count` cz's between uniformly drawn distinct qubits.
quantum::Circuit random_pairs(std::uint8_t qubits, std::size_t count, std::uint64_t seed) {
  splitmix::SplitMix64 rng(seed);
  std::vector<std::pair<std::uint8_t, std::uint8_t>> pairs;
  while (pairs.size() < count) {
    const auto a = static_cast<std::uint8_t>(rng.next() % qubits);
    const auto b = static_cast<std::uint8_t>(rng.next() % qubits);
    if (a != b) pairs.emplace_back(a, b);
  }
  return zuverur_toolchain::testing::cz_circuit(qubits, pairs);
}

Coupling map_of(std::int64_t which) { return which == 0 ? heavy_hex() : all_to_all(64); }

constexpr std::size_t kTwoQubitGates = 1000;

struct Workload {
  Coupling map;
  quantum::Circuit circuit;
};

// The case's map with its random circuit; nothing, the case skipped, when
// the map is missing.
std::optional<Workload> workload(benchmark::State& state) {
  Coupling map = map_of(state.range(0));
  if (map.places() < 2) {
    state.SkipWithError("the built-in heavy-hex target is missing");
    return std::nullopt;
  }
  const auto n = static_cast<std::uint8_t>(map.places());
  quantum::Circuit circuit = random_pairs(n, kTwoQubitGates, 83);
  return Workload{std::move(map), std::move(circuit)};
}

// The whole of `compile`: a layout grown and routed from every start place.
void BM_CompileRandomTwoQubit(benchmark::State& state) {
  const auto work = workload(state);
  if (!work) return;
  const auto& [map, circuit] = *work;
  std::uint64_t swaps = 0;
  std::size_t two_qubit = 0;
  for (auto _ : state) {
    const auto program = compile(circuit, kRzSxXCz, map);
    if (!program.ok()) {
      state.SkipWithError(program.error().message().c_str());
      return;
    }
    swaps = program->swaps;
    two_qubit = 0;
    for (const NativeGate& g : program->gates) two_qubit += std::holds_alternative<Cz>(g) ? 1 : 0;
  }
  state.counters["swaps"] = static_cast<double>(swaps);
  state.counters["source_2q"] = static_cast<double>(kTwoQubitGates);
  state.counters["native_2q"] = static_cast<double>(two_qubit);
}
BENCHMARK(BM_CompileRandomTwoQubit)->ArgName("map")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One routing pass at the layout 0, 1, 2, …, without the search.
void BM_RouteOnce(benchmark::State& state) {
  const auto work = workload(state);
  if (!work) return;
  const auto& [map, circuit] = *work;
  std::vector<PrimGate> gates;
  for (const quantum::Gate& g : circuit.gates) gates.push_back(Cz{g.controls.front(), g.target});
  std::vector<Place> layout(map.places());
  for (Place p = 0; p < layout.size(); ++p) layout[p] = p;
  const Paths paths = breadth_first_paths(map.links);
  std::uint64_t swaps = 0;
  for (auto _ : state) {
    const Routed routed = route(gates, layout, paths, map.links, map.places());
    swaps = routed.swaps;
    benchmark::DoNotOptimize(routed.gates.data());
  }
  state.counters["swaps"] = static_cast<double>(swaps);
}
BENCHMARK(BM_RouteOnce)->ArgName("map")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
