#include "main/frame/quick_lane.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "main/frame/calls.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

using desktop_testing::AwaitedCall;

// Quick bodies run on the lane's one thread, never the caller's, one at a
// time and in call order: the first holds the lane until every call has been
// made, and none of the others may start meanwhile.
TEST(QuickLane, QuickBodiesRunOffTheCallingThreadOneAtATimeInCallOrder) {
  std::mutex mutex;
  std::condition_variable released_cv;
  bool released = false;
  int running = 0;
  int most_running = 0;
  std::vector<std::uint64_t> order;
  std::vector<std::thread::id> threads;
  std::vector<Command> table;
  table.push_back({"probe", {{"i", ArgKind::Count32}}, false, Runs::Quick,
                   [&](const Velmora&, const Arguments& arguments) {
                     std::unique_lock lock(mutex);
                     ++running;
                     most_running = std::max(most_running, running);
                     order.push_back(arguments.count(0));
                     threads.push_back(std::this_thread::get_id());
                     if (arguments.count(0) == 0) released_cv.wait(lock, [&] { return released; });
                     --running;
                     return std::string("{}");
                   }});
  const Velmora state =
      Velmora::make(kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{3}), 1ull << 30);
  QuickLane lane;
  std::vector<AwaitedCall> calls(12);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    lane.call(table, state, "probe", [i] { return R"({"i":)" + std::to_string(i) + "}"; }, calls[i].reply(),
              [](std::function<void()> task) { task(); });
  }
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  released_cv.notify_all();
  for (const AwaitedCall& call : calls) EXPECT_EQ(call.wait().answer, "{}");

  std::lock_guard lock(mutex);
  EXPECT_EQ(most_running, 1);
  std::vector<std::uint64_t> made(calls.size());
  for (std::size_t i = 0; i < made.size(); ++i) made[i] = i;
  EXPECT_EQ(order, made);
  for (const std::thread::id& thread : threads) {
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(thread, threads.front());
  }
}

// What goes wrong with a call on the lane is answered as at the shell's
// front: an unknown name fails the call, it does not vanish.
TEST(QuickLane, ACallTheFrontRefusesIsStillAnswered) {
  const Velmora state =
      Velmora::make(kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{3}), 1ull << 30);
  QuickLane lane;
  AwaitedCall call;
  lane.call({}, state, "nothing", [] { return std::string("{}"); }, call.reply(),
            [](std::function<void()> task) { task(); });
  EXPECT_EQ(call.wait().rejected, "command nothing not found");
}

// A body that could not be read fails its call with the reason, and the
// command never runs on the half it got.
TEST(QuickLane, ArgumentsThatCouldNotBeReadFailTheCallWithoutRunningIt) {
  bool ran = false;
  std::vector<Command> table;
  table.push_back({"probe", {}, false, Runs::Quick, [&](const Velmora&, const Arguments&) {
                     ran = true;
                     return std::string("{}");
                   }});
  const Velmora state =
      Velmora::make(kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{3}), 1ull << 30);
  QuickLane lane;
  AwaitedCall call;
  lane.call(table, state, "probe",
            [] { return kiv_zuverur::Result<std::string>(kiv_zuverur::Error{"the call's arguments did not arrive"}); },
            call.reply(), [](std::function<void()> task) { task(); });
  EXPECT_EQ(call.wait().rejected, "the call's arguments did not arrive");
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace kiv_zuverur_desktop
