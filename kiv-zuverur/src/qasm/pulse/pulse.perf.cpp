#include "qasm/pulse/pulse.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using kiv_zuverur::qasm::pulse::Options;
using kiv_zuverur::qasm::pulse::read;

// A two-qubit pulse program of n gate calls, each running its calibration:
// the reader's cost per call (the calibration's statements, the timing of its
// frames and the schedule's growth) is what this measures.
std::string calls_program(std::int64_t n) {
  std::string src =
      "OPENQASM 3;\n"
      "cal {\n"
      "  extern port d0; extern port d1; extern port a0;\n"
      "  frame q0 = newframe(d0, 5.0e9, 0); frame q1 = newframe(d1, 5.1e9, 0);\n"
      "  frame r0 = newframe(a0, 7.0e9, 0);\n"
      "}\n"
      "defcal x $0 { play(q0, {0.5, 0.5}); }\n"
      "defcal rz(angle[20] theta) $1 { shift_phase(q1, theta); }\n"
      "defcal cx $0, $1 { play(q0, {0.25}); shift_phase(q1, pi); play(q1, {0.25}); }\n";
  for (std::int64_t i = 0; i < n; ++i) {
    src += (i % 3 == 0) ? "x $0;\n" : (i % 3 == 1) ? "rz(0.25) $1;\n" : "cx $0, $1;\n";
  }
  return src;
}

void BM_PulseReadCalls(benchmark::State& state) {
  const std::string src = calls_program(state.range(0));
  Options options;
  options.dt_ns = 1.0;
  std::size_t instructions = 0;
  for (auto _ : state) {
    auto r = read(src, options);
    if (!r.ok()) {
      state.SkipWithError(r.error().to_string().c_str());
      return;
    }
    instructions = r->schedule.instructions.size();
    benchmark::DoNotOptimize(instructions);
  }
  state.counters["instructions"] = static_cast<double>(instructions);
  state.counters["calls_per_s"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PulseReadCalls)->Arg(4096)->Arg(32768)->Arg(262144)->Unit(benchmark::kMillisecond);

}  // namespace
