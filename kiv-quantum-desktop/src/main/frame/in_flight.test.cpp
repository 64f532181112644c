#include "main/frame/in_flight.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "main/frame/blocking_pool.hpp"

namespace kiv_zuverur_desktop {
namespace {

// Dear calls on a real pool, each waiting until the test lets them go: never
// more than the bound at once, and every one of them runs in the end.
TEST(InFlight, NoMoreDearCallsRunAtOnceThanItsBoundAndAllRun) {
  constexpr int kCalls = 7;
  BlockingPool pool;
  InFlight in_flight(2, 1 << 20, [&](std::function<void()> task) { pool.submit(std::move(task)); });
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int most_running = 0;
  int ended = 0;
  bool released = false;
  for (int i = 0; i < kCalls; ++i) {
    in_flight.submit([&] {
      std::unique_lock lock(mutex);
      most_running = std::max(most_running, ++running);
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
      --running;
      ++ended;
      changed.notify_all();
    });
  }
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return running == 2; }));
  }
  EXPECT_EQ(in_flight.waiting(), static_cast<std::size_t>(kCalls - 2));
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return ended == kCalls; }));
  EXPECT_EQ(most_running, 2);
}

// One at a time, the calls run in the order made; a call the start drops
// unrun gives its place back, and the next still starts.
TEST(InFlight, CallsStartInTheOrderMadeAndADroppedOneGivesItsPlaceBack) {
  std::vector<std::function<void()>> handed;
  InFlight in_flight(1, 1 << 20, [&](std::function<void()> task) { handed.push_back(std::move(task)); });
  std::vector<int> ran;
  for (int i = 0; i < 3; ++i) in_flight.submit([&ran, i] { ran.push_back(i); });
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(in_flight.running(), 1u);

  // The first is dropped unrun: its place goes to the second.
  std::function<void()> dropped = std::move(handed.front());
  handed.clear();
  dropped = nullptr;
  ASSERT_EQ(handed.size(), 1u);
  std::function<void()> second = std::move(handed.front());
  handed.clear();
  second();
  second = nullptr;
  ASSERT_EQ(handed.size(), 1u);
  handed.front()();
  handed.clear();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(in_flight.running(), 0u);
  EXPECT_EQ(in_flight.waiting(), 0u);
}

// While the answers held are over the budget no dear call starts, however
// many places are free; letting the answer go starts it, and lets a lane
// waiting for room go on.
TEST(InFlight, AnswersOverTheBudgetHoldBackDearCallsUntilTheyAreLetGo) {
  int ran = 0;
  InFlight in_flight(4, 100, [](std::function<void()> task) { task(); });
  std::optional<InFlight::Held> within = in_flight.hold(100);
  in_flight.submit([&] { ++ran; });
  EXPECT_EQ(ran, 1) << "answers within the budget hold nothing back";

  std::optional<InFlight::Held> over = in_flight.hold(1);
  EXPECT_EQ(in_flight.held_bytes(), 101u);
  in_flight.submit([&] { ++ran; });
  in_flight.submit([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(in_flight.waiting(), 2u);

  bool lane_went_on = false;
  std::thread lane([&] {
    in_flight.wait_for_room();
    lane_went_on = true;
  });
  over.reset();
  lane.join();
  EXPECT_TRUE(lane_went_on);
  EXPECT_EQ(ran, 3);
  EXPECT_EQ(in_flight.held_bytes(), 100u);

  // A token moved keeps counting once, under its new holder.
  InFlight::Held moved = std::move(*within);
  within.reset();
  EXPECT_EQ(in_flight.held_bytes(), 100u);
}

// A dear call whose answer was priced waits until the answers held leave it
// room, in the order made (one that would fit waits behind it), and holds
// its room while it runs; a call dearer than the whole budget runs alone.
TEST(InFlight, APricedCallWaitsForRoomForItsAnswerAndHoldsItWhileItRuns) {
  std::vector<std::function<void()>> handed;
  InFlight in_flight(4, 100, [&](std::function<void()> task) { handed.push_back(std::move(task)); });
  std::optional<InFlight::Held> answer = in_flight.hold(60);
  in_flight.submit([] {}, 50);
  in_flight.submit([] {}, 30);
  EXPECT_TRUE(handed.empty());
  EXPECT_EQ(in_flight.waiting(), 2u);

  answer.reset();
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_EQ(in_flight.held_bytes(), 80u) << "each running call holds the room it was priced at";
  handed.front()();
  handed.erase(handed.begin());
  EXPECT_EQ(in_flight.held_bytes(), 30u);
  handed.clear();
  EXPECT_EQ(in_flight.held_bytes(), 0u);

  in_flight.submit([] {}, 1'000);
  ASSERT_EQ(handed.size(), 1u) << "with nothing held, a call dearer than the budget still runs";
  in_flight.submit([] {}, 1);
  EXPECT_EQ(handed.size(), 1u) << "and nothing else beside it";
  // Each task dropped gives its place to the next, handed over meanwhile.
  while (!handed.empty()) {
    std::function<void()> task = std::move(handed.back());
    handed.pop_back();
    task = nullptr;
  }
  EXPECT_EQ(in_flight.held_bytes(), 0u);
}

// A lane's call priced at once waits for room the same way, and holds it
// until its token goes.
TEST(InFlight, RoomForAnAnswerIsWaitedForAndHeld) {
  InFlight in_flight(1, 100, [](std::function<void()> task) { task(); });
  std::optional<InFlight::Held> answer = in_flight.hold(90);
  std::optional<InFlight::Held> room;
  std::thread lane([&] { room = in_flight.room_for(50); });
  answer.reset();
  lane.join();
  EXPECT_EQ(in_flight.held_bytes(), 50u);
  room.reset();
  EXPECT_EQ(in_flight.held_bytes(), 0u);
}

// Once nothing is held, running or waiting, the window is told how many
// bytes of answers were let go since it was last told (room priced for an
// answer is no answer): the end of a burst, when the heap is given back.
TEST(InFlight, TheEndOfABurstIsToldWithTheAnswersLetGo) {
  std::vector<std::uint64_t> told;
  std::vector<std::function<void()>> handed;
  InFlight in_flight(
      2, 1'000, [&](std::function<void()> task) { handed.push_back(std::move(task)); },
      [&](std::uint64_t let_go) { told.push_back(let_go); });
  std::optional<InFlight::Held> first = in_flight.hold(10);
  std::optional<InFlight::Held> second = in_flight.hold(20);
  in_flight.submit([] {}, 500);
  first.reset();
  second.reset();
  EXPECT_TRUE(told.empty()) << "a call still runs";
  handed.clear();
  EXPECT_EQ(told, (std::vector<std::uint64_t>{30}));
  in_flight.submit([] {}, 500);
  handed.clear();
  EXPECT_EQ(told, (std::vector<std::uint64_t>{30})) << "a call that let no answer go tells nothing";
}

TEST(InFlight, HowManyRunAndHowMuchTheyHoldFollowTheMachine) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  struct Case {
    std::uint64_t memory;
    std::size_t processors;
    std::size_t calls;
    std::uint64_t budget;
  };
  for (const Case& c :
       {Case{24'576 * kMiB, 3, 1, 96 * kMiB}, Case{24'576 * kMiB, 15, 3, 128 * kMiB},
        Case{2'048 * kMiB, 16, 4, 32 * kMiB}, Case{512 * kMiB, 1, 1, 16 * kMiB}, Case{0, 8, 2, 16 * kMiB}}) {
    SCOPED_TRACE(testing::Message() << c.memory / kMiB << " MiB, " << c.processors << " processors");
    EXPECT_EQ(dear_calls_at_once(c.processors), c.calls);
    EXPECT_EQ(answer_budget(c.memory, c.processors), c.budget);
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop
