// The lower pass on a long program of few distinct gates: 100,000 ops on 20
// qubits, of which 49 distinct gate keys need a check. Every occurrence is
// lowered, but each key is multiplied out once, so the time is the lowering
// and the copying, not the dense checks.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/compile/lower.hpp"

namespace {

using namespace kiv_zuverur;
using qasm::Kind;
using qasm::Op;

std::vector<Op> mixed(std::size_t count) {
  std::vector<Op> ops;
  ops.reserve(count);
  for (std::size_t i = 0; ops.size() < count; ++i) {
    const auto q = static_cast<std::uint32_t>(i % 18);
    const double angle = 0.1 + 0.05 * static_cast<double>(i % 16);
    switch (i % 6) {
      case 0: ops.push_back(Op{Kind::Ccx, {q, q + 1, q + 2}, {}}); break;
      case 1: ops.push_back(Op{Kind::Rx, {q}, {angle}}); break;
      case 2: ops.push_back(Op{Kind::Cp, {q + 2, q}, {angle}}); break;
      case 3: ops.push_back(Op{Kind::H, {q}, {}}); break;
      case 4: ops.push_back(Op{Kind::U, {q + 1}, {angle, 0.2, angle}}); break;
      default: ops.push_back(Op{Kind::Rz, {q}, {angle}}); break;
    }
  }
  return ops;
}

void BM_LowerPass(benchmark::State& state) {
  const std::vector<Op> ops = mixed(static_cast<std::size_t>(state.range(0)));
  const engine::compile::Options options;
  const engine::compile::PassInput input{ops, &options, 0.0, 20};
  for (auto _ : state) {
    auto out = engine::compile::lower_pass(input);
    if (!out) internal_fault("the benchmark's lowering failed: " + out.error().message);
    benchmark::DoNotOptimize(out->ops.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LowerPass)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
