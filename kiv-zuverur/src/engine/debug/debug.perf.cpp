#include "engine/debug/call.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

namespace debug = kiv_zuverur::engine::debug;

// A 16-qubit program of 10,000 gates (a layer of h, a chain of cx and a
// rotation on each qubit, repeated) stepped to its end and probed there.
void BM_DebugStepToEnd(benchmark::State& state) {
  std::string text = "OPENQASM 3.0;\nqubit[16] q;\nbit[16] c;\n";
  int gates = 0;
  for (int q = 0; gates < 10000; q = (q + 1) % 16) {
    text += "h q[" + std::to_string(q) + "];\n";
    text += "cx q[" + std::to_string(q) + "], q[" + std::to_string((q + 1) % 16) + "];\n";
    text += "rz(0.3) q[" + std::to_string(q) + "];\n";
    text += "t q[" + std::to_string((q + 5) % 16) + "];\n";
    gates += 4;
  }
  text += "c = measure q;\n";
  debug::Json args = debug::Json::object();
  args["qasm"] = text;
  args["to"] = "end";
  for (auto _ : state) {
    auto answer = debug::call("step", args);
    if (!answer.ok() || !(*answer)["at_end"].get<bool>()) {
      kiv_zuverur::internal_fault("the step benchmark does not reach the end");
    }
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_DebugStepToEnd)->Unit(benchmark::kMillisecond);

// A step to the end of a 16-qubit program of 250,000 to 1,000,000 gates,
// past the path's limit: refused once the program is read, so the answer
// costs the reading and no per-operation data or steps.
void BM_DebugStepPastThePathsLimit(benchmark::State& state) {
  std::string text = "OPENQASM 3.0;\nqubit[16] q;\nfor int i in [1:" + std::to_string(state.range(0) / 4) + "] {\n";
  text += "h q[0];\ncx q[0], q[1];\nrz(0.3) q[2];\nt q[3];\n}\n";
  debug::Json args = debug::Json::object();
  args["qasm"] = text;
  args["to"] = "end";
  for (auto _ : state) {
    auto answer = debug::call("step", args);
    if (answer.ok() || answer.error().message != "the path is longer than the 200000 steps the debugger takes") {
      kiv_zuverur::internal_fault("the long program is not refused for its length");
    }
    benchmark::DoNotOptimize(answer);
  }
  state.counters["gates"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_DebugStepPastThePathsLimit)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
