// The rewriting loop on 20,000-gate random Clifford+T circuits (h, s, sdg,
// t, tdg, x, z and cx on random qubits, seeded) on 10 and 50 qubits: the
// time of one whole simplification, with the gate counts before and after
// and the steps taken as counters. On 10 qubits the gates meet often and
// many steps are taken; on 50 they rarely touch, and the time is the scan.
//
// Benchmark note. The public circuit optimisers of this kind (the ZX-based
// PyZX, the peephole passes of Qiskit's transpiler, tket's) are Python
// packages, and this workplace reaches only the Debian and npm registries,
// neither of which ships one, so no side-by-side run is made here. To set
// these figures beside one, feed it the same circuits (seed and generator
// below; rewrite::render writes them as OpenQASM 3) and compare the gate
// count it leaves and its time for one optimisation, without its parse and
// print; note that every step here is also proved on the qubits it touches,
// which those tools do not do.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/rewrite/loop.hpp"
#include "splitmix.hpp"

namespace {

using namespace kiv_zuverur;
using qasm::Kind;
using qasm::Op;

std::vector<Op> random_clifford_t(std::uint32_t qubits, std::size_t count, std::uint64_t seed) {
  static constexpr Kind kOneQubit[] = {Kind::H, Kind::S, Kind::Sdg, Kind::T, Kind::Tdg, Kind::X, Kind::Z};
  splitmix::SplitMix64 random(seed);
  std::vector<Op> ops;
  ops.reserve(count);
  while (ops.size() < count) {
    const auto pick = random.next() % 9;
    const auto q = static_cast<std::uint32_t>(random.next() % qubits);
    if (pick < 7) {
      ops.push_back(Op{kOneQubit[pick], {q}, {}});
      continue;
    }
    const auto other = static_cast<std::uint32_t>((q + 1 + random.next() % (qubits - 1)) % qubits);
    ops.push_back(Op{Kind::Cx, {q, other}, {}});
  }
  return ops;
}

void BM_SimplifyRandomCliffordT(benchmark::State& state) {
  const auto qubits = static_cast<std::uint32_t>(state.range(0));
  const std::vector<Op> ops = random_clifford_t(qubits, 20000, 0x5eed);
  std::size_t left = 0;
  std::size_t steps = 0;
  for (auto _ : state) {
    auto [out, taken] = engine::rewrite::simplify(ops);
    left = out.size();
    steps = taken.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["gates_before"] = static_cast<double>(ops.size());
  state.counters["gates_after"] = static_cast<double>(left);
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_SimplifyRandomCliffordT)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
