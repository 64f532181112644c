#include "processors.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>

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

}  // namespace
}  // namespace kiv_zuverur
