// The pool of blocking threads on which background command bodies run, off
// the window's thread and the quick lane. It grows by a thread whenever a
// body arrives and no thread is free, so that every running body has a
// thread of its own; a thread left idle for a while ends. Its threads are of
// one kind (`helper_threads`): named, and set below the window's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "main/frame/helper_threads.hpp"

namespace kiv_zuverur_desktop {

class BlockingPool {
 public:
  static constexpr std::size_t kMostThreads = 512;
  static constexpr std::chrono::milliseconds kKeepIdle = std::chrono::seconds(10);

  // At most `most_threads` threads at once (bodies past that wait for the
  // first thread to come free); a thread idle for `keep_idle` ends. Each
  // thread takes `kind` as it starts.
  explicit BlockingPool(std::size_t most_threads = kMostThreads, std::chrono::milliseconds keep_idle = kKeepIdle,
                        ThreadKind kind = {});
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;
  // Lets every task handed over run to its end, then waits for the threads.
  ~BlockingPool();

  // Runs `task` on a thread of the pool. A task must not throw. When no thread
  // can be started and the pool has none to run it, the task is dropped unrun
  // (its captures are destroyed), which a task that must answer notices.
  void submit(std::function<void()> task);

  // Threads now alive, running or idle.
  std::size_t threads() const;

 private:
  void serve();

  const std::size_t most_threads_;
  const std::chrono::milliseconds keep_idle_;
  const ThreadKind kind_;
  mutable std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable ended_;
  std::deque<std::function<void()>> tasks_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// The application's pool, of task threads: made on first use, never freed,
// so that bodies still running when the window closes keep their threads to
// the end.
BlockingPool& blocking_pool();

}  // namespace kiv_zuverur_desktop
