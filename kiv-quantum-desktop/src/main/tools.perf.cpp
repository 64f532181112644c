// What `telemetry` and `history` cost against the size of their arguments,
// on both sides of the bound each answers at once on the window's thread
// (kTelemetryAtOnceBytes, kHistoryAtOnceBytes): at the bound the answer must
// come well within a second. A corpus of empty entries takes every one into
// the bundle; the changes between texts of recurring lines that differ on
// every other line are the line matcher's dearest case.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "main/sized_inputs.test.hpp"
#include "main/state.hpp"
#include "main/tools.hpp"

namespace kiv_zuverur_desktop {
namespace {

void BM_TelemetryCorpusOfEmptyRecords(benchmark::State& state) {
  const std::string args = sized::empty_records(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = telemetry("corpus", args).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["argument_bytes"] = static_cast<double>(args.size());
}
BENCHMARK(BM_TelemetryCorpusOfEmptyRecords)
    ->Arg(1'000)->Arg(10'000)->Arg(21'845)->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

void BM_HistoryChangesEveryOtherLine(benchmark::State& state) {
  const Velmora velmora =
      Velmora::make(kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{1}), 1ull << 30);
  const std::string args = sized::changes_every_other_line(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = history(velmora, "changes", args).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["argument_bytes"] = static_cast<double>(args.size());
}
BENCHMARK(BM_HistoryChangesEveryOtherLine)
    ->Arg(500)->Arg(2'000)->Arg(8'000)->Arg(50'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv_zuverur_desktop
