// The p-value's worst cost: gamma_q at arguments where the series runs its
// full 10,000 rounds (a = x = 1e8: each term shrinks by x / (a + k), about
// e^(-k^2 / 2a), far from 1e-17 of the sum after 10,000 rounds) and where
// the continued fraction runs its full 9,999 (a = 1e10, x = a + 1: its
// steps come within 1e-17 of 1 only after about √a rounds), beside the
// usual case of a small table; and a whole fit of 1024 outcomes.
//
// The fit's numbers were compared with SciPy 1.10.1 (Debian's
// python3-scipy): scipy.stats.chisquare, and scipy.stats.power_divergence
// with lambda_="log-likelihood" for the G-test.
//   {"0": 30, "1": 10} against 0.5 / 0.5:
//     chi-squared 10 and p 0.0015654022580025 both;
//     G 10.464962875290957 here, 10.464962875290956 there;
//     p 0.0012165999233774 both (to 16 digits).
//   BM_Fit's 1024 outcomes, 83 + (i · 7919 mod 35) each, against 1/1024:
//     chi-squared 1046.7738201072689 here, 1046.7738201072675 there,
//       p 0.29588159520176111 here, 0.29588159520163393 there;
//     G 1049.9728789051028 here, 1049.9728789051023 there,
//       p 0.27230428401895462 here, 0.2723042840189961 there.
//   The differences lie in the twelfth digit: SciPy adds the cells in
//   pairs, this fit adds them one by one in outcome order, as it must to give
//   the same bits everywhere.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/checks/stats.hpp"

namespace {

using namespace kiv_zuverur::engine;

void BM_GammaQSeriesLimit(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(stats::gamma_q(1e8, 1e8));
}
BENCHMARK(BM_GammaQSeriesLimit);

void BM_GammaQFractionLimit(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(stats::gamma_q(1e10, 1e10 + 1));
}
BENCHMARK(BM_GammaQFractionLimit);

void BM_GammaQSmallTable(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(stats::gamma_q(1.5, 3.9));
}
BENCHMARK(BM_GammaQSmallTable);

void BM_Fit(benchmark::State& state) {
  stats::Counts counts;
  stats::Distribution stated;
  for (int i = 0; i < 1024; ++i) {
    std::string outcome;
    for (int bit = 9; bit >= 0; --bit) outcome += ((i >> bit) & 1) ? '1' : '0';
    counts[outcome] = 83 + static_cast<std::uint64_t>(i) * 7919 % 35;
    stated[outcome] = 1.0 / 1024;
  }
  const std::string test = state.range(0) == 0 ? "chi_squared" : "g_test";
  for (auto _ : state) benchmark::DoNotOptimize(stats::goodness_of_fit(test, counts, stated, 0.01));
}
BENCHMARK(BM_Fit)->Arg(0)->Arg(1);

}  // namespace
