#include "processors.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <thread>

namespace kiv_zuverur {
namespace {

// Keeps the first `keep` processors of this process's mask and answers
// whether that worked (a machine with fewer cannot run the case).
bool narrow_to(int keep) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < keep) return false;
  cpu_set_t narrowed;
  CPU_ZERO(&narrowed);
  int kept = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && kept < keep; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &narrowed);
      ++kept;
    }
  }
  return sched_setaffinity(0, sizeof narrowed, &narrowed) == 0;
}

// The count is read once per process, so each case runs in a fresh one
// (the death test's re-executed child) that narrows its mask first.
TEST(AvailableProcessors, CountsTheProcessorsThisProcessMayUseNotTheMachines) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int keep : {1, 2}) {
    SCOPED_TRACE(keep);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    if (CPU_COUNT(&allowed) < keep) continue;
    EXPECT_EXIT(
        {
          if (!narrow_to(keep)) std::_Exit(2);
          std::_Exit(available_processors() == static_cast<std::size_t>(keep) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

int own_nice() { return getpriority(PRIO_PROCESS, 0); }

// Each lowering runs on a thread started by the thread of the one before,
// as a pool's threads are started by whichever thread hands them work: the
// nice value a thread ends with counts from the process's, never from the
// one it inherited.
TEST(LowerThisThread, SetsItStepsBelowTheProcessAndNeverLowersAThreadTwice) {
  const int process = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  const auto below = [process](int steps) { return std::min(process + steps, 19); };
  struct Case {
    int first;
    int then;
    int ends_at;
  };
  for (const Case& c : {Case{4, 4, below(4)}, Case{10, 4, below(10)}, Case{4, 10, below(10)}, Case{30, 2, 19}}) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.then);
    std::optional<std::string> first_failed, then_failed;
    int first_nice = 0, then_nice = 0;
    std::thread([&] {
      first_failed = lower_this_thread(c.first);
      first_nice = own_nice();
      std::thread([&] {
        then_failed = lower_this_thread(c.then);
        then_nice = own_nice();
      }).join();
    }).join();
    EXPECT_EQ(first_failed, std::nullopt);
    EXPECT_EQ(then_failed, std::nullopt);
    EXPECT_EQ(first_nice, below(c.first));
    EXPECT_EQ(then_nice, c.ends_at);
  }
  EXPECT_EQ(own_nice(), process) << "the test's own thread is left as it was";
}

}  // namespace
}  // namespace kiv_zuverur
