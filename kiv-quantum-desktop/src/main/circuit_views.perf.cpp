// What `picture` and `visual_edit` cost against the size of the program, on
// both sides of the bound each answers at once on the window's thread
// (kPictureAtOnce, kVisualEditAtOnce: 20,000 steps): at the bound the answer
// must come well within a second. And what a call of a million gates costs
// that thread: its arguments read and its measure, before its body goes to
// the pool or it is refused.
#include <benchmark/benchmark.h>

#include <array>
#include <functional>
#include <string>

#include "json.hpp"
#include "main/circuit_views.hpp"
#include "main/commands.hpp"
#include "main/dispatch.hpp"
#include "main/sized_inputs.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

constexpr std::array<const char*, 3> kFormats = {"svg", "latex", "description"};

void BM_Picture(benchmark::State& state) {
  const char* format = kFormats[static_cast<std::size_t>(state.range(0))];
  const std::string qasm = sized::written_out(static_cast<std::size_t>(state.range(1)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = picture(qasm, format).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetLabel(format);
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Picture)
    ->ArgsProduct({{0, 1, 2}, {1'250, 5'000, 20'000, 80'000}})
    ->Unit(benchmark::kMillisecond);

void BM_VisualEditAtTheEnd(benchmark::State& state) {
  const std::string qasm = sized::gate_lines(static_cast<std::size_t>(state.range(0)));
  const std::string edit = R"({"op":"insert","name":"h","qubits":[3]})";
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = visual_edit(qasm, edit).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_VisualEditAtTheEnd)->Arg(1'250)->Arg(5'000)->Arg(20'000)->Arg(80'000)->Unit(benchmark::kMillisecond);

// A short loop of a million gates: the measure reads only up to the bound.
void BM_MeasureOfAMillionGatesUnrolled(benchmark::State& state) {
  const std::string qasm = sized::unrolled(1'000'000);
  for (auto _ : state) benchmark::DoNotOptimize(picture_route(qasm, "svg"));
}
BENCHMARK(BM_MeasureOfAMillionGatesUnrolled)->Unit(benchmark::kMillisecond);

// The window thread's share of a `picture` call of a million gates written
// out, from its argument text to the hand-over (svg) or the refusal
// (description): the rest runs on the pool or not at all.
void BM_PictureCallOfAMillionGatesOnTheWindowsThread(benchmark::State& state) {
  const Velmora velmora =
      Velmora::make(kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{1}), 1ull << 30);
  const char* format = kFormats[static_cast<std::size_t>(state.range(0))];
  kiv_zuverur::json::Json arguments = kiv_zuverur::json::Json::object();
  arguments["qasm"] = sized::written_out(1'000'000);
  arguments["format"] = format;
  const std::string text = kiv_zuverur::json::dump(arguments);
  std::function<void()> handed_over;
  std::string answer;
  Reply reply{[&](std::string given) { answer = std::move(given); }, [&](std::string given) { answer = std::move(given); }};
  for (auto _ : state) {
    call_command(command_table(), velmora, "picture", text, reply,
                 [&](std::function<void()> task) { handed_over = std::move(task); });
    state.PauseTiming();
    // The task is dropped unrun: its call is answered as dropped.
    handed_over = nullptr;
    state.ResumeTiming();
  }
  state.SetLabel(format);
  state.counters["argument_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_PictureCallOfAMillionGatesOnTheWindowsThread)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv_zuverur_desktop
