// The exact truths of a 16-variable program, the most that has them: 3^16
// arrangements each. Argument 0: a ring with chords (about 4 couplings a
// variable) under a "different" check, so ties are graded; the weights give
// every coupled pair a size of its own. Argument 1: the same check on a
// landscape with nothing in it, where every arrangement ties and is graded.
#include <benchmark/benchmark.h>

#include "zuverur_landscape/truth.hpp"

namespace {

using namespace kiv_zuverur::zuverur_landscape;

program::Program sixteen(bool flat) {
  constexpr std::size_t n = truth::kMostVariables;
  program::Program program;
  program.landscape = energy::Landscape(n);
  energy::Weights weights{std::vector<double>(n * n, 0.0), std::vector<std::int64_t>(n, 0), n, 1};
  program::Different different;
  for (std::size_t i = 0; i < n; ++i) {
    for (const std::size_t j : {(i + 1) % n, (i + 5) % n}) {
      if (flat) break;
      program.landscape.couple(i, j, (i + j) % 3 == 0 ? 1 : -1);
      const double size = 0.5 + 0.125 * static_cast<double>((i * 7 + j) % 9);
      weights.couplings[i * n + j] = weights.couplings[j * n + i] = (i + j) % 3 == 0 ? size : -size;
    }
    if (!flat) program.landscape.fields[i] = weights.fields[i] = static_cast<std::int64_t>(i % 3) - 1;
    different.pairs.emplace_back(i, (i + 1) % n);
  }
  program.landscape.cost = flat ? 0 : 1;
  program.notes.checks.emplace_back(different);
  program.weights = weights;
  return program;
}

// `Of` is one of the two truths; each examines all 3^16 arrangements.
template <auto Of>
void BM_Truth16(benchmark::State& state) {
  const program::Program program = sixteen(state.range(0) == 1);
  for (auto _ : state) {
    auto truth = Of(program);
    benchmark::DoNotOptimize(truth);
  }
  state.counters["arrangements/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 43046721.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Truth16<truth::of_landscape>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Truth16<truth::of_weights>)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
