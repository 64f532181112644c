#include "qasm/elab/read.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using kiv_zuverur::qasm::read;

// Reads `src` once per iteration; `lines`, when given, is the number of gate
// lines it holds, reported as lines read per second.
void run(benchmark::State& state, const std::string& src, std::int64_t lines = 0) {
  std::size_t ops = 0;
  for (auto _ : state) {
    auto r = read(src);
    if (!r.ok()) {
      state.SkipWithError(r.error().to_string().c_str());
      return;
    }
    ops = r->program.ops.size();
    benchmark::DoNotOptimize(ops);
  }
  state.counters["ops"] = static_cast<double>(ops);
  state.counters["bytes"] = static_cast<double>(src.size());
  if (lines > 0) {
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
  }
}

// A written-out circuit of n lines, one gate each, over 64 qubits.
void BM_ReadStraightLines(benchmark::State& state) {
  std::string src = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[64] q;\n";
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    const std::string a = std::to_string(i % 64), b = std::to_string((i + 1) % 64);
    src += (i % 3 == 0) ? "h q[" + a + "];\n"
           : (i % 3 == 1) ? "cx q[" + a + "], q[" + b + "];\n"
                          : "rz(0.25 * pi) q[" + a + "];\n";
  }
  run(state, src, state.range(0));
}
BENCHMARK(BM_ReadStraightLines)->Arg(10000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The usual output of other tools: OpenQASM 2 over the standard library, one
// gate a line on a register of 1000 qubits, Clifford gates and rotations.
void BM_ReadWrittenOutQasm2(benchmark::State& state) {
  std::string src = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[1000];\ncreg c[1000];\n";
  const char* one[] = {"h", "s", "sdg", "x", "z", "t"};
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    const std::string a = std::to_string((i * 7919) % 1000), b = std::to_string((i * 104729 + 1) % 1000);
    src += (i % 4 == 0)   ? "cx q[" + a + "],q[" + (a == b ? std::to_string((i * 7919 + 1) % 1000) : b) + "];\n"
           : (i % 4 == 1) ? "rz(" + std::to_string(i % 97) + ".125) q[" + a + "];\n"
                          : std::string(one[i % 6]) + " q[" + a + "];\n";
  }
  src += "measure q -> c;\n";
  run(state, src, state.range(0));
}
BENCHMARK(BM_ReadWrittenOutQasm2)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same number of gates made by a loop, with a defined gate called in it.
void BM_ReadLoopOfDefinedGates(benchmark::State& state) {
  const std::string src = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[64] q;\n"
                          "gate layer(t) a, b { h a; cx a, b; rz(t) b; }\n"
                          "for int i in [0:" +
                          std::to_string(state.range(0) / 3 - 1) + "] { layer(i * 0.001) q[i % 63], q[i % 63 + 1]; }\n";
  run(state, src);
}
BENCHMARK(BM_ReadLoopOfDefinedGates)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

// One gate under many controls, lowered into standard gates.
void BM_ReadManyControls(benchmark::State& state) {
  const std::int64_t controls = state.range(0);
  std::string src = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(controls + 1) +
                    "] q;\nctrl(" + std::to_string(controls) + ") @ x q[0]";
  for (std::int64_t i = 1; i <= controls; ++i) src += ", q[" + std::to_string(i) + "]";
  src += ";\n";
  run(state, src);
}
BENCHMARK(BM_ReadManyControls)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

// A subroutine that calls itself down a count, measuring at every level.
void BM_ReadRecursiveSubroutine(benchmark::State& state) {
  const std::string src =
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit c;\n"
      "def f(int n) { if (n > 0) { h q[0]; cx q[0], q[1]; f(n - 1); } }\n"
      "for int i in [0:" +
      std::to_string(state.range(0) - 1) + "] { f(30); c = measure q[1]; if (c) x q[1]; }\n";
  run(state, src);
}
BENCHMARK(BM_ReadRecursiveSubroutine)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
