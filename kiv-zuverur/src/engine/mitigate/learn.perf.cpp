// The two heaviest pieces of the scaled-noise methods: learning a pair's
// noise at the largest learn_shots (15 Paulis × 5 depths × 1,000,000 draws,
// 75 million SplitMix64 steps), and zero-noise extrapolation on 8 qubits at
// the work bound's edge (factors 1, 3, 5 over 50,000 gates: 9 circuits of
// 50,000 gates on a 16-qubit doubled state, 2.9e10 units of work).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/catalog/catalog.hpp"
#include "engine/mitigate/mitigate.hpp"
#include "engine/mitigate/exact.hpp"
#include "engine/mitigate/learn.hpp"
#include "qasm/program.hpp"

namespace {

using namespace kiv_zuverur;
using namespace kiv_zuverur::engine;

void BM_LearnPairModel(benchmark::State& state) {
  catalog::BuiltinNoise noise{};
  noise.depolarizing_2q = 0.02;
  noise.amplitude_damping = 0.001;
  noise.dephasing = 0.002;
  const std::vector<double> fidelities = mitigate::native(noise, 2).values;
  for (auto _ : state) benchmark::DoNotOptimize(mitigate::learn(2, fidelities, 1000000, 7));
}
BENCHMARK(BM_LearnPairModel)->Unit(benchmark::kMillisecond);

void BM_ZneAtTheWorkBound(benchmark::State& state) {
  qasm::Program program;
  program.qubit_count = 8;
  program.bit_count = 8;
  for (std::uint32_t i = 0; program.ops.size() < 50000; ++i) {
    const std::uint32_t q = i % 8;
    program.ops.push_back(qasm::Op{qasm::Kind::Ry, {q}, {0.1 * (i % 7)}});
    program.ops.push_back(qasm::Op{qasm::Kind::Cx, {q, (q + 1) % 8}, {}});
  }
  const catalog::BuiltinNoise noise{0.001, 0.005, 0.0005, 0.0005, 0};
  const std::vector<catalog::Observable> observables = {{"Z0", 1.0, {{0, 'Z'}}}};
  const auto options = mitigate::Options::read(nlohmann::ordered_json("zne"), 1);
  if (!options.ok() || !mitigate::admits(*options, program, noise, 1, 0).ok()) {
    state.SkipWithError("the run should be admitted");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(mitigate::run(program, noise, observables, *options, nullptr));
}
BENCHMARK(BM_ZneAtTheWorkBound)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
