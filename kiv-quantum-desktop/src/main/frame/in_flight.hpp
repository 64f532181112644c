// What the window has in flight at once: the quick calls too dear to make on
// a lane (a body above what its command answers at once, arguments too long
// to read there), which run on the pool of blocking threads, and the answers
// made but not yet let go of by the web engine. A burst of dear calls, each
// with a thread, a heap arena and an answer of megabytes of its own, once had
// the window process hold gigabytes, and its threads, the window's among
// them, queued for seconds on the kernel's lock of the process's memory map.
// So only a few dear calls run at once, the rest wait in the order made (none
// is dropped), and while the answers held are over their budget no further
// dear call starts and the lane of big calls waits too.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace kiv_zuverur_desktop {

class InFlight {
 public:
  // How a dear call is run once it may start: on the pool, in the window.
  // A task it drops unrun frees its place all the same.
  using Start = std::function<void(std::function<void()> task)>;

  // At most `most_calls` dear calls at once (at least one); none started
  // while the answers held are over `answer_budget` bytes.
  InFlight(std::size_t most_calls, std::size_t answer_budget, Start start);
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;

  // Runs `task` through the start once a place is free and the answers held
  // are within their budget; until then it waits behind the calls before it.
  void submit(std::function<void()> task);

  // An answer of some bytes, counted as held until this goes.
  class Held {
   public:
    Held() = default;
    Held(Held&& other) noexcept;
    Held& operator=(Held&& other) noexcept;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held();

   private:
    friend class InFlight;
    Held(InFlight* owner, std::size_t bytes) : owner_(owner), bytes_(bytes) {}
    InFlight* owner_ = nullptr;
    std::size_t bytes_ = 0;
  };
  Held hold(std::size_t bytes);

  // Returns once the answers held are within their budget.
  void wait_for_room();

  std::size_t running() const;
  std::size_t waiting() const;
  std::size_t held_bytes() const;

 private:
  // Takes the tasks that may start now; the caller starts them unlocked (a
  // start may run its task at once, which ends by taking the lock again).
  std::deque<std::function<void()>> startable();
  void start_all(std::deque<std::function<void()>> tasks);
  void finished();
  void let_go(std::size_t bytes);

  const std::size_t most_calls_;
  const std::size_t answer_budget_;
  const Start start_;
  mutable std::mutex mutex_;
  std::condition_variable room_;
  std::deque<std::function<void()>> waiting_;
  std::size_t running_ = 0;
  std::size_t held_ = 0;
};

// The window's: a quarter of the processor's threads (at least two) at once,
// and 128 MiB of answers held; made on first use, never freed, like the pool
// its calls run on.
InFlight& in_flight();

}  // namespace kiv_zuverur_desktop
