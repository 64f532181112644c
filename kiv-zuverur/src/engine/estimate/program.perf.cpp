// An estimate of a program against its size: 20,000 to 206,000 gates on 64
// qubits (Hadamards, CNOTs, T gates and rotations of 8 distinct angles),
// read, counted, its angles synthesised and the model run. Reports the
// process's peak resident memory after the runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/estimate/evaluate.hpp"

namespace {

namespace estimate = kiv_zuverur::engine::estimate;

double peak_resident_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::string program_of_gates(std::int64_t gates) {
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[64] q;\n";
  for (std::int64_t k = 0; k < gates; ++k) {
    const std::string a = std::to_string(k * 7 % 64), b = std::to_string((k * 7 + 1 + k % 63) % 64);
    switch (k % 4) {
      case 0: text += "h q[" + a + "];\n"; break;
      case 1: text += "cx q[" + a + "], q[" + b + "];\n"; break;
      case 2: text += "rz(0.00" + std::to_string(1 + k % 8) + ") q[" + a + "];\n"; break;
      default: text += "t q[" + a + "];\n"; break;
    }
  }
  return text;
}

void BM_EstimateOfAProgram(benchmark::State& state) {
  const nlohmann::ordered_json request = {{"qasm", program_of_gates(state.range(0))}};
  for (auto _ : state) {
    auto evaluation = estimate::evaluate(request);
    if (!evaluation) {
      state.SkipWithError(evaluation.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(evaluation);
  }
  state.counters["gates"] = static_cast<double>(state.range(0));
  state.counters["peak_rss_mib"] = peak_resident_mib();
}
BENCHMARK(BM_EstimateOfAProgram)->Arg(20000)->Arg(100000)->Arg(206000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
