// One estimate end to end on a measurement-based qubit: max_slowdown 4096
// on meas-e4 (two code models, 13 slowdowns each: 26 model runs), then every
// frontier point sealed in a resource receipt (one model run each again).
//
// Benchmark note (release build, CPU time on one core of a shared, loaded
// machine): evaluating and sealing took 0.99 s.
#include <benchmark/benchmark.h>

#include <array>

#include <nlohmann/json.hpp>

#include "engine/estimate/evaluate.hpp"
#include "signing/sig.hpp"

namespace {

namespace estimate = kiv_zuverur::engine::estimate;
namespace receipts = kiv_zuverur::zuverur_resource_receipt;

void BM_EvaluateAndSeal(benchmark::State& state) {
  const nlohmann::ordered_json request = {
      {"counts", {{"numQubits", 100}, {"tCount", 100000}, {"rotationCount", 1000}, {"rotationDepth", 500},
                  {"cczCount", 1000}, {"measurementCount", 100}}},
      {"qubit", "meas-e4"},
      {"max_slowdown", 4096}};
  const auto key = kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{7});
  for (auto _ : state) {
    auto evaluation = estimate::evaluate(request);
    if (!evaluation) {
      state.SkipWithError(evaluation.error().message.c_str());
      break;
    }
    for (std::size_t i = 0; i < evaluation->frontier.size(); ++i) {
      auto receipt = receipts::ResourceReceipt::seal_clocked(
          key, "did:key:z", receipts::ClockedJob{evaluation->clock, evaluation->job(i)}, std::nullopt);
      benchmark::DoNotOptimize(receipt);
    }
  }
}
BENCHMARK(BM_EvaluateAndSeal)->Unit(benchmark::kMillisecond);

}  // namespace
