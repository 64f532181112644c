// The basis lowering of a large mixed program, and the dense check of a
// circuit on 8 qubits (the largest the compile's whole-circuit check builds).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/synth/lower.hpp"
#include "engine/synth/mat.hpp"

namespace {

using namespace kiv_zuverur;
using engine::synth::lower::Stream;
using engine::synth::mat::Dense;
using qasm::Kind;
using qasm::Op;

// `count` ops cycling through all 33 kinds on qubits below `qubits`, every
// fourth angle a quarter turn, so both rotation paths are taken.
std::vector<Op> mixed_ops(std::size_t count, std::uint32_t qubits) {
  std::vector<Op> ops;
  ops.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Kind kind = static_cast<Kind>(i % qasm::kKindCount);
    Op op{kind, {}, {}};
    for (std::uint32_t k = 0; k < qasm::kind_arity(kind); ++k) {
      op.qubits.push_back(static_cast<std::uint32_t>((i * 7 + k * 3) % qubits));
    }
    for (std::uint8_t k = 0; k < qasm::kind_param_count(kind); ++k) {
      op.params.push_back(i % 4 == 0 ? 0.7853981633974483 * static_cast<double>(k + 1) : 0.001 * static_cast<double>(i % 997) - 0.3 * k);
    }
    ops.push_back(std::move(op));
  }
  return ops;
}

void BM_LowerStream200k(benchmark::State& state) {
  const std::vector<Op> ops = mixed_ops(200000, 64);
  std::size_t out = 0;
  for (auto _ : state) {
    Stream stream(ops);
    out = 0;
    while (auto op = stream.next()) {
      benchmark::DoNotOptimize(op->qubits.data());
      ++out;
    }
  }
  state.counters["lowered_ops"] = static_cast<double>(out);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 200000);
}
BENCHMARK(BM_LowerStream200k)->Unit(benchmark::kMillisecond);

// A circuit of 64 mixed gates on 8 qubits against its own lowering.
void BM_DenseOfAndDistance8(benchmark::State& state) {
  const std::vector<Op> ops = mixed_ops(64, 8);
  std::vector<Op> lowered;
  for (const Op& op : ops) {
    const auto part = engine::synth::lower::lower(op);
    lowered.insert(lowered.end(), part.begin(), part.end());
  }
  double d = 0;
  for (auto _ : state) {
    const Dense a = Dense::of(8, ops);
    const Dense b = Dense::of(8, lowered);
    d = engine::synth::mat::distance(a, b);
    benchmark::DoNotOptimize(d);
  }
  state.counters["distance"] = d;
}
BENCHMARK(BM_DenseOfAndDistance8)->Unit(benchmark::kMillisecond);

}  // namespace
