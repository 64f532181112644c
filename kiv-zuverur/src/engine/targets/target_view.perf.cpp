/*
 * Times Target::view() on a ring and on a grid of 2048 qubits each. The targets are built before
 * the timed loop and hold no gates or qubit figures, so the work is mainly the layout: hop table,
 * power iterations and sweeps.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/targets/mod.hpp"

namespace {

using kiv_zuverur::engine::targets::Calibration;
using kiv_zuverur::engine::targets::Pair;
using kiv_zuverur::engine::targets::Qubit;
using kiv_zuverur::engine::targets::Source;
using kiv_zuverur::engine::targets::Target;

// Goes through Target::create, so the coupling is checked as for any target; a refusal ends in
// internal_fault and not in a timing.
Target bench_target(std::size_t qubits, std::vector<Pair> coupling) {
  auto target = Target::create("bench", Source{"hand", std::nullopt}, Calibration{}, std::vector<Qubit>(qubits), {},
                               std::move(coupling));
  if (!target.ok()) kiv_zuverur::internal_fault("the view benchmark's target does not check");
  return std::move(target).value();
}

// The largest targets drawn: 2048 qubits, where the power iterations take
// their fewest passes and each one is about 4 M multiply-adds.
void BM_ViewRing(benchmark::State& state) {
  const auto n = static_cast<std::uint16_t>(state.range(0));
  std::vector<Pair> ring;
  for (std::uint16_t i = 0; i + 1 < n; ++i) ring.emplace_back(i, i + 1);
  // The closing pair is written smaller index first, like the others.
  ring.emplace_back(0, n - 1);
  const Target target = bench_target(n, std::move(ring));
  for (auto _ : state) benchmark::DoNotOptimize(target.view());
}
BENCHMARK(BM_ViewRing)->Arg(2048)->Unit(benchmark::kMillisecond);

void BM_ViewGrid(benchmark::State& state) {
  const auto side = static_cast<std::uint16_t>(state.range(0));
  const auto width = static_cast<std::uint16_t>(state.range(1));
  std::vector<Pair> grid;
  for (std::uint16_t r = 0; r < side; ++r) {
    for (std::uint16_t c = 0; c < width; ++c) {
      // Qubits are numbered row by row. Each one adds its right and lower neighbour alone, so no
      // pair is listed twice.
      const auto q = static_cast<std::uint16_t>(r * width + c);
      if (c + 1 < width) grid.emplace_back(q, q + 1);
      if (r + 1 < side) grid.emplace_back(q, q + width);
    }
  }
  const Target target = bench_target(static_cast<std::size_t>(side) * width, std::move(grid));
  for (auto _ : state) benchmark::DoNotOptimize(target.view());
}
// 32 rows of 64 are 2048 qubits, the ring's size, with 4000 pairs against its 2048.
BENCHMARK(BM_ViewGrid)->Args({32, 64})->Unit(benchmark::kMillisecond);

}  // namespace
