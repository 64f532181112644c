#include "engine/draw/layout.hpp"
#include "engine/draw/text.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>

#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace {

// `ops` gates over 32 qubits: single-qubit rotations, neighbour cx and a
// cx across the register (whose span reserves every wire between); with a
// `condition`, every tenth gate sits under it.
kiv_zuverur::qasm::Program layout_bench_program(std::int64_t ops, const std::string& condition = "") {
  const bool conditioned = !condition.empty();
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[32] q;\nbit[32] c;\n";
  if (conditioned) text += "c[0] = measure q[0];\nc[1] = measure q[1];\nc[2] = measure q[2];\n";
  for (std::int64_t i = 0; i < ops; ++i) {
    const std::string a = std::to_string(i % 32);
    const std::string b = std::to_string((i + 1) % 32);
    const bool under = conditioned && i % 10 == 0;
    if (under) text += "if (" + condition + ") { ";
    switch (i % 4) {
      case 0: text += "rz(0.25) q[" + a + "];"; break;
      case 1: text += "cx q[" + a + "], q[" + b + "];"; break;
      case 2: text += "h q[" + a + "];"; break;
      default: text += "cx q[" + a + "], q[" + std::to_string((i + 17) % 32) + "];"; break;
    }
    text += under ? " }\n" : "\n";
  }
  text += "c = measure q;\n";
  auto reading = kiv_zuverur::qasm::read(text);
  if (!reading.ok()) kiv_zuverur::internal_fault("the layout benchmark's program does not read");
  return std::move(reading->program);
}

void BM_DrawLayout(benchmark::State& state) {
  const auto program = layout_bench_program(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(kiv_zuverur::engine::draw::layout(program));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(program.ops.size()));
}
BENCHMARK(BM_DrawLayout)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every tenth gate under the condition: one bit, or a compound condition
// whose entry holds all of it.
void BM_DrawLayoutConditioned(benchmark::State& state, const char* condition) {
  const auto program = layout_bench_program(state.range(0), condition);
  for (auto _ : state) benchmark::DoNotOptimize(kiv_zuverur::engine::draw::layout(program));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(program.ops.size()));
}
BENCHMARK_CAPTURE(BM_DrawLayoutConditioned, one_bit, "c[0] == 1")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawLayoutConditioned, compound, "(c[0] || c[1]) && !c[2]")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// The text drawing cut into blocks of a 120-character terminal.
void BM_DrawText(benchmark::State& state) {
  const auto program = layout_bench_program(state.range(0), "c[0] == 1");
  for (auto _ : state) benchmark::DoNotOptimize(kiv_zuverur::engine::draw::text(program, 120));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(program.ops.size()));
}
BENCHMARK(BM_DrawText)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
