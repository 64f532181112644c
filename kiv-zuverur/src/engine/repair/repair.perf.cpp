// Holding a proposal to its lines at the largest comparison it makes: two
// differing middles of 2000 lines each (4,000,000 cells of the line table),
// between 500 equal lines at each end, and the edits of one changed line in
// a 20,000-line program, where only the ends are compared. Then whole
// repairs of programs missing many `;`, against their length.
#include <benchmark/benchmark.h>

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/repair/held.hpp"
#include "engine/repair/repair.hpp"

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

// A repair of a program whose every other line lacks its `;`, from 2,000 to
// 1,000,000 lines: its passes are priced by the text they go over, so a
// longer text gets fewer passes rather than a longer wait.
void BM_RepairManyMissingSemicolons(benchmark::State& state) {
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[4] q;\n";
  for (std::int64_t k = 0; k < state.range(0); ++k) text += "h q[" + std::to_string(k % 4) + "]" + (k % 2 ? ";\n" : "\n");
  std::size_t repairs = 0;
  for (auto _ : state) {
    auto repaired = engine::repair::repair(text, nlohmann::ordered_json(true));
    repairs = repaired.ok() ? repaired->at("repairs").size() : 0;
    benchmark::DoNotOptimize(repairs);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["passes"] = static_cast<double>(repairs);
}
BENCHMARK(BM_RepairManyMissingSemicolons)->Arg(2000)->Arg(20000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
