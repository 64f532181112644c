#include "main/frame/in_flight.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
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

}  // namespace
}  // namespace kiv_zuverur_desktop
