// The threshold sweep as a person runs it: the default circuit-level sweep
// (rotated surface code, distances 3, 5 and 7, p = 0.002, 0.004 and 0.006,
// 10,000 shots at each of the 9 points, matching), and a code-capacity sweep
// of the toric code of sizes 4 to 12 at p = 0.02, 0.05 and 0.08 with 10,000
// shots at each of its 27 points. Each is timed whole, once, and reports its
// shots per second.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/qec/threshold.hpp"

namespace {

using Json = nlohmann::ordered_json;

void run_sweep(benchmark::State& state, const Json& request, double shots) {
  for (auto _ : state) {
    auto result = kiv_zuverur::engine::qec::threshold(request);
    if (!result) {
      state.SkipWithError(result.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(result);
  }
  state.counters["shots_per_second"] =
      benchmark::Counter(shots * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ThresholdDefaultSweep(benchmark::State& state) { run_sweep(state, Json(nullptr), 9.0 * 10000.0); }
BENCHMARK(BM_ThresholdDefaultSweep)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ThresholdToricCapacity(benchmark::State& state) {
  const Json request = Json::parse(
      R"({"family": "toric", "distances": [4, 5, 6, 7, 8, 9, 10, 11, 12], "p": [0.02, 0.05, 0.08],
          "shots": 10000})");
  run_sweep(state, request, 27.0 * 10000.0);
}
BENCHMARK(BM_ThresholdToricCapacity)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
