/*
 * Times `parse_module` alone on one large generated text, built before the loop so that its cost
 * stays out of the measurement.
 */
#include "engine/formats/qir_module.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/formats/big_module.perf.hpp"

namespace {

void BM_ParseQirModule(benchmark::State& state) {
  const std::string text = kiv_zuverur::engine::formats::qir::bench::module_of_16_mib();
  std::size_t lines = 0;
  for (auto _ : state) {
    auto module = kiv_zuverur::engine::formats::qir::parse_module(text);
    if (!module.ok()) {
      state.SkipWithError(module.error().to_string().c_str());
      return;
    }
    // Started afresh in each iteration, or the counter would grow with the number of iterations.
    lines = 0;
    for (const auto& block : module->funcs.at(0).blocks) lines += block.lines.size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["instruction_lines"] = static_cast<double>(lines);
  // The library multiplies this by the iteration count and divides by the time.
  state.counters["bytes_per_s"] =
      benchmark::Counter(static_cast<double>(text.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseQirModule)->Unit(benchmark::kMillisecond);

}  // namespace
