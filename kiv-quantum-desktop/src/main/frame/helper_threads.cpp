/*
 * Adjusts how the kernel schedules this process's threads, from two sides: a helper thread names
 * and lowers itself, while a walk over the process's task list takes threads off the real-time
 * policies. Both carry on when the system refuses a change.
 */
#include "main/frame/helper_threads.hpp"

#include <pthread.h>
#include <sched.h>
#include <sys/types.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "processors.hpp"

namespace kiv_zuverur_desktop {

void take_kind(const ThreadKind& kind) {
  if (kind.name == nullptr) return;
  pthread_setname_np(pthread_self(), kind.name);
  if (const std::optional<std::string> why = kiv_zuverur::lower_this_thread(kind.below_window)) {
    // Shared by all threads: the exchange lets just the first refused one print, even when several
    // start together.
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) {
      std::fprintf(stderr, "kiv-quantum-desktop: the window's helper threads run at its own priority: %s\n",
                   why->c_str());
    }
  }
}

int no_real_time_threads() {
  int set_back = 0;
  std::error_code fault;
  // A thread that ends meanwhile is simply not found again; a listing that
  // fails midway ends the walk, never the window.
  for (std::filesystem::directory_iterator entry("/proc/self/task", fault), end; !fault && entry != end;
       entry.increment(fault)) {
    const std::string name = entry->path().filename().string();
    pid_t thread = 0;
    const auto [last, error] = std::from_chars(name.data(), name.data() + name.size(), thread);
    if (error != std::errc{} || last != name.data() + name.size()) continue;
    const int policy = sched_getscheduler(thread);
    if (policy < 0) continue;
    // The kernel may report the reset-on-fork flag or'ed into the policy; left in, neither
    // comparison below would match.
    const int kind = policy & ~SCHED_RESET_ON_FORK;
    if (kind != SCHED_FIFO && kind != SCHED_RR) continue;
    // The ordinary policy accepts no static priority but zero.
    const sched_param ordinary{};
    if (sched_setscheduler(thread, SCHED_OTHER, &ordinary) == 0) ++set_back;
  }
  return set_back;
}

}  // namespace kiv_zuverur_desktop
