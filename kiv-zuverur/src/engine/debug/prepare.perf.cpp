/*
 * Times the whole preparation of a large program that auto steps exactly, with the second parse
 * for measurement lines included. The request is built once outside the timed loop, and the rate
 * is reported in gates.
 */
#include "engine/debug/prepare.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

// `gates` gates over 16 qubits on dyadic angles (so auto lowers every one
// exactly), measured at the end.
std::string prepare_bench_program(std::int64_t gates) {
  std::string text = "OPENQASM 3.0;\nqubit[16] q;\nbit[16] c;\n";
  for (std::int64_t i = 0; i < gates; ++i) {
    const std::string a = std::to_string(i % 16);
    // The offset 5 is no multiple of 16, so a cx never names one qubit twice: i = 13 gives qubits
    // 13 and 2.
    const std::string b = std::to_string((i + 5) % 16);
    switch (i % 4) {
      case 0: text += "h q[" + a + "];\n"; break;
      case 1: text += "cx q[" + a + "], q[" + b + "];\n"; break;
      case 2: text += "rz(pi / 8) q[" + a + "];\n"; break;
      default: text += "t q[" + a + "];\n"; break;
    }
  }
  return text + "c = measure q;\n";
}

void BM_DebugPrepare(benchmark::State& state) {
  kiv_zuverur::engine::debug::Json request = kiv_zuverur::engine::debug::Json::object();
  request["qasm"] = prepare_bench_program(state.range(0));
  request["method"] = "auto";
  for (auto _ : state) {
    auto prepared = kiv_zuverur::engine::debug::prepare(request);
    // Stopping on a refusal keeps a quick failure from being timed as a preparation.
    if (!prepared.ok()) kiv_zuverur::internal_fault("the preparation benchmark's program is refused");
    benchmark::DoNotOptimize(prepared);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DebugPrepare)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
