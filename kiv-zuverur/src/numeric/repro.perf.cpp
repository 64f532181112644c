// The reproducible exponential and sine/cosine beside the platform's libm, on
// the same arguments in the same run, so the cost of reproducibility reads
// off as the ratio of each pair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "repro.hpp"
#include "splitmix.hpp"

namespace {

using namespace kiv_zuverur;

std::vector<double> arguments(double scale) {
  splitmix::SplitMix64 rng(42);
  std::vector<double> xs(4096);
  for (auto& x : xs) x = (rng.next_double() * 2.0 - 1.0) * scale;
  return xs;
}

void BM_ExpRepro(benchmark::State& state) {
  const auto xs = arguments(700.0);
  for (auto _ : state) {
    for (double x : xs) benchmark::DoNotOptimize(repro::exp(x));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}
BENCHMARK(BM_ExpRepro);

void BM_ExpLibm(benchmark::State& state) {
  const auto xs = arguments(700.0);
  for (auto _ : state) {
    for (double x : xs) benchmark::DoNotOptimize(std::exp(x));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}
BENCHMARK(BM_ExpLibm);

// Small angles (the usual gate parameters) and the full range up to 2^20.
void BM_SinCosRepro(benchmark::State& state) {
  const auto xs = arguments(static_cast<double>(state.range(0)));
  for (auto _ : state) {
    for (double x : xs) {
      const auto sc = repro::trig::sin_cos(x);
      benchmark::DoNotOptimize(sc.first);
      benchmark::DoNotOptimize(sc.second);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}
BENCHMARK(BM_SinCosRepro)->Arg(4)->Arg(1 << 20);

void BM_SinCosLibm(benchmark::State& state) {
  const auto xs = arguments(static_cast<double>(state.range(0)));
  for (auto _ : state) {
    for (double x : xs) {
      benchmark::DoNotOptimize(std::sin(x));
      benchmark::DoNotOptimize(std::cos(x));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}
BENCHMARK(BM_SinCosLibm)->Arg(4)->Arg(1 << 20);

}  // namespace
