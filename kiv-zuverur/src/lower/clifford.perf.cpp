// The Clifford lowering of a long program of Clifford rotations and
// two-qubit gates.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <numbers>
#include <vector>

#include "lower/clifford.hpp"

namespace {

using namespace kiv_zuverur;
using namespace kiv_zuverur::qasm;

void BM_CliffordProgram(benchmark::State& state) {
  constexpr double kQuarter = std::numbers::pi / 2;
  std::vector<Op> ops;
  for (std::uint32_t i = 0; i < 100000; ++i) {
    const std::uint32_t a = i % 64, b = (i * 7 + 1) % 64 == a ? (a + 1) % 64 : (i * 7 + 1) % 64;
    ops.push_back(Op{Kind::U, {a}, {kQuarter * (i % 5), kQuarter * (i % 3), -kQuarter}});
    ops.push_back(Op{Kind::Ryy, {a, b}, {kQuarter * (i % 4)}});
    ops.push_back(Op{Kind::Cx, {b, a}, {}});
  }
  std::size_t gates = 0;
  for (auto _ : state) {
    auto r = Program::clifford(ops);
    if (!r.ok()) state.SkipWithError("the lowering was refused");
    gates = r->size();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(ops.size() * state.iterations()));
  state.counters["gates"] = static_cast<double>(gates);
}
BENCHMARK(BM_CliffordProgram)->Unit(benchmark::kMillisecond);

}  // namespace
