// The line matcher on two program texts of 2,500 lines each that differ
// every 50 lines: once with every line distinct, and once written as real
// programs are, where the same few statements recur many times, so that the
// search meets many equal lines off the true diagonal.
//
// Hunks against GNU diff 3.8 on the same texts (`diff base proposed`, the
// texts written out by this generator): with distinct lines both give the
// same 50 one-line replacements at the same lines (26c26, 76c76, ...; here
// "line" 26, 76, ...). With recurring lines both give the same 50 changes
// too: every differing line is unlike all others, so diff's heuristics and
// this exact search cannot place a hunk differently.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/versions/lines.hpp"

namespace {

using namespace kiv_zuverur;

// 2,500 lines; `proposed` replaces line 25 of every 50 (from 0).
std::string match_text(bool recurring, bool proposed) {
  std::string text;
  for (std::size_t k = 0; k < 2500; ++k) {
    if (proposed && k % 50 == 25) {
      text += "rz(" + std::to_string(k) + ") q[" + std::to_string(k % 16) + "];\n";
    } else if (recurring) {
      text += "cx q[" + std::to_string(k % 4) + "], q[" + std::to_string((k + 1) % 4) + "];\n";
    } else {
      text += "h q[" + std::to_string(k) + "];\n";
    }
  }
  return text;
}

void BM_ChangesEveryFiftyLines(benchmark::State& state) {
  const bool recurring = state.range(0) != 0;
  const std::string base = match_text(recurring, false);
  const std::string proposed = match_text(recurring, true);
  std::size_t count = 0;
  for (auto _ : state) {
    count = engine::versions::changes(base, proposed).size();
    benchmark::DoNotOptimize(count);
  }
  state.counters["changes"] = static_cast<double>(count);
}
BENCHMARK(BM_ChangesEveryFiftyLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
