// What `picture` and `visual_edit` cost against the size of the program, on
// both sides of the bound each answers at once on the quick lane
// (kPictureAtOnce: 20,000 steps on 4,096 qubits; kVisualEditAtOnce: 20,000
// steps): at the bound the answer must come well within a second. And what a
// call of a million gates costs that thread: its arguments read and its
// measure, before its body goes to the pool or it is refused.
#include <benchmark/benchmark.h>

#include <array>
#include <functional>
#include <string>

#include "json.hpp"
#include "main/commands/circuit_views.hpp"
#include "main/commands/commands.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/sized_inputs.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

constexpr std::array<const char*, 3> kFormats = {"svg", "latex", "description"};

// range(0) the format; range(1): 0 the gates on 16 qubits, then every qubit
// measured, else every gate across a register of that many qubits (a
// drawing's cost grows with its wires as with its gates); range(2) gates.
void BM_Picture(benchmark::State& state) {
  const char* format = kFormats[static_cast<std::size_t>(state.range(0))];
  const auto qubits = static_cast<std::size_t>(state.range(1));
  const auto gates = static_cast<std::size_t>(state.range(2));
  const std::string qasm = qubits == 0 ? sized::written_out(gates) : sized::across_the_register(qubits, gates);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = picture(qasm, format).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetLabel(format);
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Picture)
    ->ArgsProduct({{0, 1, 2}, {0}, {1'250, 5'000, 20'000, 80'000}})
    ->ArgsProduct({{0, 1, 2}, {256, 1'024, 4'096}, {20'000}})
    ->ArgsProduct({{0, 1, 2}, {65'536}, {1'250}})
    ->Unit(benchmark::kMillisecond);

// range(0): 0 the gates on 16 qubits, else every gate across a register of
// that many qubits; range(1) gates.
void BM_VisualEditAtTheEnd(benchmark::State& state) {
  const auto qubits = static_cast<std::size_t>(state.range(0));
  const auto gates = static_cast<std::size_t>(state.range(1));
  const std::string qasm = qubits == 0 ? sized::gate_lines(gates) : sized::across_the_register(qubits, gates);
  const std::string edit = R"({"op":"insert","name":"h","qubits":[3]})";
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = visual_edit(qasm, edit).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_VisualEditAtTheEnd)
    ->ArgsProduct({{0}, {1'250, 5'000, 20'000, 80'000}})
    ->Args({65'536, 20'000})
    ->Unit(benchmark::kMillisecond);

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
