// Clifford+T compiles at level 1 and ε = 1e-6 of seeded circuits on 8 qubits
// holding 10, 100 and 1,000 rz at distinct angles among h, cx and t: the
// time of the whole compile, the output's T count ("t_count"), the T count
// the rotation words would have by the published rule of thumb for this
// kind of synthesis, 3·log2(1/share) each ("t_reference"), and the phase
// gates that phase_fold took out over the pipeline ("merged"). A desktop
// compile runs without a cancel, so the 1,000-angle figure is what a user
// waits for.
//
// Benchmark note. Figures come from a machine shared with other builds, so
// times may be high by a factor of two. No public phase-folding optimiser
// (Amy, Maslov and Mosca's Tpar, Nam et al.'s optimiser, or the phase
// folding in PyZX) was run on this workplace; their published method is the
// yardstick instead: phase folding merges only the phase gates that sit on
// one parity, so in these circuits, where every rotation lands on its own
// parity, it can take out only the t gates that share one with another phase,
// and the T count left is the rotation words'. Measured (one core, release
// build; T count against the reference; "merged" summed over both
// phase_fold runs, the second of which sees the words): 10 angles 1.1 s,
// 706 against 698, 342 merged; 100 angles 5.2 s, 7,906 against 7,973, 4,020
// merged; 1,000 angles 50 s, 88,879 against 89,692, 45,459 merged. The
// search for each word takes most of the time, about 50 ms an angle at the
// shares of 1e-7 to 1e-9 that ε = 1e-6 leaves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/compile/compile.hpp"
#include "engine/catalog/registry.hpp"
#include "result.hpp"
#include "splitmix.hpp"

namespace {

using namespace kiv_zuverur;
using qasm::Kind;
using qasm::Op;

constexpr std::uint32_t kBenchQubits = 8;

qasm::Program seeded_circuit(std::size_t angles) {
  splitmix::SplitMix64 rng(0xa99e + angles);
  qasm::Program p;
  p.qubit_count = kBenchQubits;
  // Every qubit measured at the end, into its own bit.
  p.bit_count = kBenchQubits;
  for (std::uint32_t q = 0; q < kBenchQubits; ++q) p.pairs.push_back({q, q});
  for (std::size_t i = 0; i < angles; ++i) {
    const auto a = static_cast<std::uint32_t>(i % kBenchQubits);
    const auto b = static_cast<std::uint32_t>((i + 1) % kBenchQubits);
    p.ops.push_back(Op{Kind::H, {a}, {}});
    p.ops.push_back(Op{Kind::Cx, {a, b}, {}});
    p.ops.push_back(Op{Kind::Rz, {b}, {rng.next_double() * 6.0 - 3.0}});
    p.ops.push_back(Op{Kind::T, {a}, {}});
    p.ops.push_back(Op{Kind::Cx, {a, b}, {}});
    p.ops.push_back(Op{Kind::T, {b}, {}});
  }
  return p;
}

void BM_CliffordTCompile(benchmark::State& state) {
  const auto angles = static_cast<std::size_t>(state.range(0));
  const qasm::Program program = seeded_circuit(angles);
  engine::compile::Options options;
  options.basis = engine::compile::Basis::CliffordT;
  options.level = 1;
  options.epsilon = 1e-6;
  const auto& passes = engine::registry::builtins().passes;
  std::uint64_t t_count = 0;
  std::uint64_t merged = 0;
  for (auto _ : state) {
    auto compiled = engine::compile::compile_in(passes, program, options, {});
    if (!compiled) internal_fault("the benchmark's compile failed: " + compiled.error().message);
    state.PauseTiming();
    t_count = 0;
    for (const Op& op : compiled->program.ops) t_count += op.kind == Kind::T || op.kind == Kind::Tdg;
    merged = 0;
    for (const auto& entry : compiled->certificate["passes"]) {
      if (entry["pass"] == "phase_fold" && entry["check"].contains("merged")) {
        merged += entry["check"]["merged"].get<std::uint64_t>();
      }
    }
    state.ResumeTiming();
  }
  state.counters["t_count"] = static_cast<double>(t_count);
  state.counters["t_reference"] = static_cast<double>(angles) * 3 * std::log2(static_cast<double>(angles) / 1e-6);
  state.counters["merged"] = static_cast<double>(merged);
}
BENCHMARK(BM_CliffordTCompile)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
