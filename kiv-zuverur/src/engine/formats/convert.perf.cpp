#include "engine/formats/convert.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/formats/mod.hpp"
#include "engine/catalog/registry.hpp"

namespace {

using kiv_zuverur::json::Json;

// A Clifford program of n gates over 64 qubits (Hadamards, CNOTs and S
// gates), all measured at the end: its check runs on tableaus.
std::string many_gates(std::int64_t n) {
  std::string text = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[64] q; bit[64] c;\n";
  for (std::int64_t i = 0; i < n; ++i) {
    const std::string a = std::to_string(i % 64);
    const std::string b = std::to_string((i + 1) % 64);
    if (i % 3 == 0) text += "h q[" + a + "];\n";
    if (i % 3 == 1) text += "cx q[" + a + "], q[" + b + "];\n";
    if (i % 3 == 2) text += "s q[" + a + "];\n";
  }
  return text + "c = measure q;\n";
}

// To QIR with the read-back check, then the QIR back to OpenQASM with its own.
void BM_ConvertToQirAndBack(benchmark::State& state) {
  namespace formats = kiv_zuverur::engine::formats;
  const auto& registry = kiv_zuverur::engine::registry::builtins();
  const Json request{{"to", "qir"}, {"program", many_gates(state.range(0))}};
  for (auto _ : state) {
    auto qir = formats::convert_json_in(registry, request);
    if (!qir.ok()) {
      state.SkipWithError(qir.error().message.c_str());
      return;
    }
    auto back = formats::convert_json_in(registry, Json{{"to", "qasm"}, {"program", (*qir)["program"]}});
    if (!back.ok() || (*back)["check"]["verdict"]["verdict"] != "equivalent") {
      state.SkipWithError(back.ok() ? (*back)["check"].dump().c_str() : back.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(back);
  }
  state.counters["gates_per_s"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ConvertToQirAndBack)->Arg(100000)->Unit(benchmark::kMillisecond);

// To QIR with the read-back check at 100,000 and 200,000 gates: the second
// module is close to the 16 MiB its reader takes, the largest written (past
// it, about 218,000 gates, the conversion is refused).
void BM_ConvertToQirReadBack(benchmark::State& state) {
  namespace formats = kiv_zuverur::engine::formats;
  const auto& registry = kiv_zuverur::engine::registry::builtins();
  const Json request{{"to", "qir"}, {"program", many_gates(state.range(0))}};
  std::size_t written = 0;
  for (auto _ : state) {
    auto qir = formats::convert_json_in(registry, request);
    if (!qir.ok() || (*qir)["check"]["verdict"]["verdict"] == "unchecked") {
      state.SkipWithError(qir.ok() ? (*qir)["check"].dump().c_str() : qir.error().message.c_str());
      return;
    }
    written = (*qir)["program"].get_ref<const std::string&>().size();
    benchmark::DoNotOptimize(qir);
  }
  state.counters["module_mib"] = static_cast<double>(written) / (1 << 20);
}
BENCHMARK(BM_ConvertToQirReadBack)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
