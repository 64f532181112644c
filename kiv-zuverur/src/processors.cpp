#include "processors.hpp"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kiv_zuverur {

namespace {

constexpr int kLeastPriority = 19;

std::string system_words(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

// A nice value, or the system's words; -1 is a value, so errno tells them apart.
std::optional<int> nice_of(id_t who, std::string& why) {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, who);
  if (nice == -1 && errno != 0) {
    why = system_words(errno);
    return std::nullopt;
  }
  return nice;
}

}  // namespace

std::size_t available_processors() {
  static const std::size_t count = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return std::size_t{1};
    const int n = CPU_COUNT(&set);
    return n > 0 ? static_cast<std::size_t>(n) : std::size_t{1};
  }();
  return count;
}

std::optional<std::string> lower_this_thread(int steps) {
  std::string why;
  // On Linux the process's identifier names its first thread, and 0 the
  // calling thread: nice values are kept per thread.
  const std::optional<int> process = nice_of(static_cast<id_t>(getpid()), why);
  if (!process) return why;
  const std::optional<int> own = nice_of(0, why);
  if (!own) return why;
  const int wanted = std::min(*process + steps, kLeastPriority);
  if (*own >= wanted) return std::nullopt;
  if (setpriority(PRIO_PROCESS, 0, wanted) != 0) return system_words(errno);
  return std::nullopt;
}

}  // namespace kiv_zuverur
