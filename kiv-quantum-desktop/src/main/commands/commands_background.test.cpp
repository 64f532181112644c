// The background frame with the table's own rows: each row's body stopped,
// dropped or cancelled is answered as its row says.
#include "main/frame/background.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/sets/sealed.test.hpp"
#include "json.hpp"
#include "main/bodies/worker.hpp"
#include "main/commands/commands.hpp"
#include "main/commands/long_calls.test.hpp"
#include "main/commands/signer.hpp"
#include "main/frame/blocking_pool.hpp"
#include "main/frame/calls.test.hpp"
#include "main/frame/sized_inputs.test.hpp"
#include "main/frame/task_state.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur_desktop {
namespace {

using desktop_testing::AwaitedCall;
using desktop_testing::CallOutcome;

Velmora frame_test_state() { return Velmora::make(kiv_zuverur::engine::testing::key_of(41), 1ull << 30); }

// The table's row of `name`, its body (or preparation) replaced by `body`.
Command row_with_body(std::string_view name, CommandBody body) {
  Command row = *find_command(command_table(), name);
  row.body = std::move(body);
  row.prepare = nullptr;
  return row;
}

// Hands one call of `row` over, its task run in place, and gives its outcome.
CallOutcome handed_over(const Command& row, const Velmora& state) {
  AwaitedCall call;
  start_background(row, state, Arguments{}, call.reply(), [](std::function<void()> task) { task(); });
  return call.wait();
}

TEST(BackgroundFrame, ABodyThatStopsFailsTheCallOrAnswersAsItsRowSays) {
  const Velmora state = frame_test_state();
  // The commands whose call still succeeds when their body stops.
  const std::set<std::string_view> answering = {"shortcuts", "debug", "discover_search", "estimate_verify"};
  for (const Command& command : command_table()) {
    if (command.runs != Runs::Background) continue;
    const Command row = row_with_body(command.name, [](const Velmora&, const Arguments&) -> std::string {
      throw std::runtime_error("an expectation broke");
    });
    const CallOutcome outcome = handed_over(row, state);
    const std::string said = "internal: the " + std::string(command.name) + " command stopped: an expectation broke";
    if (answering.contains(command.name)) {
      EXPECT_EQ(outcome.answer, error_json(said)) << command.name;
      EXPECT_FALSE(outcome.rejected) << command.name;
    } else {
      EXPECT_EQ(outcome.rejected, said) << command.name;
      EXPECT_FALSE(outcome.answer) << command.name;
    }
  }
}

TEST(BackgroundFrame, AFaultThatSaysNothingIsStillAnswered) {
  const Velmora state = frame_test_state();
  const Command row = row_with_body("verdict", [](const Velmora&, const Arguments&) -> std::string { throw 7; });
  EXPECT_EQ(handed_over(row, state).rejected, "internal: the verdict command stopped on a fault that does not say what it is");
}

TEST(BackgroundFrame, ABodyDroppedBeforeItRanIsAnswered) {
  const Velmora state = frame_test_state();
  for (const char* name : {"verdict", "shortcuts"}) {
    const Command row = row_with_body(name, [](const Velmora&, const Arguments&) { return std::string("{}"); });
    AwaitedCall call;
    start_background(row, state, Arguments{}, call.reply(), [](std::function<void()>) {});
    const CallOutcome outcome = call.wait();
    const std::string said = "internal: the " + std::string(name) + " command's body was dropped before it ran";
    if (std::string_view(name) == "shortcuts") {
      EXPECT_EQ(outcome.answer, error_json(said));
    } else {
      EXPECT_EQ(outcome.rejected, said);
    }
  }
}

TEST(BackgroundFrame, AQuickBodyThatStopsFailsItsCallOnly) {
  const Velmora state = frame_test_state();
  std::vector<Command> table{row_with_body("signer", [](const Velmora&, const Arguments&) -> std::string {
    throw std::logic_error("no signer");
  })};
  const CallOutcome outcome = desktop_testing::call_through_shell(table, state, "signer", "{}");
  EXPECT_EQ(outcome.rejected, "internal: the signer command stopped: no signer");
}

// What the wiped-key hook saw, and whether the call had been answered then.
struct Wipes {
  std::mutex mutex;
  std::vector<std::vector<std::byte>> seen;
  bool answered_before = false;
  const AwaitedCall* call = nullptr;
};
Wipes frame_wipes;

void record_wipe(std::span<const std::byte> bytes) {
  std::lock_guard lock(frame_wipes.mutex);
  frame_wipes.seen.emplace_back(bytes.begin(), bytes.end());
  if (frame_wipes.call && frame_wipes.call->answered()) frame_wipes.answered_before = true;
}

TEST(BackgroundFrame, TheBodysKeyCopyIsWipedWhenItEndsWhateverTheEnd) {
  const Velmora state = frame_test_state();
  set_wiped_key_hook(record_wipe);
  struct Case {
    std::string_view name;
    bool throws;
  };
  for (const Case& c : {Case{"verdict", false}, Case{"run_job", true}, Case{"shortcuts", false}}) {
    {
      std::lock_guard lock(frame_wipes.mutex);
      frame_wipes.seen.clear();
      frame_wipes.answered_before = false;
    }
    const Velmora* seen_state = nullptr;
    const Command row = row_with_body(c.name, [&](const Velmora& task_state, const Arguments&) {
      seen_state = &task_state;
      if (c.throws) throw std::runtime_error("stopped");
      return signer(task_state);
    });
    AwaitedCall call;
    frame_wipes.call = &call;
    start_background(row, state, Arguments{}, call.reply(), [](std::function<void()> task) { task(); });
    const CallOutcome outcome = call.wait();
    frame_wipes.call = nullptr;

    std::lock_guard lock(frame_wipes.mutex);
    if (!row.takes_state) {
      // Nothing is copied for a body that does not take the state.
      EXPECT_EQ(seen_state, &state) << c.name;
      EXPECT_TRUE(frame_wipes.seen.empty()) << c.name;
      continue;
    }
    EXPECT_NE(seen_state, &state) << c.name << ": the body worked on the shell's own key";
    if (!c.throws) {
      EXPECT_EQ(outcome.answer, signer(state)) << c.name;
    }
    ASSERT_EQ(frame_wipes.seen.size(), 1u) << c.name;
    ASSERT_EQ(frame_wipes.seen[0].size(), 64u);
    EXPECT_TRUE(std::all_of(frame_wipes.seen[0].begin(), frame_wipes.seen[0].end(), [](std::byte b) { return b == std::byte{0}; }))
        << c.name;
    EXPECT_FALSE(frame_wipes.answered_before) << c.name << ": the answer left before the key was wiped";
  }
  set_wiped_key_hook(nullptr);
  // The shell's own key is untouched.
  EXPECT_EQ(signer(state), signer(frame_test_state()));
}

// Two calls of one command at once: each body waits until both have started,
// so they must run side by side, and each call gets its own answer.
TEST(BackgroundFrame, TwoCallsOfOneCommandRunAtOnce) {
  const Velmora state = frame_test_state();
  std::mutex mutex;
  std::condition_variable met;
  int started = 0;
  const Command row = row_with_body("verdict", [&](const Velmora&, const Arguments& arguments) {
    std::unique_lock lock(mutex);
    ++started;
    met.notify_all();
    const bool together = met.wait_for(lock, std::chrono::minutes(1), [&] { return started == 2; });
    return std::string(together ? "together " : "alone ") + arguments.text(0);
  });
  BlockingPool pool;
  const auto start = [&](std::function<void()> task) { pool.submit(std::move(task)); };
  AwaitedCall first, second;
  start_background(row, state, Arguments{{std::string("first")}}, first.reply(), start);
  start_background(row, state, Arguments{{std::string("second")}}, second.reply(), start);
  EXPECT_EQ(first.wait().answer, "together first");
  EXPECT_EQ(second.wait().answer, "together second");
}

// `cancel` sets the stop flag of every background body running; the flag is
// the body's own, and taken out of the application's flag when it ends.
TEST(BackgroundFrame, CancelReachesARunningBodyThroughItsStopFlag) {
  const Velmora state = frame_test_state();
  EXPECT_EQ(body_stop(), nullptr);
  const Command row = row_with_body("verdict", [](const Velmora&, const Arguments&) {
    const std::atomic<bool>* stop = body_stop();
    if (stop == nullptr) return std::string("no stop flag");
    while (!stop->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return body_cancelled() ? cancelled_answer() : std::string("not cancelled");
  });
  BlockingPool pool;
  AwaitedCall call;
  start_background(row, state, Arguments{}, call.reply(), [&](std::function<void()> task) { pool.submit(std::move(task)); });
  while (!call.answered()) {
    cancel(state);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(call.wait().answer, R"({"error":"cancelled"})");
  std::lock_guard lock(state.cancelled->mutex);
  EXPECT_TRUE(state.cancelled->bodies.empty());
}

// The long background commands, and the quick ones run as blocking tasks,
// check their stop flag between their units of work: each of these would
// run for minutes, and answers "cancelled" once `cancel` reaches it.
TEST(BackgroundFrame, CancelEndsTheLongBackgroundCommands) {
  const Velmora state = frame_test_state();
  std::string long_walk = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[16] q;";
  for (int k = 0; k < 20000; ++k) long_walk += " h q[" + std::to_string(k % 16) + "];";
  // Two thousand distinct angles, each synthesised on its own.
  std::string many_angles = "OPENQASM 3.0; include \"stdgates.inc\"; qubit q;";
  for (int k = 1; k <= 2000; ++k) many_angles += " rz(" + std::to_string(k) + "e-4) q;";
  // Two programs of twenty qubits one angle apart: no rewrite settles them,
  // so they are followed state by state.
  const std::string wide = sized::rotations(20, 2000);
  std::string wide_apart = wide;
  wide_apart.insert(wide_apart.rfind("rz(") + 3, "0.5+");
  using kiv_zuverur::json::Json;
  struct Case {
    std::string_view command;
    std::vector<ArgValue> arguments;
    std::string what{};
  };
  std::vector<Case> cases = {
      {"qec",
       {std::string("decode"), std::string(R"({"memory": {"distance": 11, "rounds": 50, "p": 0.5}, "shots": 1000})")}},
      {"qec", {std::string("code"), std::string(R"({"code": "bb:288"})")}},
      {"qec",
       {std::string("threshold"),
        std::string(R"({"family": "surface", "distances": [11], "p": [0.5], "shots": 2000})")}},
      {"debug", {std::string("step"), kiv_zuverur::json::dump(Json{{"qasm", long_walk}, {"to", "end"}})}},
      {"estimate", {kiv_zuverur::json::dump(Json{{"qasm", many_angles}, {"budget", 1e-6}})}},
      {"rewrite", {std::string("simplify"), std::make_shared<const Json>(Json{{"qasm", sized::rotations(12, 20000)}})}},
      {"rewrite", {std::string("options"), std::make_shared<const Json>(Json{{"qasm", sized::rotations(12, 4000)}})}},
      {"variants", {long_walk}},
      // A transpiled chain of 420 qubits, its check a proof by rewriting
      // that takes seconds in the release build.
      {"convert", {std::make_shared<const Json>(Json{{"to", "qir"}, {"program", sized::transpiled_chain(420)}})}},
      {"equivalent", {wide, wide_apart}},
      // Some four megabytes of gate lines: their reading takes seconds.
      {"lint", {sized::rotations(12, 200'000), kiv_zuverur::qasm::Inputs{}}},
      {"novelty", {std::make_shared<const Json>(Json{{"qasm", sized::rotations(12, 20000)}})}},
  };
  // The quick commands' calls that run as blocking tasks: uncancelled, each
  // runs here for a minute or more.
  for (long_calls::LongCall& call : long_calls::calls(state, {10, 1000, 600, 200, 200'000, 1'000'000, 1'000'000})) {
    cases.push_back({call.command, std::move(call.arguments), std::move(call.label)});
  }
  BlockingPool pool;
  for (const auto& c : cases) {
    const Command& row = *find_command(command_table(), c.command);
    AwaitedCall call;
    start_background(row, state, Arguments{c.arguments}, call.reply(),
                     [&](std::function<void()> task) { pool.submit(std::move(task)); });
    while (!call.answered()) {
      cancel(state);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(call.wait().answer, R"({"error":"cancelled"})") << c.command << " " << c.what;
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop
