#include "main/frame/quick_lane.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "main/frame/at_once.hpp"
#include "main/frame/background.hpp"
#include "main/frame/calls.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

using desktop_testing::AwaitedCall;

// Arguments in hand, given to the lane a piece at a time as a body arrives;
// or, when `fault` is set, a body that breaks off after its first piece.
class TextArguments final : public ArgumentsSource {
 public:
  explicit TextArguments(std::string text, std::string fault = {}) : text_(std::move(text)), fault_(std::move(fault)) {}
  kiv_zuverur::Result<bool> read_up_to(std::size_t most) override {
    if (!fault_.empty() && read_ > 0) return kiv_zuverur::Error{fault_};
    read_ = std::min(text_.size(), std::max(read_, most));
    return read_ == text_.size();
  }
  std::string take() override { return text_.substr(0, read_); }

 private:
  std::string text_;
  std::string fault_;
  std::size_t read_ = 0;
};

std::shared_ptr<ArgumentsSource> arguments(std::string text) { return std::make_shared<TextArguments>(std::move(text)); }

const Starts kInPlace([](std::function<void()> task) { task(); });

Velmora lane_test_state() {
  return Velmora::make(kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{3}), 1ull << 30);
}

// A quick command whose calls each wait, once running, until the test lets
// them go; it notes the order and threads they ran in, and how many at once.
class HeldProbe {
 public:
  HeldProbe() {
    table.push_back({"probe",
                     {{"i", ArgKind::Count32},
                      {"hold", ArgKind::Flag},
                      {"pad", ArgKind::OptionalText},
                      {"qasm", ArgKind::OptionalText}},
                     false,
                     Runs::Quick,
                     [this](const Velmora&, const Arguments& arguments) {
                       std::unique_lock lock(mutex_);
                       ++running_;
                       most_running = std::max(most_running, running_);
                       order.push_back(arguments.count(0));
                       threads.push_back(std::this_thread::get_id());
                       changed_.notify_all();
                       if (arguments.flag(1)) changed_.wait(lock, [this] { return released_; });
                       --running_;
                       return "{\"i\":" + std::to_string(arguments.count(0)) + "}";
                     }});
  }

  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  bool ran(std::uint64_t i) {
    std::lock_guard lock(mutex_);
    return std::find(order.begin(), order.end(), i) != order.end();
  }
  // Waits (a minute at most) until the call numbered `i` runs.
  bool runs_soon(std::uint64_t i) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(1),
                             [&] { return std::find(order.begin(), order.end(), i) != order.end(); });
  }

  std::vector<Command> table;
  int most_running = 0;
  std::vector<std::uint64_t> order;
  std::vector<std::thread::id> threads;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int running_ = 0;
  bool released_ = false;
};

std::string probe_call(std::uint64_t i, bool hold, std::string extra = {}) {
  return R"({"i":)" + std::to_string(i) + R"(,"hold":)" + (hold ? "true" : "false") + extra + "}";
}

// Small calls run on their lane's one thread, never the caller's, one at a
// time and in call order: the first holds the lane until every call has
// been made, and none of the others may start meanwhile.
TEST(QuickLane, SmallCallsRunOffTheCallingThreadOneAtATimeInCallOrder) {
  HeldProbe probe;
  const Velmora state = lane_test_state();
  InFlight in_flight(2, 1 << 20, [](std::function<void()> task) { task(); });
  QuickLane lane(in_flight);
  std::vector<AwaitedCall> calls(12);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    lane.call(probe.table, state, "probe", arguments(probe_call(i, i == 0)), calls[i].reply(), kInPlace);
  }
  probe.release();
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].wait().answer, R"({"i":)" + std::to_string(i) + "}");

  EXPECT_EQ(probe.most_running, 1);
  std::vector<std::uint64_t> made(calls.size());
  for (std::size_t i = 0; i < made.size(); ++i) made[i] = i;
  EXPECT_EQ(probe.order, made);
  for (const std::thread::id& thread : probe.threads) {
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(thread, probe.threads.front());
  }
}

// A call that is not small (its arguments long, or a program in them that
// unrolls past a small call's steps or declares more qubits) goes to the
// lane of big calls: a small call made after it is answered while it still
// runs, and the big calls keep their own order, one at a time, on a thread
// of their own.
TEST(QuickLane, ASmallCallIsAnsweredWhileABigCallHoldsItsLane) {
  const std::string pad = R"(,"pad":")" + std::string(kSmallCall.bytes, 'x') + "\"";
  const std::string looped = R"(,"qasm":"OPENQASM 3.0; qubit[1] q; for int i in [0:4999] { h q[0]; }")";
  const std::string wide = R"(,"qasm":"OPENQASM 3.0; qubit[500] q; h q[0];")";
  for (const std::string& big : {pad, looped, wide}) {
    HeldProbe probe;
    const Velmora state = lane_test_state();
    InFlight in_flight(2, 1 << 20, [](std::function<void()> task) { task(); });
    QuickLane lane(in_flight);
    AwaitedCall first_big, second_big, small;
    lane.call(probe.table, state, "probe", arguments(probe_call(1, true, big)), first_big.reply(), kInPlace);
    lane.call(probe.table, state, "probe", arguments(probe_call(2, false, big)), second_big.reply(), kInPlace);
    ASSERT_TRUE(probe.runs_soon(1)) << big.substr(0, 60);
    lane.call(probe.table, state, "probe", arguments(probe_call(3, false)), small.reply(), kInPlace);
    EXPECT_EQ(small.wait().answer, R"({"i":3})") << big.substr(0, 60);
    EXPECT_FALSE(first_big.answered());
    EXPECT_FALSE(probe.ran(2)) << "a big call waits for the one before it";
    probe.release();
    EXPECT_EQ(first_big.wait().answer, R"({"i":1})");
    EXPECT_EQ(second_big.wait().answer, R"({"i":2})");
    EXPECT_EQ(probe.order, (std::vector<std::uint64_t>{1, 3, 2}));
    EXPECT_EQ(probe.threads[0], probe.threads[2]);
    EXPECT_NE(probe.threads[0], probe.threads[1]);
  }
}

// While the answers in flight are over their budget the lane of big calls
// starts none; small calls go on. Once the answer is let go, the big call
// runs.
TEST(QuickLane, BigCallsWaitWhileTheAnswersInFlightAreOverTheirBudget) {
  HeldProbe probe;
  const Velmora state = lane_test_state();
  InFlight in_flight(2, 100, [](std::function<void()> task) { task(); });
  std::optional<InFlight::Held> held = in_flight.hold(101);
  QuickLane lane(in_flight);
  AwaitedCall big, small;
  const std::string pad = R"(,"pad":")" + std::string(kSmallCall.bytes, 'x') + "\"";
  lane.call(probe.table, state, "probe", arguments(probe_call(1, false, pad)), big.reply(), kInPlace);
  lane.call(probe.table, state, "probe", arguments(probe_call(2, false)), small.reply(), kInPlace);
  EXPECT_EQ(small.wait().answer, R"({"i":2})");
  EXPECT_FALSE(probe.ran(1)) << "a big call started while the answers in flight were over their budget";
  held.reset();
  EXPECT_EQ(big.wait().answer, R"({"i":1})");
}

// What goes wrong with a call on a lane is answered as at the shell's
// front: an unknown name fails the call, it does not vanish.
TEST(QuickLane, ACallTheFrontRefusesIsStillAnswered) {
  const Velmora state = lane_test_state();
  InFlight in_flight(2, 1 << 20, [](std::function<void()> task) { task(); });
  QuickLane lane(in_flight);
  AwaitedCall call;
  lane.call({}, state, "nothing", arguments("{}"), call.reply(), kInPlace);
  EXPECT_EQ(call.wait().rejected, "command nothing not found");
}

// A body that could not be read fails its call with the reason, and the
// command never runs on the part it got, on either lane.
TEST(QuickLane, ArgumentsThatCouldNotBeReadFailTheCallWithoutRunningIt) {
  bool ran = false;
  std::vector<Command> table;
  table.push_back({"probe", {}, false, Runs::Quick, [&](const Velmora&, const Arguments&) {
                     ran = true;
                     return std::string("{}");
                   }});
  const Velmora state = lane_test_state();
  InFlight in_flight(2, 1 << 20, [](std::function<void()> task) { task(); });
  QuickLane lane(in_flight);
  AwaitedCall call;
  const std::string long_body = "{\"pad\":\"" + std::string(2 * kSmallCall.bytes, 'x') + "\"}";
  lane.call(table, state, "probe", std::make_shared<TextArguments>(long_body, "the call's arguments did not arrive"),
            call.reply(), kInPlace);
  EXPECT_EQ(call.wait().rejected, "the call's arguments did not arrive");
  EXPECT_FALSE(ran);
}

// A gate a route waits at, once it has said it is there, until the test
// opens it.
class RouteGate {
 public:
  void pass() {
    std::unique_lock lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  // Waits (a minute at most) until a route is at the gate.
  bool reached_soon() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(1), [this] { return reached_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool open_ = false;
};

// A quick command whose route sends every call to the pool (waiting at the
// gate first when "hold" is set) and whose body says whether it started
// stopped; and a `cancel` of the test's own, which sets every stop flag the
// application's cancelled flag holds.
std::vector<Command> stoppable_table(RouteGate& gate) {
  std::vector<Command> table;
  table.push_back({"dear", {{"hold", ArgKind::Flag}, {"pad", ArgKind::OptionalText}}, false, Runs::Quick,
                   [](const Velmora&, const Arguments&) {
                     return std::string(body_cancelled() ? R"({"stopped":true})" : R"({"stopped":false})");
                   },
                   Unfinished::FailsCall, nullptr, [&gate](const Arguments& arguments) -> Routing {
                     if (arguments.flag(0)) gate.pass();
                     return AsBlockingTask{};
                   }});
  table.push_back({"cancel", {}, true, Runs::Quick, [](const Velmora& state, const Arguments&) {
                     std::lock_guard lock(state.cancelled->mutex);
                     for (auto& [body, stop] : state.cancelled->bodies) stop->store(true);
                     return std::string(R"({"ok":true})");
                   }});
  return table;
}

// A cancel that comes while a call is still on its way to its body (its
// route pricing it on the lane of big calls, or its body waiting for a
// thread) reaches that body, which starts stopped; a call made after the
// cancel is not stopped by it.
TEST(QuickLane, ACancelMadeBeforeTheBodyStartsStopsIt) {
  const std::string big = R"({"pad":")" + std::string(kSmallCall.bytes, 'x') + "\",\"hold\":";
  {
    RouteGate gate;
    const std::vector<Command> table = stoppable_table(gate);
    const Velmora state = lane_test_state();
    InFlight in_flight(2, 1 << 20, [](std::function<void()> task) { task(); });
    QuickLane lane(in_flight);
    AwaitedCall pricing, cancel, later;
    lane.call(table, state, "dear", arguments(big + "true}"), pricing.reply(), kInPlace);
    ASSERT_TRUE(gate.reached_soon());
    lane.call(table, state, "cancel", arguments("{}"), cancel.reply(), kInPlace);
    EXPECT_EQ(cancel.wait().answer, R"({"ok":true})");
    gate.open();
    EXPECT_EQ(pricing.wait().answer, R"({"stopped":true})") << "the cancel made while the call was priced was lost";
    lane.call(table, state, "dear", arguments(big + "false}"), later.reply(), kInPlace);
    EXPECT_EQ(later.wait().answer, R"({"stopped":false})");
  }
  {
    RouteGate gate;
    const std::vector<Command> table = stoppable_table(gate);
    const Velmora state = lane_test_state();
    InFlight in_flight(2, 1 << 20, [](std::function<void()> task) { task(); });
    QuickLane lane(in_flight);
    std::mutex mutex;
    std::vector<std::function<void()>> waiting;
    const Starts held_bodies([](std::function<void()> task) { task(); }, [&](std::function<void()> task) {
      std::lock_guard lock(mutex);
      waiting.push_back(std::move(task));
    });
    AwaitedCall queued, cancel;
    lane.call(table, state, "dear", arguments(R"({"hold":false})"), queued.reply(), held_bodies);
    // The lane answers in call order: once the cancel is answered, the call
    // before it has been handed on to wait for a thread.
    lane.call(table, state, "cancel", arguments("{}"), cancel.reply(), kInPlace);
    EXPECT_EQ(cancel.wait().answer, R"({"ok":true})");
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex);
      tasks.swap(waiting);
    }
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_FALSE(queued.answered());
    tasks.front()();
    EXPECT_EQ(queued.wait().answer, R"({"stopped":true})") << "the cancel made while the body waited was lost";
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop
