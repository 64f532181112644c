// The standard-gate lowering near its bound: a program of whole gates under
// 16 controls that writes out to about 1.8 million ops, with a step per op,
// and the dense views of an ordinary program.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "numeric/gates.hpp"
#include "lower/standard.hpp"

namespace {

using namespace kiv_zuverur;
using namespace kiv_zuverur::qasm;

// Seven X gates under 16 controls make 7 · 262,143 = 1,835,001 standard gates. An eighth would
// give 2,097,144 and be refused.
Program near_the_bound() {
  Program p;
  p.qubit_count = 17;
  for (int i = 0; i < 7; ++i) {
    Op op{Kind::X, {}, {}};
    // Each gate starts one qubit further round the ring, so the last qubit, which is the target,
    // differs from gate to gate: 16, then 0, then 1.
    for (std::uint32_t q = 0; q < 17; ++q) op.qubits.push_back((q + static_cast<std::uint32_t>(i)) % 17);
    p.ops.push_back(op);
  }
  std::vector<Instr> steps(p.ops.size());
  for (std::size_t i = 0; i < steps.size(); ++i) steps[i] = instr::Gate{i};
  p.steps = steps;
  return p;
}

void BM_LoweredLinesNearTheBound(benchmark::State& state) {
  const Program p = near_the_bound();
  std::size_t ops = 0;
  for (auto _ : state) {
    auto r = p.lowered_lines();
    if (!r.ok()) state.SkipWithError("the lowering was refused");
    // Throughput is given in lowered ops, not in the seven ops of the input.
    ops = r->first.ops.size();
    benchmark::DoNotOptimize(r->first.ops.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(ops * state.iterations()));
}
BENCHMARK(BM_LoweredLinesNearTheBound)->Unit(benchmark::kMillisecond);

// Times the counting alone; no gate is written.
void BM_StandardWithin(benchmark::State& state) {
  const Program p = near_the_bound();
  for (auto _ : state) benchmark::DoNotOptimize(Program::standard_within(p.ops).ok());
}
BENCHMARK(BM_StandardWithin);

void BM_LocalMatrices(benchmark::State& state) {
  Program p;
  p.qubit_count = 20;
  // The offsets 1, 2 and 5 stay distinct modulo 20, so no gate repeats a qubit. A round builds 15
  // matrices for each Ccx and one for each Rzz, 160,000 in all.
  for (std::uint32_t i = 0; i < 10000; ++i) {
    p.ops.push_back(Op{Kind::Ccx, {i % 20, (i + 1) % 20, (i + 2) % 20}, {}});
    p.ops.push_back(Op{Kind::Rzz, {i % 20, (i + 5) % 20}, {0.1 * i}});
  }
  for (auto _ : state) {
    auto r = p.local_matrices();
    benchmark::DoNotOptimize(r.ok());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(p.ops.size() * state.iterations()));
}
BENCHMARK(BM_LocalMatrices)->Unit(benchmark::kMillisecond);

}  // namespace
