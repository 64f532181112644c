#include "engine/formats/qir_write.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>

#include "qasm/program.hpp"

namespace {

using kiv_zuverur::qasm::Kind;
using kiv_zuverur::qasm::Op;
using kiv_zuverur::qasm::Program;

// A program of n gates over 64 qubits: Hadamards, CNOTs and rotations whose
// angles are no multiple of π/4, all measured at the end.
Program many_gate_program(std::int64_t n) {
  Program p;
  p.qubit_count = 64;
  p.bit_count = 64;
  p.ops.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    const auto a = static_cast<std::uint32_t>(i % 64), b = static_cast<std::uint32_t>((i + 1) % 64);
    if (i % 3 == 0) p.ops.push_back(Op{Kind::H, {a}, {}});
    if (i % 3 == 1) p.ops.push_back(Op{Kind::Cx, {a, b}, {}});
    if (i % 3 == 2) p.ops.push_back(Op{Kind::Rz, {a}, {0.001 * static_cast<double>(i % 1000)}});
  }
  for (std::uint32_t q = 0; q < 64; ++q) p.pairs.emplace_back(q, q);
  return p;
}

void BM_WriteQir(benchmark::State& state) {
  const Program program = many_gate_program(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto written = kiv_zuverur::engine::formats::qir::write(program, std::nullopt);
    if (!written.ok()) {
      state.SkipWithError(written.error().to_string().c_str());
      return;
    }
    bytes = written->text.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["gates_per_s"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WriteQir)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
