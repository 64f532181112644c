// Placement on the built-in 27-qubit heavy-hex target: a random program of
// 10 and of 20 qubits (an H on each, then cz's between random pairs), every
// qubit measured, placed with the compiler's own layout weighed against the
// candidate layouts. Counters: layouts compared, swaps of the chosen program
// and of the fewest-swaps one, and both expected successes. A second
// benchmark places a Bell pair on synthetic-line-5 and reports where it went.
//
// Figures of December 2026 on a shared, loaded 8-core machine (load 6 to 8),
// one pinned core, so times are rough. Heavy-hex, 10 qubits and 20 cz's: 109
// layouts compared (108 candidates and the compiler's own) in about 30 ms;
// the candidate starting on better qubits is chosen, 29 swaps like the
// fewest-swaps program, expected success 0.364 against 0.154. 20 qubits and
// 40 cz's: 109 layouts in 7.7 to 8.8 s, 106 swaps against 108, expected
// success 0.0244 against 0.00072. The 20-qubit time is the bit-exact check
// of the chosen program (sampled: nearly every stop in the gates applied to
// its 2^20 amplitudes), since the same 109 routed compiles take 30 ms at 10
// qubits. Again in December 2026, with the fewest swaps taken over every
// program compiled: 10 qubits 32 ms, 29 swaps chosen against 28 for the
// fewest; 20 qubits 8.7 s, 106 swaps, the fewest and the chosen the same.
//
// Bell pair on synthetic-line-5, whose pair 1-2 has the worst cx error
// (0.045 against 0.006 to 0.008) and whose qubit 2 the worst readout (0.08):
// the placement avoids 1-2, starting on qubits 3 and 4 (noise-aware: of 8
// layouts, 0.956310 against 0.949146 for the fewest swaps, which starts on
// 0 and 1), in about 45 us.
//
// No public noise-aware placer could be run beside it here (none is
// installed, and this session had no time to set one up), so the expected
// successes and swap counts are not yet set against one; that comparison is
// still to be made.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/targets/library.hpp"
#include "engine/targets/placement.hpp"
#include "numeric/repro.hpp"
#include "splitmix.hpp"
#include "zuverur_toolchain/verify.hpp"

namespace {

using namespace kiv_zuverur;
using namespace kiv_zuverur::engine::targets;

quantum::Circuit random_program_to_place(std::uint8_t qubits, std::size_t pairs, std::uint64_t seed) {
  quantum::Circuit circuit;
  circuit.n_qubits = qubits;
  for (std::uint8_t q = 0; q < qubits; ++q) circuit.gates.push_back(quantum::Gate{{}, 0, quantum::BaseGate::H, q});
  splitmix::SplitMix64 rng(seed);
  while (circuit.gates.size() < qubits + pairs) {
    const auto a = static_cast<std::uint8_t>(rng.next() % qubits);
    const auto b = static_cast<std::uint8_t>(rng.next() % qubits);
    if (a != b) circuit.gates.push_back(quantum::Gate{{a}, 0, quantum::BaseGate::Z, b});
  }
  return circuit;
}

std::vector<std::uint32_t> every_qubit(std::uint8_t qubits) {
  std::vector<std::uint32_t> measured;
  for (std::uint32_t q = 0; q < qubits; ++q) measured.push_back(q);
  return measured;
}

void report(benchmark::State& state, const layout::Placement& p) {
  state.counters["layouts_compared"] = static_cast<double>(p.layouts_compared);
  state.counters["swaps"] = static_cast<double>(p.program.swaps);
  state.counters["fewest_swaps"] = static_cast<double>(p.fewest_swaps);
  state.counters["success"] = repro::exp(p.log_success);
  state.counters["fewest_success"] = repro::exp(p.fewest_log_success);
  // The check simulates these places: 2^places amplitudes, twice.
  state.counters["checked_places"] = static_cast<double>(zuverur_toolchain::native::used_places(p.program).size());
}

// Places the circuit once per iteration, the last placement kept; false
// (the benchmark marked failed) on a refusal.
bool place_repeatedly(benchmark::State& state, const quantum::Circuit& circuit,
                      const std::vector<std::uint32_t>& measured, const Target& target, layout::Placement& last) {
  for (auto _ : state) {
    auto placed = layout::place(circuit, measured, target);
    if (!placed.ok()) {
      state.SkipWithError(placed.error().message.c_str());
      return false;
    }
    last = std::move(placed).value();
    benchmark::DoNotOptimize(last);
  }
  return true;
}

void BM_PlaceOnHeavyHex(benchmark::State& state) {
  const auto target = library::get("synthetic-heavy-hex-27");
  const auto qubits = static_cast<std::uint8_t>(state.range(0));
  const quantum::Circuit circuit = random_program_to_place(qubits, 2 * qubits, 27);
  const std::vector<std::uint32_t> measured = every_qubit(qubits);
  layout::Placement last;
  if (place_repeatedly(state, circuit, measured, *target, last)) report(state, last);
}
BENCHMARK(BM_PlaceOnHeavyHex)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_PlaceBellOnLine5(benchmark::State& state) {
  const auto target = library::get("synthetic-line-5");
  quantum::Circuit bell;
  bell.n_qubits = 2;
  bell.gates = {quantum::Gate{{}, 0, quantum::BaseGate::H, 0}, quantum::Gate{{0}, 0, quantum::BaseGate::X, 1}};
  const std::vector<std::uint32_t> measured = {0, 1};
  layout::Placement last;
  if (!place_repeatedly(state, bell, measured, *target, last)) return;
  report(state, last);
  state.counters["first_place"] = last.program.layout[0];
  state.counters["second_place"] = last.program.layout[1];
  state.SetLabel(last.chosen);
}
BENCHMARK(BM_PlaceBellOnLine5)->Unit(benchmark::kMicrosecond);

}  // namespace
