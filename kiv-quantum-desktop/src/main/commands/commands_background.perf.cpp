// How soon a long quick call run as a blocking task answers once `cancel`
// reaches it: each call is handed to the pool as a quick call above its
// bound is, `cancel` comes after it has run for half a second, and the time
// from `cancel` to its answer is what is measured (each must answer within
// 2 s, with {"error":"cancelled"}). Uncancelled, each call runs for seconds
// in the release build. "cancelled" is 1 when the answer was the cancelled
// one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "main/bodies/worker.hpp"
#include "main/commands/commands.hpp"
#include "main/commands/long_calls.test.hpp"
#include "main/frame/background.hpp"
#include "main/frame/blocking_pool.hpp"

namespace kiv_zuverur_desktop {
namespace {

const Velmora& cancelling_state() {
  static const Velmora state = Velmora::make(kiv_zuverur::engine::testing::key_of(43), 1ull << 30);
  return state;
}

const std::vector<long_calls::LongCall>& long_calls_made() {
  static const std::vector<long_calls::LongCall> made =
      long_calls::calls(cancelling_state(), {40, 1000, 1500, 1000, 2'000'000, 4'000'000, 1'000'000});
  return made;
}

// One answer, waited for.
class AwaitedAnswer {
 public:
  Reply reply() {
    return Reply{[this](std::string text) { give(std::move(text)); },
                 [this](std::string text) { give(std::move(text)); }};
  }
  std::string wait() {
    std::unique_lock lock(mutex_);
    came_.wait(lock, [&] { return text_.has_value(); });
    return *text_;
  }

 private:
  void give(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
    came_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable came_;
  std::optional<std::string> text_;
};

void BM_AnswerAfterCancel(benchmark::State& state) {
  const long_calls::LongCall& call = long_calls_made().at(static_cast<std::size_t>(state.range(0)));
  const Command& row = *find_command(command_table(), call.command);
  bool cancelled = true;
  for (auto _ : state) {
    BlockingPool pool;
    AwaitedAnswer answer;
    start_background(row, cancelling_state(), Arguments{call.arguments}, answer.reply(),
                     [&](std::function<void()> task) { pool.submit(std::move(task)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto asked = std::chrono::steady_clock::now();
    cancel(cancelling_state());
    const std::string text = answer.wait();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
    cancelled = cancelled && text == cancelled_answer();
  }
  state.SetLabel(call.label);
  state.counters["cancelled"] = cancelled ? 1 : 0;
}
BENCHMARK(BM_AnswerAfterCancel)
    ->DenseRange(0, long_calls::kCount - 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv_zuverur_desktop
