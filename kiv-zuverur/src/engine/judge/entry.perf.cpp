// The verdict of a run against one "distribution" intent at 20 qubits: the
// program read once, its exact distribution built by the state vector (fused
// at width 3) and compared with the stated one, the critique asked for, and
// the document closed. Every qubit is measured and the layers spread the
// state over every basis state, so all 2^20 outcomes are built and compared;
// the stated distribution names one outcome, so the intent fails and the
// largest gaps are ranked too. What the verdict adds to the check itself
// (reading, request copy, smells, closing) is the difference between this
// and the intent check's own benchmark at 20 qubits.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/layers.perf.hpp"
#include "engine/judge/entry.hpp"
#include "json.hpp"

namespace {

using namespace kiv_zuverur;
using engine::verdict::Json;

constexpr std::uint64_t kBound = std::uint64_t{8} << 30;

void BM_RunVerdictAt20Qubits(benchmark::State& state) {
  constexpr std::uint32_t n = 20;
  Json request = Json::object();
  request["qasm"] = "OPENQASM 3.0;\nqubit[20] q;\nbit[20] c;\n" + bench::layers(n, std::size_t{10} * n) +
                    "c = measure q;\n";
  request["intent"] = Json::object({{"distribution", {{std::string(n, '0'), 1.0}}}});
  const Json result = Json::object({{"method", "statevector"}, {"accuracy", {{"class", "exact"}}}});
  for (auto _ : state) {
    const auto verdict = engine::verdict::of_run_in(request, result, kBound);
    if (!verdict.ok() || (*verdict)["holds"] != false) {
      state.SkipWithError(verdict.ok() ? json::dump(*verdict).c_str() : verdict.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(verdict);
  }
}
BENCHMARK(BM_RunVerdictAt20Qubits)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
