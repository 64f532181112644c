/*
 * Times whole sampling walks of one 20-qubit program with measurements in the middle, on the
 * tableau and on the dense state vector. The program and the engine are built once outside the
 * timed loop; each iteration walks a copy of that engine from step 0. The held-state and branch
 * numbers of the last iteration are reported beside the shot rate.
 */
#include "engine/run/dynamic.hpp"

#include <benchmark/benchmark.h>

namespace {

using kiv_zuverur::engine::dynamic::Dense;
using kiv_zuverur::engine::dynamic::Sampled;
using kiv_zuverur::engine::dynamic::Stabilizer;
using kiv_zuverur::engine::dynamic::Walk;
using kiv_zuverur::engine::dynamic::width;
using kiv_zuverur::qasm::Kind;
using kiv_zuverur::qasm::Op;
namespace step = kiv_zuverur::qasm::instr;

constexpr std::uint32_t kQubits = 20;
constexpr std::uint32_t kMeasurements = 10;
constexpr std::uint64_t kShots = 1000000;

// H on every qubit and a chain of CX, then ten uncertain measurements in the
// middle, each followed by H on the measured qubit and a CX to its neighbour:
// up to 2^10 branches.
kiv_zuverur::qasm::Program circuit() {
  kiv_zuverur::qasm::Program p;
  p.qubit_count = kQubits;
  p.bit_count = kMeasurements;
  std::vector<kiv_zuverur::qasm::Instr> steps;
  const auto gate = [&](Op op) {
    p.ops.push_back(std::move(op));
    steps.push_back(step::Gate{p.ops.size() - 1});
  };
  for (std::uint32_t q = 0; q < kQubits; ++q) gate(Op{Kind::H, {q}, {}});
  for (std::uint32_t q = 0; q + 1 < kQubits; ++q) gate(Op{Kind::Cx, {q, q + 1}, {}});
  for (std::uint32_t m = 0; m < kMeasurements; ++m) {
    // The measured qubits are the even ones, 0 to 18, so the neighbour q + 1 reaches at most 19.
    // More than kQubits / 2 measurements would name a qubit outside the register.
    const std::uint32_t q = 2 * m;
    steps.push_back(step::Measure{q, m});
    gate(Op{Kind::H, {q}, {}});
    gate(Op{Kind::Cx, {q, q + 1}, {}});
  }
  p.steps = std::move(steps);
  return p;
}

template <class E>
void BM_Shots(benchmark::State& state) {
  const kiv_zuverur::qasm::Program p = circuit();
  auto made = E::make(p);
  if (!made) {
    state.SkipWithError(made.error().message.c_str());
    return;
  }
  // The state vector spreads its work over threads: the rate counts wall time.
  std::uint64_t peak = 0, branches = 0;
  for (auto _ : state) {
    // A walk uses up its generator state, so each iteration needs its own; with the seed fixed at
    // 1 the draws repeat exactly. Ten splits in a row hold at most 11 states, within the limit of
    // 64.
    Walk walk{&*p.steps, p.bit_count, 1, 64};
    Sampled sampled;
    auto run = walk.sample(0, made.value(), std::vector<bool>(width(*p.steps, p.bit_count), false), kShots, sampled);
    if (!run) state.SkipWithError(run.error().message.c_str());
    peak = walk.peak;
    branches = sampled.branches_run;
    benchmark::DoNotOptimize(sampled.counts.size());
  }
  state.counters["shots_per_second"] =
      benchmark::Counter(static_cast<double>(kShots) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["states_at_once"] = static_cast<double>(peak);
  state.counters["branches_run"] = static_cast<double>(branches);
}

BENCHMARK(BM_Shots<Stabilizer>)->Name("DynamicWalk/stabilizer/20q_10mid_1e6shots")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Shots<Dense>)->Name("DynamicWalk/statevector/20q_10mid_1e6shots")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
