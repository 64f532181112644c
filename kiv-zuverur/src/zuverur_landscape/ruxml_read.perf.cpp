// Reading a ruxML program of 4 MiB, the most the reader takes: 4096
// variables and couplings between them until the text is full, so the pair
// table, the dense matrix and the finishing warnings all see their largest
// inputs.
#include <benchmark/benchmark.h>

#include <string>

#include "zuverur_landscape/program.hpp"

namespace {

using namespace kiv_zuverur::zuverur_landscape;

std::string largest_program() {
  constexpr std::size_t kVariables = 4096;
  const std::string tail = "solve restarts=8 steps=40\n";
  std::string text = "#! title The largest program\nvars 4096\ncost 1\n";
  std::size_t k = 0;
  while (true) {
    const std::size_t u = k % kVariables;
    const std::size_t v = (u + 1 + (k / kVariables) * 37) % kVariables;
    const std::string line = std::string(k % 2 == 0 ? "agree " : "oppose ") + std::to_string(u) + " " +
                             std::to_string(v == u ? (v + 1) % kVariables : v) + "\n";
    if (text.size() + line.size() + tail.size() > program::kMostBytes) break;
    text += line;
    ++k;
  }
  text += tail;
  return text + std::string(program::kMostBytes - text.size(), '\n');
}

void BM_ReadLargestProgram(benchmark::State& state) {
  const std::string text = largest_program();
  for (auto _ : state) {
    auto program = program::read(text);
    if (!program.ok()) state.SkipWithError(program.error().plain().c_str());
    benchmark::DoNotOptimize(program);
  }
  state.counters["bytes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * text.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadLargestProgram)->Unit(benchmark::kMillisecond);

}  // namespace
