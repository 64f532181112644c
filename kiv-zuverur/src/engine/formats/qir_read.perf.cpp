/*
 * Times the whole import, from QIR text to OpenQASM text, on the same generated module as the
 * parser benchmark, so the two rates can be compared.
 */
#include "engine/formats/qir.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/formats/big_module.perf.hpp"
#include "engine/formats/mod.hpp"

namespace {

void BM_ReadQirModule(benchmark::State& state) {
  const std::string text = kiv_zuverur::engine::formats::qir::bench::module_of_16_mib();
  std::size_t qasm_bytes = 0;
  for (auto _ : state) {
    auto imported = kiv_zuverur::engine::formats::qir::read(text);
    // A refusal ends the benchmark with its message, so no rate is reported for an import that
    // stopped early.
    if (!imported.ok()) {
      state.SkipWithError(imported.error().to_string().c_str());
      return;
    }
    qasm_bytes = imported->qasm.size();
    benchmark::DoNotOptimize(qasm_bytes);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["qasm_bytes"] = static_cast<double>(qasm_bytes);
  state.counters["bytes_per_s"] =
      benchmark::Counter(static_cast<double>(text.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadQirModule)->Unit(benchmark::kMillisecond);

}  // namespace
