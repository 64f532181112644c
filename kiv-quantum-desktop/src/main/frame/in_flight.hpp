// What the window has in flight at once: the quick calls too dear to make on
// a lane (a body above what its command answers at once, arguments too long
// to read there), which run on the pool of blocking threads, and the answers
// made but not yet let go of by the web engine. A burst of dear calls, each
// with a thread, a heap arena and an answer of megabytes of its own, once had
// the window process hold gigabytes, and its threads, the window's among
// them, queued for seconds on the kernel's lock of the process's memory map.
// So only a few dear calls run at once, the rest wait in the order made (none
// is dropped); a call whose answer its route could price waits until that
// answer has room among those held, and holds its room while it runs; while
// the answers held are over their budget no further dear call starts and the
// lane of big calls waits too. How many run at once and how many bytes the
// answers may hold follow the machine: its processors and its memory.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace kiv_zuverur_desktop {

class InFlight {
 public:
  // How a dear call is run once it may start: on the pool, in the window.
  // A task it drops unrun frees its place all the same.
  using Start = std::function<void(std::function<void()> task)>;
  // Told, off the lock, each time nothing is held or running any more, with
  // the bytes of answers let go since it was last told: the end of a burst.
  using Settled = std::function<void(std::uint64_t let_go)>;

  // At most `most_calls` dear calls at once (at least one); none started
  // while the answers held are over `answer_budget` bytes.
  InFlight(std::size_t most_calls, std::size_t answer_budget, Start start, Settled settled = nullptr);
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;

  // Runs `task` through the start once a place is free and the answers held
  // leave room for `price` bytes more (or nothing is held, so that a call
  // dearer than the whole budget runs alone); until then it waits behind the
  // calls before it. The room is held from its start until the task goes.
  void submit(std::function<void()> task, std::size_t price = 0);

  // An answer of some bytes, or the room priced for one, counted as held
  // until this goes.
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
    Held(InFlight* owner, std::size_t bytes, bool answer) : owner_(owner), bytes_(bytes), answer_(answer) {}
    InFlight* owner_ = nullptr;
    std::size_t bytes_ = 0;
    bool answer_ = false;  // an answer made, not room priced for one
  };
  Held hold(std::size_t bytes);

  // Returns once the answers held are within their budget.
  void wait_for_room();
  // Returns once the answers held leave room for `price` bytes more (or
  // nothing is held), holding that room.
  Held room_for(std::size_t price);

  std::size_t running() const;
  std::size_t waiting() const;
  std::size_t held_bytes() const;

 private:
  struct Waiting {
    std::function<void()> task;
    std::size_t price;
  };
  bool has_room(std::size_t price) const { return held_ == 0 || held_ + price <= answer_budget_; }
  // Takes the tasks that may start now; the caller starts them unlocked (a
  // start may run its task at once, which ends by taking the lock again).
  std::deque<std::function<void()>> startable();
  void start_all(std::deque<std::function<void()>> tasks);
  // A dear call's task has gone, and the room it held with it.
  void finished(std::size_t room);
  void let_go(std::size_t bytes, bool answer);
  // Whether nothing is held, running or waiting; the bytes let go since the
  // last time, taken.
  std::uint64_t settled_now();
  void tell_settled(std::uint64_t let_go);

  const std::size_t most_calls_;
  const std::size_t answer_budget_;
  const Start start_;
  const Settled settled_;
  mutable std::mutex mutex_;
  std::condition_variable room_;
  std::deque<Waiting> waiting_;
  std::size_t running_ = 0;
  std::size_t held_ = 0;
  std::uint64_t let_go_ = 0;
};

// How many dear calls run at once on `processors`: a quarter of them, at
// least one, so that on three cores the window's thread and the web engine
// keep a core.
std::size_t dear_calls_at_once(std::size_t processors);

// The bytes the answers in flight may hold on a machine of `memory_bytes`
// and `processors`: a sixty-fourth of its memory and 32 MiB a processor,
// within 16 and 128 MiB. Once made, an answer is streamed to the page by the
// window's thread alone; more held at once only waits longer.
std::size_t answer_budget(std::uint64_t memory_bytes, std::size_t processors);

// The window's: `dear_calls_at_once` and `answer_budget` of the processors
// this process may use and the machine's memory, its heap given back once
// a burst has settled (`heap`); made on first use, never freed, like the
// pool its calls run on.
InFlight& in_flight();

}  // namespace kiv_zuverur_desktop
