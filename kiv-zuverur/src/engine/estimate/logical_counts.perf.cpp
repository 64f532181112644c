// The logical counts of a program: one of 4096 distinct rz angles (each
// synthesised once, the costly part) and one of 100,000 T and CX gates on
// 200 qubits (the linear walks: lowering, counting and layering).
//
// Benchmark note (release build, CPU time on one core; the machine was shared
// with other builds, so wall times were several times longer): the 4096
// distinct angles 119 s, nearly all of it the synthesis of each angle at
// ε = 0.001/3/4096; the 100,000 T and CX gates 1.6 s, mostly reading the text.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/estimate/derive.hpp"

namespace {

namespace estimate = kiv_zuverur::engine::estimate;

const std::string kHeader = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";

void BM_DistinctAngles(benchmark::State& state) {
  std::string text = kHeader + "qubit[8] q;\n";
  for (int i = 0; i < 4096; ++i) {
    text += "rz(" + std::to_string(0.1 + 1e-4 * i) + ") q[" + std::to_string(i % 8) + "];\n";
  }
  const nlohmann::ordered_json request = {{"qasm", text}};
  for (auto _ : state) {
    auto derived = estimate::derive(request, 0.001);
    if (!derived) state.SkipWithError(derived.error().message.c_str());
    benchmark::DoNotOptimize(derived);
  }
}
BENCHMARK(BM_DistinctAngles)->Unit(benchmark::kSecond)->Iterations(1);

void BM_TAndCxGates(benchmark::State& state) {
  std::string text = kHeader + "qubit[200] q;\n";
  for (int i = 0; i < 50000; ++i) {
    const int a = i % 200;
    text += "t q[" + std::to_string(a) + "];\ncx q[" + std::to_string(a) + "], q[" + std::to_string((a + 1) % 200) +
            "];\n";
  }
  const nlohmann::ordered_json request = {{"qasm", text}};
  for (auto _ : state) {
    auto derived = estimate::derive(request, 0.001);
    if (!derived) state.SkipWithError(derived.error().message.c_str());
    benchmark::DoNotOptimize(derived);
  }
}
BENCHMARK(BM_TAndCxGates)->Unit(benchmark::kMillisecond);

}  // namespace
