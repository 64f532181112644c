// One serving of the largest carried file, the main script: its lookup and
// its one decompression from Brotli; and one serving of the page, with its
// nonces drawn and its policy widened.
#include <benchmark/benchmark.h>

#include "main/shell/app_config.hpp"
#include "main/shell/assets.hpp"

namespace kiv_zuverur_desktop {
namespace {

void BM_ServeMainScript(benchmark::State& state) {
  const std::string policy = main::inner().value().policy;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto served = assets::serve("/velmora.js", policy);
    bytes = served.body.size();
    benchmark::DoNotOptimize(served);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ServeMainScript);

void BM_ServePage(benchmark::State& state) {
  const std::string policy = main::inner().value().policy;
  for (auto _ : state) {
    auto served = assets::serve("/", policy);
    benchmark::DoNotOptimize(served);
  }
}
BENCHMARK(BM_ServePage);

}  // namespace
}  // namespace kiv_zuverur_desktop
