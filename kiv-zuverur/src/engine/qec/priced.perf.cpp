// What a decode request costs before it is refused or answered, against the
// size of what it names: a REPEAT block of 10^6 to 10^9 passes (priced after
// its first and refused), a circuit on one qubit of index 2^10 to 2^24 - 1
// (its tables follow the one qubit it uses; 5,120 shots), and a model naming
// detector 2^10 to 2^24 - 1 (priced by its count before any decoder table is
// built). Then the unit of work the stop flag waits for: shots of distance
// 9, 50 rounds, p = 0.3 (some 2,000 of 4,000 detectors fire in a shot, which
// fits a decoding's memory on one thread), each decoded alone; distance 11
// at p = 0.5 is refused by its price before any shot. Each reports the
// process's peak resident memory after its runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/qec/qec.hpp"

namespace {

using Json = nlohmann::ordered_json;
namespace qec = kiv_zuverur::engine::qec;

double priced_peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs the request; `refused` says which way it must come back.
void decode_each_time(benchmark::State& state, const Json& request, bool refused) {
  for (auto _ : state) {
    auto result = qec::decode(request);
    if (result.ok() == refused) {
      state.SkipWithError(result.ok() ? "answered" : result.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(result);
  }
  state.counters["peak_rss_mib"] = priced_peak_rss_mib();
}

void BM_QecRepeatPastTheBound(benchmark::State& state) {
  const Json request{{"circuit", "REPEAT " + std::to_string(state.range(0)) + " {\nX_ERROR(0.1) 0\n}"}, {"shots", 10}};
  decode_each_time(state, request, true);
}
// Repeats of 10^8 and more are past what a decoding holds.
BENCHMARK(BM_QecRepeatPastTheBound)->Arg(100000000)->Arg(1000000000)->Unit(benchmark::kMicrosecond);

void BM_QecCircuitOnOneHighQubit(benchmark::State& state) {
  const std::string q = std::to_string(state.range(0));
  const Json request{{"circuit", "X_ERROR(0.1) " + q + "\nM " + q + "\nDETECTOR rec[-1]\nOBSERVABLE_INCLUDE(0) rec[-1]"},
                     {"shots", 5120}};
  decode_each_time(state, request, false);
}
BENCHMARK(BM_QecCircuitOnOneHighQubit)
    ->Arg(1023)
    ->Arg(65535)
    ->Arg(16777215)
    ->Unit(benchmark::kMillisecond);

void BM_QecModelNamingADetector(benchmark::State& state) {
  const Json request{{"model", "error(0.1) D" + std::to_string(state.range(0)) + " L0"}, {"detectors", Json::array()}};
  // Up to 4,194,303 detectors fit the memory a decoding holds; past it, refused.
  decode_each_time(state, request, state.range(0) >= 4194304);
}
BENCHMARK(BM_QecModelNamingADetector)
    ->Arg(1023)
    ->Arg(65535)
    ->Arg(1048575)
    ->Arg(16777215)
    ->Unit(benchmark::kMillisecond);

void BM_QecHardShots(benchmark::State& state) {
  const Json request{{"memory", {{"distance", 9}, {"rounds", 50}, {"p", 0.3}}}, {"shots", state.range(0)}};
  decode_each_time(state, request, false);
  state.counters["shots"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_QecHardShots)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);

void BM_QecShotsPastTheirPrice(benchmark::State& state) {
  const Json request{{"memory", {{"distance", 11}, {"rounds", 50}, {"p", 0.5}}}, {"shots", 1000}};
  decode_each_time(state, request, true);
}
BENCHMARK(BM_QecShotsPastTheirPrice)->Unit(benchmark::kMillisecond);

}  // namespace
