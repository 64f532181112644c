#include "engine/formats/qir_module.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/formats/qir_write.hpp"
#include "qasm/program.hpp"

namespace {

using kiv_zuverur::qasm::Kind;
using kiv_zuverur::qasm::Op;
using kiv_zuverur::qasm::Program;

// A base-profile module of 16 MiB, the most the reader takes: the writer's
// own text for a program of rotations and CNOTs over 64 qubits, cut short at
// a gate so that it ends just under the limit.
std::string module_of_16_mib() {
  constexpr std::size_t kLimit = std::size_t{16} << 20;
  Program p;
  p.qubit_count = 64;
  p.bit_count = 64;
  for (std::uint32_t i = 0; i < 200000; ++i) {
    const std::uint32_t a = i % 64, b = (i + 1) % 64;
    p.ops.push_back(i % 2 == 0 ? Op{Kind::Rz, {a}, {0.001 * static_cast<double>(i % 1000 + 1)}}
                               : Op{Kind::Cx, {a, b}, {}});
  }
  for (std::uint32_t q = 0; q < 64; ++q) p.pairs.emplace_back(q, q);
  std::string text = kiv_zuverur::engine::formats::qir::write(p, std::nullopt)->text;
  while (text.size() > kLimit) {
    p.ops.resize(p.ops.size() * 9 / 10);
    text = kiv_zuverur::engine::formats::qir::write(p, std::nullopt)->text;
  }
  return text;
}

void BM_ParseQirModule(benchmark::State& state) {
  const std::string text = module_of_16_mib();
  std::size_t lines = 0;
  for (auto _ : state) {
    auto module = kiv_zuverur::engine::formats::qir::parse_module(text);
    if (!module.ok()) {
      state.SkipWithError(module.error().to_string().c_str());
      return;
    }
    lines = 0;
    for (const auto& block : module->funcs.at(0).blocks) lines += block.lines.size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["instruction_lines"] = static_cast<double>(lines);
  state.counters["bytes_per_s"] =
      benchmark::Counter(static_cast<double>(text.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseQirModule)->Unit(benchmark::kMillisecond);

}  // namespace
