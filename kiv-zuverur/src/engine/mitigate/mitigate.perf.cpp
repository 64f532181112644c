// The sampling methods at full size on 8 qubits: probabilistic error
// cancellation with 200 sampled circuits, and Clifford data regression with
// 200 training circuits, each circuit one exact density-matrix evolution.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/catalog/catalog.hpp"
#include "engine/mitigate/mitigate.hpp"
#include "qasm/program.hpp"

namespace {

using namespace kiv_zuverur;
using namespace kiv_zuverur::engine;

// Layers of rotations and a ring of CNOTs on 8 qubits, with a T in every
// layer so that cdr has gates to vary.
qasm::Program layered(std::uint32_t layers) {
  qasm::Program program;
  program.qubit_count = 8;
  program.bit_count = 8;
  for (std::uint32_t layer = 0; layer < layers; ++layer) {
    for (std::uint32_t q = 0; q < 8; ++q) program.ops.push_back(qasm::Op{qasm::Kind::Ry, {q}, {0.1 * (q + layer)}});
    program.ops.push_back(qasm::Op{qasm::Kind::T, {layer % 8}, {}});
    for (std::uint32_t q = 0; q < 8; ++q) program.ops.push_back(qasm::Op{qasm::Kind::Cx, {q, (q + 1) % 8}, {}});
  }
  return program;
}

void run_method(benchmark::State& state, const char* mitigate) {
  const qasm::Program program = layered(4);
  const catalog::BuiltinNoise noise{0.001, 0.01, 0.001, 0.001, 0};
  const std::vector<catalog::Observable> observables = {{"Z0", 1.0, {{0, 'Z'}}}, {"Z3 Z4", 1.0, {{3, 'Z'}, {4, 'Z'}}}};
  const auto options = mitigate::Options::read(nlohmann::ordered_json::parse(mitigate), 1);
  if (!options.ok()) {
    state.SkipWithError(options.error().message.c_str());
    return;
  }
  for (auto _ : state) {
    auto out = mitigate::run(program, noise, observables, *options, nullptr);
    if (!out.ok()) state.SkipWithError(out.error().message.c_str());
    benchmark::DoNotOptimize(out);
  }
}

void BM_Pec200Samples(benchmark::State& state) { run_method(state, R"({"method": "pec", "samples": 200})"); }
BENCHMARK(BM_Pec200Samples)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Cdr200Training(benchmark::State& state) { run_method(state, R"({"method": "cdr", "training": 200})"); }
BENCHMARK(BM_Cdr200Training)->Unit(benchmark::kSecond)->Iterations(1);

// pec with 200 samples of 10^3 to 10^5 shots on 2 observables: the time the
// shots drawn one by one add, which the admission prices (at most 10^9).
void BM_PecShotsDrawn(benchmark::State& state) {
  const std::string mitigate = R"({"method": "pec", "samples": 200, "shots": )" + std::to_string(state.range(0)) + "}";
  run_method(state, mitigate.c_str());
  state.counters["draws"] = 2.0 * 200 * 2 * static_cast<double>(state.range(0));
}
BENCHMARK(BM_PecShotsDrawn)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

// Admission of pec with 5,000 samples on 8 qubits against the shots asked
// for: the price is reckoned, never run, whatever the shots.
void BM_PecAdmission(benchmark::State& state) {
  const qasm::Program program = layered(4);
  const catalog::BuiltinNoise noise{0.001, 0.01, 0.001, 0.001, 0};
  const std::string mitigate =
      R"({"method": "pec", "samples": 5000, "shots": )" + std::to_string(state.range(0)) + "}";
  const auto options = mitigate::Options::read(nlohmann::ordered_json::parse(mitigate), 1);
  if (!options.ok()) {
    state.SkipWithError(options.error().message.c_str());
    return;
  }
  bool admitted = false;
  for (auto _ : state) {
    admitted = mitigate::admits(*options, program, noise, 1, 0).ok();
    benchmark::DoNotOptimize(admitted);
  }
  state.counters["admitted"] = admitted ? 1 : 0;
}
BENCHMARK(BM_PecAdmission)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
