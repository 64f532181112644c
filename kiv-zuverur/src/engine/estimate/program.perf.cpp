// An estimate of a program against its size: 20,000 to 206,000 gates on 64
// qubits (Hadamards, CNOTs, T gates and rotations of 8 distinct angles),
// read, counted, its angles synthesised and the model run; and a Fourier
// transform against its width. Reports the process's peak resident memory
// after the runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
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

// A quantum Fourier transform on n qubits: its controlled phases π/2^j give
// angles down to the smallest a rotation counts, some of them within a few
// ε of zero, where a search meets its grid-candidate limit. The answer, a
// word for every angle or the refusal of the first that meets the limit,
// against the width.
std::string fourier_transform(std::int64_t qubits) {
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(qubits) + "] q;\n";
  for (std::int64_t i = 0; i < qubits; ++i) {
    text += "h q[" + std::to_string(i) + "];\n";
    for (std::int64_t j = i + 1; j < qubits; ++j) {
      char angle[32];
      std::snprintf(angle, sizeof angle, "%.17g", std::ldexp(3.141592653589793, static_cast<int>(i - j)));
      text += "cp(" + std::string(angle) + ") q[" + std::to_string(j) + "], q[" + std::to_string(i) + "];\n";
    }
  }
  return text;
}

void BM_EstimateOfAFourierTransform(benchmark::State& state) {
  const nlohmann::ordered_json request = {{"qasm", fourier_transform(state.range(0))}};
  bool refused = false;
  for (auto _ : state) {
    auto evaluation = estimate::evaluate(request);
    refused = !evaluation;
    benchmark::DoNotOptimize(evaluation);
  }
  state.counters["qubits"] = static_cast<double>(state.range(0));
  state.counters["refused"] = refused ? 1 : 0;
  state.counters["peak_rss_mib"] = peak_resident_mib();
}
BENCHMARK(BM_EstimateOfAFourierTransform)->Arg(16)->Arg(64)->Arg(320)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
