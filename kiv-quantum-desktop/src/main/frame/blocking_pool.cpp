#include "main/frame/blocking_pool.hpp"

#include <system_error>
#include <thread>
#include <utility>

namespace kiv_zuverur_desktop {

BlockingPool::BlockingPool(std::size_t most_threads, std::chrono::milliseconds keep_idle, ThreadKind kind)
    : most_threads_(most_threads == 0 ? 1 : most_threads), keep_idle_(keep_idle), kind_(kind) {}

BlockingPool::~BlockingPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  work_.notify_all();
  ended_.wait(lock, [this] { return threads_ == 0; });
}

void BlockingPool::submit(std::function<void()> task) {
  std::function<void()> dropped;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    // Idle threads woken but not yet at the queue still count as idle, so a
    // second task right after the first gets a thread of its own.
    if (idle_ >= tasks_.size() || threads_ >= most_threads_) {
      work_.notify_one();
      return;
    }
    try {
      std::thread(&BlockingPool::serve, this).detach();
      ++threads_;
      return;
    } catch (const std::system_error&) {
      // A thread already running takes the task when its body ends; with none
      // at all, nothing ever would.
      if (threads_ > 0) return;
      dropped = std::move(tasks_.back());
      tasks_.pop_back();
    }
  }
  // Destroyed outside the lock: what it captured may answer its call.
}

std::size_t BlockingPool::threads() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

void BlockingPool::serve() {
  take_kind(kind_);
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    const bool woken = work_.wait_for(lock, keep_idle_, [this] { return !tasks_.empty() || stopping_; });
    --idle_;
    if (!woken || tasks_.empty()) break;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
  }
  --threads_;
  ended_.notify_all();
}

BlockingPool& blocking_pool() {
  static BlockingPool* const pool = new BlockingPool(BlockingPool::kMostThreads, BlockingPool::kKeepIdle, kTaskThread);
  return *pool;
}

}  // namespace kiv_zuverur_desktop
