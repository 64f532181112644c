// What `critique`, `repair`, `lint`, `equivalent` and `variants` cost
// against the size of the program, on both sides of the bound each answers at
// once on the quick lane (kCritiqueAtOnce, kRepairAtOnce,
// kReadingAtOnce, kEquivalentAtOnce, kVariantsAtOnce, and for the last two
// kChecksWorkAtOnce; "within" says where the route sends a call): at the bound the
// answer must come well within a second. A repair's dearest text is one missing every semicolon:
// each fault mended costs a reading of the whole text again.
#include <benchmark/benchmark.h>

#include <string>

#include "main/bodies/program_checks.hpp"
#include "main/frame/sized_inputs.test.hpp"
#include "main/frame/state.hpp"

namespace kiv_zuverur_desktop {
namespace {

void BM_Critique(benchmark::State& state) {
  const std::string qasm = sized::written_out(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = critique(qasm, std::nullopt).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["program_bytes"] = static_cast<double>(qasm.size());
}
BENCHMARK(BM_Critique)->Arg(1'250)->Arg(5'000)->Arg(20'000)->Arg(80'000)->Unit(benchmark::kMillisecond);

// Every gate across every wire of a register of range(0) qubits.
void BM_CritiqueAcrossTheRegister(benchmark::State& state) {
  const std::string qasm = sized::across_the_register(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = critique(qasm, std::nullopt).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CritiqueAcrossTheRegister)
    ->Args({1'024, 20'000})
    ->Args({65'536, 20'000})
    ->Unit(benchmark::kMillisecond);

// A loop of classical statements around one gate: its reading's work, not
// its steps, meets the bound (the counter says whether it is within).
void BM_CritiqueOfAClassicalLoop(benchmark::State& state) {
  const std::string qasm = sized::kProgramHead + "int x = 0;\nfor int i in [0:" + std::to_string(state.range(0)) +
                           "] { x += i; }\nh q[0];\n";
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = critique(qasm, std::nullopt).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["within"] = program_over(qasm, {}, kCritiqueAtOnce) ? 0 : 1;
}
BENCHMARK(BM_CritiqueOfAClassicalLoop)->Arg(20'000)->Arg(40'000)->Arg(60'000)->Arg(80'000)->Unit(benchmark::kMillisecond);

// range(0): 0 a program that reads, `range(1)` gates; 1 `range(1)` lines
// each missing its semicolon.
void BM_Repair(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(1));
  const bool missing = state.range(0) == 1;
  const std::string qasm = missing ? sized::missing_semicolons(size) : sized::written_out(size);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = repair(qasm, "").size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetLabel(missing ? "every semicolon missing" : "reads");
  state.counters["program_bytes"] = static_cast<double>(qasm.size());
}
BENCHMARK(BM_Repair)
    ->ArgsProduct({{0}, {1'250, 5'000, 20'000}})
    ->ArgsProduct({{1}, {250, 1'000, 4'000, 16'000}})
    ->Unit(benchmark::kMillisecond);

void BM_Lint(benchmark::State& state) {
  const std::string qasm = sized::written_out(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = lint(qasm, std::nullopt).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["within"] = program_over(qasm, {}, kReadingAtOnce) ? 0 : 1;
}
BENCHMARK(BM_Lint)->Arg(19'984)->Arg(80'000)->Unit(benchmark::kMillisecond);

// range(0) qubits, range(1) steps; range(2): 1 when the second program has
// one rotation more, so that no method can stop early.
void BM_Equivalent(benchmark::State& state) {
  const std::string a = sized::rotations(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  const std::string b = state.range(2) == 1 ? a + "rz(0.3) q[1];\n" : a;
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = equivalent(a, b).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["within"] = equivalent_route(a, b).index() == 0 ? 1 : 0;
}
BENCHMARK(BM_Equivalent)
    ->Args({16, 1'999, 0})
    ->Args({16, 1'999, 1})
    ->Args({10, 1'999, 1})
    ->Args({20, 1'999, 1})
    ->Unit(benchmark::kMillisecond);

void BM_Variants(benchmark::State& state) {
  const std::string qasm = sized::rotations(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = variants(qasm, kDefaultBudgetBytes).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["within"] = variants_route(qasm).index() == 0 ? 1 : 0;
}
BENCHMARK(BM_Variants)->Args({16, 500})->Args({10, 500})->Args({16, 2'000})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv_zuverur_desktop
