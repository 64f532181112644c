// What `telemetry` and `history` cost against the size of their arguments,
// on both sides of the bound each answers at once on the quick lane
// (kTelemetryAtOnceBytes, kHistoryAtOnceBytes): at the bound the answer must
// come well within a second. A corpus of empty entries takes every one into
// the bundle; the changes between texts of recurring lines that differ on
// every other line are the line matcher's dearest case. The tools that
// compare, rewrite or score programs are measured at kToolAtOnce.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "json.hpp"
#include "main/bodies/program_checks.hpp"
#include "main/commands/tools.hpp"
#include "main/frame/sized_inputs.test.hpp"
#include "main/frame/state.hpp"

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

// The tools' calls at 12 qubits on programs of rotations that no rewrite
// shortens: 1,999 steps for one program, 1,400 each where two share the
// bytes (within kToolAtOnce; a rewrite's options above kRewriteAtOnce, see
// below, and a novelty above the work of kChecksWorkAtOnce). range(0) picks
// the call.
void BM_ToolAtTheBound(benchmark::State& state) {
  const Velmora velmora =
      Velmora::make(kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{1}), 1ull << 30);
  const std::string qasm = sized::rotations(12, 1'999);
  const std::string pair = sized::rotations(12, 1'400);
  const auto args_of = [](const kiv_zuverur::json::Json& value) { return kiv_zuverur::json::dump(value); };
  struct Call {
    const char* label;
    std::string name;
    std::string args;
  };
  const std::array<Call, 5> calls{{
      {"rewrite options", "options", args_of({{"qasm", qasm}})},
      {"rewrite explain", "explain", args_of({{"a", pair}, {"b", pair + "rz(0.3) q[1];\n"}})},
      {"locks check", "check", args_of({{"base", pair}, {"proposed", pair + "h q[0];\n"}, {"locks", {{"gates", {"rz", "cx"}}}}, {"inputs", kiv_zuverur::json::Json::object()}})},
      {"novelty", "", args_of({{"qasm", qasm}, {"inputs", kiv_zuverur::json::Json::object()}})},
      {"study score_probe", "score_probe", args_of({{"probe", "bell_cz"}, {"qasm", qasm}})},
  }};
  const Call& call = calls.at(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0:
      case 1:
        bytes = rewrite(call.name, call.args, kDefaultBudgetBytes).size();
        break;
      case 2:
        bytes = locks(call.name, call.args).size();
        break;
      case 3:
        bytes = novelty(call.args).size();
        break;
      default:
        bytes = study(velmora, call.name, call.args).size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetLabel(call.label);
  const Routing routing = state.range(0) < 2    ? rewrite_route(call.name, call.args)
                          : state.range(0) == 3 ? novelty_route(call.args)
                                                : tool_route(call.args);
  state.counters["within"] = routing.index() == 0 ? 1 : 0;
}
BENCHMARK(BM_ToolAtTheBound)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// A rewrite's options against the steps: range(0) qubits, range(1) steps.
void BM_RewriteOptions(benchmark::State& state) {
  const std::string args = kiv_zuverur::json::dump(kiv_zuverur::json::Json{
      {"qasm", sized::rotations(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)))}});
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = rewrite("options", args, kDefaultBudgetBytes).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["within"] = rewrite_route("options", args).index() == 0 ? 1 : 0;
}
BENCHMARK(BM_RewriteOptions)->ArgsProduct({{12}, {250, 1'000, 2'000}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv_zuverur_desktop
