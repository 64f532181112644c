#include "main/frame/blocking_pool.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "main/frame/job_scripts.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

// Bodies that each wait for all the others: one thread short and they would
// wait for ever (here, a minute).
TEST(BlockingPool, EveryBodyGetsAThreadOfItsOwn) {
  constexpr int kBodies = 6;
  BlockingPool pool;
  std::mutex mutex;
  std::condition_variable met;
  int arrived = 0;
  int together = 0;
  for (int i = 0; i < kBodies; ++i) {
    pool.submit([&] {
      std::unique_lock lock(mutex);
      ++arrived;
      met.notify_all();
      if (met.wait_for(lock, std::chrono::minutes(1), [&] { return arrived == kBodies; })) ++together;
    });
  }
  ASSERT_TRUE(desktop_testing::eventually([&] {
    std::lock_guard lock(mutex);
    return together == kBodies;
  }));
  EXPECT_EQ(pool.threads(), static_cast<std::size_t>(kBodies));
}

TEST(BlockingPool, BeyondItsThreadsBodiesWaitTheirTurnAndAllRun) {
  std::vector<int> ran;
  std::mutex mutex;
  {
    BlockingPool pool(1);
    for (int i = 0; i < 3; ++i) {
      pool.submit([&, i] {
        std::lock_guard lock(mutex);
        ran.push_back(i);
      });
    }
    // Dropping the pool lets what it was handed run to its end.
  }
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST(BlockingPool, IdleThreadsEnd) {
  BlockingPool pool(4, std::chrono::milliseconds(5));
  bool ran = false;
  pool.submit([&] { ran = true; });
  EXPECT_TRUE(desktop_testing::eventually([&] { return pool.threads() == 0; }));
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace kiv_zuverur_desktop
