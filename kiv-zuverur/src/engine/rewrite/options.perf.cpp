// The listing of rewrite options on seeded random programs of 100 and 400
// lines (h, s, t, tdg, x, rz(0.1) and cx on 6 qubits, one gate a line): the
// time of one whole listing, with the steps' count of rows as a counter.
// Every candidate step costs a read of the edited text, so the time grows
// with the number of steps found times the length of the program.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/rewrite/options.hpp"
#include "json.hpp"
#include "splitmix.hpp"

namespace {

using namespace kiv_zuverur;

std::string random_option_program(std::size_t lines, std::uint64_t seed) {
  static constexpr const char* kOneQubit[] = {"h", "s", "t", "tdg", "x", "rz(0.1)"};
  constexpr std::uint64_t kQubits = 6;
  splitmix::SplitMix64 random(seed);
  std::string text = "OPENQASM 3.0;\nqubit[6] q;\n";
  for (std::size_t k = 0; k < lines; ++k) {
    const auto pick = random.next() % 8;
    const auto q = random.next() % kQubits;
    if (pick < 6) {
      text += std::string(kOneQubit[pick]) + " q[" + std::to_string(q) + "];\n";
      continue;
    }
    const auto other = (q + 1 + random.next() % (kQubits - 1)) % kQubits;
    text += "cx q[" + std::to_string(q) + "], q[" + std::to_string(other) + "];\n";
  }
  return text;
}

void BM_ListRewriteOptions(benchmark::State& state) {
  const std::string text = random_option_program(static_cast<std::size_t>(state.range(0)), 0x0b7);
  std::size_t rows = 0;
  for (auto _ : state) {
    const json::Json answer = engine::rewrite::options(text);
    rows = answer["options"].size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ListRewriteOptions)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
