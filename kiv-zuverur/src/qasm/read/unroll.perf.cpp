#include "qasm/read/unroll.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using kiv_zuverur::qasm::unroll::Inputs;
using kiv_zuverur::qasm::unroll::instantiate;

// A register-wide layer template at n qubits.
void BM_UnrollLayers(benchmark::State& state) {
  const std::string src =
      "OPENQASM 3.0;\ninput int n;\nqubit[n] q;\nbit[n] c;\n"
      "for int i in [0:n - 1] { h q[i]; if (i % 2 == 1) { cx q[i - 1], q[i]; } }\n"
      "for int i in [0:n - 2] { rz(pi / 4) q[i + 1]; }\nc = measure q;\n";
  const Inputs inputs = {{"n", state.range(0)}};
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto r = instantiate(src, inputs);
    bytes = r.value().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["text bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_UnrollLayers)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Templates built to make one call as long or as large as the bounds allow;
// each must end, refused, within seconds.
void BM_UnrollHostile(benchmark::State& state) {
  std::string src;
  switch (state.range(0)) {
    case 0:  // the most iterations, each doing nothing
      src = "for int i in [1:20000000] { }";
      break;
    case 1: {  // a long condition evaluated at every iteration
      src = "for int i in [1:20000000] { if (i < 0 && 1";
      for (int k = 0; k < 10000; ++k) src += " + 1";
      src += " > 0) { x q; } }";
      break;
    }
    case 2:  // more tokens than the output holds
      src = "for int i in [1:20000000] { x q[i]; }";
      break;
    case 3:  // a long line token copied at every iteration
      src = "for int i in [1:20000000] {\npragma " + std::string(1 << 20, 'p') + "\n}";
      break;
    case 4:  // braces nested so deep that their indentation passes the text bound
      src = "const int k = 1; " + std::string(100000, '{') + std::string(100000, '}');
      break;
    default:
      break;
  }
  std::string outcome;
  for (auto _ : state) {
    auto r = instantiate(src, {});
    outcome = r.ok() ? "written" : r.error().code();
    benchmark::DoNotOptimize(outcome);
  }
  state.SetLabel(outcome);
}
BENCHMARK(BM_UnrollHostile)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
