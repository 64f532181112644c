// The shell's own costs on the way to a window and on each command call: the
// configuration built on its thread, and a call from its argument text to its
// answer through the dispatcher (the web view's share of a round trip is not
// in it).
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "main/commands/commands.hpp"
#include "main/frame/dispatch.hpp"
#include "main/shell/app_config.hpp"

namespace kiv_zuverur_desktop {
namespace {

void BM_ConfigurationOnItsThread(benchmark::State& state) {
  for (auto _ : state) {
    auto config = build_config_on_its_thread();
    benchmark::DoNotOptimize(config);
  }
}
BENCHMARK(BM_ConfigurationOnItsThread);

void BM_QuickCallThroughTheDispatcher(benchmark::State& state) {
  const Velmora velmora =
      Velmora::make(kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{1}), 1ull << 30);
  std::string answer;
  Reply reply{[&](std::string text) { answer = std::move(text); }, [&](std::string text) { answer = std::move(text); }};
  for (auto _ : state) {
    call_command(command_table(), velmora, "verify", R"({"job":"{}"})", reply, [](std::function<void()> task) { task(); });
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_QuickCallThroughTheDispatcher);

}  // namespace
}  // namespace kiv_zuverur_desktop
