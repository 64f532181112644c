#include "main/frame/helper_threads.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <future>
#include <string>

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

}  // namespace
}  // namespace kiv_zuverur_desktop
