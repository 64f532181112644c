// Holding a proposal to its lines at the largest comparison it makes: two
// differing middles of 2000 lines each (4,000,000 cells of the line table),
// between 500 equal lines at each end, and the edits of one changed line in
// a 20,000-line program, where only the ends are compared.
#include <benchmark/benchmark.h>

#include <set>
#include <string>

#include "engine/repair/held.hpp"

namespace {

using namespace kiv_zuverur;

std::string repair_lines(std::size_t count, const std::string& prefix) {
  std::string text;
  for (std::size_t k = 0; k < count; ++k) text += prefix + std::to_string(k) + "];\n";
  return text;
}

void BM_HeldToAtTheCellLimit(benchmark::State& state) {
  const std::string ends = repair_lines(500, "h q[");
  // Every other line equal, so the table is filled and walked both ways;
  // the first and the last differ, so the middles keep all 2000 lines.
  std::string before, after;
  for (std::size_t k = 0; k < 2000; ++k) {
    const bool same = k % 2 == 1 && k != 1999;
    before += "x q[" + std::to_string(k) + "];\n";
    after += (same ? "x q[" : "z q[") + std::to_string(k) + "];\n";
  }
  const std::string text = ends + before + ends;
  const std::string proposed = ends + after + ends;
  std::set<std::size_t> allowed;
  for (std::size_t line = 1; line <= 3001; ++line) allowed.insert(line);
  std::size_t edits = 0;
  for (auto _ : state) {
    auto held = engine::repair::held_to(text, proposed, allowed);
    edits = held.ok() ? held->size() : 0;
    benchmark::DoNotOptimize(edits);
  }
  state.counters["edits"] = static_cast<double>(edits);
}
BENCHMARK(BM_HeldToAtTheCellLimit)->Unit(benchmark::kMillisecond);

void BM_HeldToOneLineOfALongProgram(benchmark::State& state) {
  const std::string text = repair_lines(20000, "h q[");
  std::string proposed = text;
  proposed.replace(proposed.find("h q[10000];"), 1, "x");
  std::size_t edits = 0;
  for (auto _ : state) {
    auto held = engine::repair::held_to(text, proposed, {10001});
    edits = held.ok() ? held->size() : 0;
    benchmark::DoNotOptimize(edits);
  }
  state.counters["edits"] = static_cast<double>(edits);
}
BENCHMARK(BM_HeldToOneLineOfALongProgram)->Unit(benchmark::kMillisecond);

}  // namespace
