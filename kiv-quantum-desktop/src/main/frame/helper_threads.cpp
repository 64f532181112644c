#include "main/frame/helper_threads.hpp"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>

#include "processors.hpp"

namespace kiv_zuverur_desktop {

void take_kind(const ThreadKind& kind) {
  if (kind.name == nullptr) return;
  pthread_setname_np(pthread_self(), kind.name);
  if (const std::optional<std::string> why = kiv_zuverur::lower_this_thread(kind.below_window)) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) {
      std::fprintf(stderr, "kiv-quantum-desktop: the window's helper threads run at its own priority: %s\n",
                   why->c_str());
    }
  }
}

}  // namespace kiv_zuverur_desktop
