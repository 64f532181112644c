// Decoding sampled shots of a surface-code memory experiment through the
// decode request: 2,000,000 shots of distance 3 (3 rounds) and 100,000 of
// distance 11 (11 rounds), at p = 0.001 with matching, each request timed
// whole, once. Reports shots per second and the process's peak resident
// memory after the run (the shots are sampled and decoded chunk by chunk, so
// it should not grow with the shot count).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <nlohmann/json.hpp>

#include "engine/qec/qec.hpp"

namespace {

using Json = nlohmann::ordered_json;

double peak_resident_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_QecDecodeSampledMemory(benchmark::State& state) {
  const auto distance = static_cast<std::uint64_t>(state.range(0));
  const auto shots = static_cast<std::uint64_t>(state.range(1));
  Json request = Json::object();
  request["memory"] = Json::object({{"distance", distance}, {"p", 0.001}});
  request["shots"] = shots;
  for (auto _ : state) {
    auto result = kiv_zuverur::engine::qec::decode(request);
    if (!result) {
      state.SkipWithError(result.error().message.c_str());
      return;
    }
    state.counters["failures"] = (*result)["failures"].get<double>();
    benchmark::DoNotOptimize(result);
  }
  state.counters["shots_per_second"] = benchmark::Counter(
      static_cast<double>(shots) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_rss_mib"] = peak_resident_mib();
}
BENCHMARK(BM_QecDecodeSampledMemory)->Args({3, 2000000})->Args({11, 100000})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
