#include "main/frame/helper_threads.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "main/frame/blocking_pool.hpp"

namespace kiv_zuverur_desktop {
namespace {

struct Seen {
  std::string name;
  int nice;
};

Seen seen_here() {
  std::array<char, 16> name{};
  pthread_getname_np(pthread_self(), name.data(), name.size());
  return Seen{name.data(), getpriority(PRIO_PROCESS, 0)};
}

// Each kind of the window's threads as its pool starts them: named, and
// below the process's priority by its steps, the small calls' closest to
// the window's thread; a pool of no kind leaves its threads as started.
TEST(HelperThreads, APoolsThreadsTakeItsKind) {
  const int process = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  for (const ThreadKind& kind : {kSmallCallThread, kBigCallThread, kTaskThread, kFreeingThread}) {
    SCOPED_TRACE(kind.name);
    BlockingPool pool(1, std::chrono::minutes(1), kind);
    std::promise<Seen> ran;
    pool.submit([&] { ran.set_value(seen_here()); });
    const Seen seen = ran.get_future().get();
    EXPECT_EQ(seen.name, kind.name);
    EXPECT_EQ(seen.nice, std::min(process + kind.below_window, 19));
  }
  EXPECT_LT(kSmallCallThread.below_window, kBigCallThread.below_window);
  BlockingPool plain(1, std::chrono::minutes(1));
  std::promise<Seen> ran;
  plain.submit([&] { ran.set_value(seen_here()); });
  EXPECT_EQ(ran.get_future().get().nice, process);
}

// A thread of the process made real-time, as the web engine makes its
// message threads where it may, runs by the ordinary policy again, at the
// nice value it had; ordinary threads are left as they are.
TEST(HelperThreads, RealTimeThreadsAreSetBackToTheOrdinaryPolicy) {
  struct Started {
    pid_t thread;
    bool real_time;
  };
  std::promise<Started> started;
  std::promise<void> looked;
  std::thread real_time([&] {
    setpriority(PRIO_PROCESS, 0, 3);
    const sched_param one{.sched_priority = 1};
    const bool made = pthread_setschedparam(pthread_self(), SCHED_RR, &one) == 0;
    started.set_value(Started{gettid(), made});
    looked.get_future().wait();
  });
  const Started thread = started.get_future().get();
  std::optional<int> set_back;
  int policy = -1;
  int nice = 0;
  if (thread.real_time) {
    set_back = no_real_time_threads();
    policy = sched_getscheduler(thread.thread);
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread.thread));
  }
  looked.set_value();
  real_time.join();
  if (!thread.real_time) GTEST_SKIP() << "this system lets no thread of the test run real-time";
  EXPECT_EQ(set_back, 1);
  EXPECT_EQ(policy, SCHED_OTHER);
  EXPECT_EQ(nice, 3);
  EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
  EXPECT_EQ(no_real_time_threads(), 0);
}

}  // namespace
}  // namespace kiv_zuverur_desktop
