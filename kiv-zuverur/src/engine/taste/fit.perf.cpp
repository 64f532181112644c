// The taste model's fit at its largest uses: one fit over 10,000 recorded
// choices, and a profile summary's 201 fits (the full fit and two accuracy
// measures that each refit once per tested choice, leaving it out) over a
// profile of 150 choices.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/taste/fit.hpp"
#include "splitmix.hpp"

namespace {

using namespace kiv_zuverur;
using engine::taste::Features;

// Differences of compressed counts, mostly small, a few features nearly
// always equal; a fixed seed so every run fits the same data.
std::vector<Features> taste_differences(std::size_t count) {
  splitmix::SplitMix64 random(7);
  std::vector<Features> out(count);
  for (Features& d : out) {
    for (std::size_t j = 0; j < d.size(); ++j) {
      const double u = random.next_double();
      d[j] = j % 4 == 3 ? 0.0 : (u - 0.4) * static_cast<double>(j + 1) * 0.3;
    }
  }
  return out;
}

void BM_FitTenThousandChoices(benchmark::State& state) {
  const std::vector<Features> differences = taste_differences(10000);
  for (auto _ : state) {
    double first = engine::taste::fit(differences).weights[0];
    benchmark::DoNotOptimize(first);
  }
}
BENCHMARK(BM_FitTenThousandChoices)->Unit(benchmark::kMillisecond);

void BM_SummaryRefitsOfOneHundredFiftyChoices(benchmark::State& state) {
  const std::vector<Features> differences = taste_differences(150);
  for (auto _ : state) {
    double sum = engine::taste::fit(differences).weights[0];
    for (std::size_t refit = 0; refit < 200; ++refit) {
      // Each refit leaves one tested choice out.
      std::vector<Features> kept = differences;
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(refit % differences.size()));
      sum += engine::taste::fit(kept).weights[0];
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_SummaryRefitsOfOneHundredFiftyChoices)->Unit(benchmark::kMillisecond);

}  // namespace
