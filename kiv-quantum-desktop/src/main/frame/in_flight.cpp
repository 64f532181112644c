/*
 * Admits queued calls by two counts under one mutex: calls running, and bytes held by answers or
 * by room priced for them. Each change that may free a place or room ends alike: the counts are
 * updated under the lock, then waiting threads are woken, startable calls are started and a
 * settled burst is told, all unlocked. Places and room are given back by destructors, so a dropped
 * task or token frees what it took.
 */
#include "main/frame/in_flight.hpp"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "main/frame/blocking_pool.hpp"
#include "main/frame/heap.hpp"
#include "processors.hpp"

namespace kiv_zuverur_desktop {

namespace {

// A dear call's place, given back as its task goes, run or dropped.
class Place {
 public:
  explicit Place(std::function<void()> give_back) : give_back_(std::move(give_back)) {}
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place() { give_back_(); }

 private:
  std::function<void()> give_back_;
};

}  // namespace

InFlight::InFlight(std::size_t most_calls, std::size_t answer_budget, Start start, Settled settled)
    : most_calls_(std::max<std::size_t>(most_calls, 1)),
      answer_budget_(answer_budget),
      start_(std::move(start)),
      settled_(std::move(settled)) {}

void InFlight::submit(std::function<void()> task, std::size_t price) {
  {
    std::lock_guard lock(mutex_);
    // Queued even when a place is free, so that no call overtakes those already waiting.
    waiting_.push_back(Waiting{std::move(task), price});
  }
  start_all(startable());
}

std::deque<std::function<void()>> InFlight::startable() {
  std::deque<std::function<void()>> now;
  std::lock_guard lock(mutex_);
  // Looks at the front alone. With 60 of 100 bytes held, a front call priced 50 waits, and one
  // priced 30 behind it waits too.
  while (!waiting_.empty() && running_ < most_calls_ && has_room(waiting_.front().price)) {
    // Counted here, under the lock, so that another thread cannot give away the same place before
    // the task starts.
    ++running_;
    const std::size_t price = waiting_.front().price;
    held_ += price;
    // Shared because std::function needs a copyable callable; the place is given back once, when
    // the last copy goes.
    auto place = std::make_shared<Place>([this, price] { finished(price); });
    now.push_back([place, task = std::move(waiting_.front().task)]() mutable {
      task();
      // What the task held goes before its place is given back.
      task = nullptr;
    });
    waiting_.pop_front();
  }
  return now;
}

void InFlight::start_all(std::deque<std::function<void()>> tasks) {
  for (auto& task : tasks) start_(std::move(task));
}

void InFlight::finished(std::size_t room) {
  std::uint64_t settled = 0;
  {
    std::lock_guard lock(mutex_);
    --running_;
    held_ -= room;
    settled = settled_now();
  }
  // Waiters on room look at the held bytes alone, so a call without a price frees nothing they
  // wait for.
  if (room != 0) room_.notify_all();
  start_all(startable());
  tell_settled(settled);
}

InFlight::Held InFlight::hold(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  // Never waits: the answer already exists, so it is counted even if that passes the budget.
  held_ += bytes;
  return Held(this, bytes, true);
}

void InFlight::let_go(std::size_t bytes, bool answer) {
  std::uint64_t settled = 0;
  {
    std::lock_guard lock(mutex_);
    held_ -= bytes;
    if (answer) let_go_ += bytes;
    settled = settled_now();
  }
  room_.notify_all();
  start_all(startable());
  tell_settled(settled);
}

std::uint64_t InFlight::settled_now() {
  if (held_ != 0 || running_ != 0 || !waiting_.empty()) return 0;
  // Taking the sum resets it, so bytes are told once. Answers of 10 and 20 let go while a call
  // still runs are told as 30 when it ends; zero tells nothing.
  return std::exchange(let_go_, 0);
}

void InFlight::tell_settled(std::uint64_t let_go) {
  if (let_go != 0 && settled_) settled_(let_go);
}

void InFlight::wait_for_room() {
  std::unique_lock lock(mutex_);
  // Reserves nothing: the room may be taken again as soon as this returns.
  room_.wait(lock, [this] { return held_ <= answer_budget_; });
}

InFlight::Held InFlight::room_for(std::size_t price) {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [this, price] { return has_room(price); });
  // Added under the lock the wait ended with, so two waiters cannot claim the same room.
  held_ += price;
  return Held(this, price, false);
}

std::size_t InFlight::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

std::size_t InFlight::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

std::size_t InFlight::held_bytes() const {
  std::lock_guard lock(mutex_);
  return held_;
}

// Leaves the source without an owner, so its destructor gives nothing back and the bytes count
// once.
InFlight::Held::Held(Held&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)),
      answer_(std::exchange(other.answer_, false)) {}

InFlight::Held& InFlight::Held::operator=(Held&& other) noexcept {
  if (this != &other) {
    if (owner_ != nullptr) owner_->let_go(bytes_, answer_);
    owner_ = std::exchange(other.owner_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
    answer_ = std::exchange(other.answer_, false);
  }
  return *this;
}

InFlight::Held::~Held() {
  if (owner_ != nullptr) owner_->let_go(bytes_, answer_);
}

std::size_t dear_calls_at_once(std::size_t processors) { return std::max<std::size_t>(processors / 4, 1); }

std::size_t answer_budget(std::uint64_t memory_bytes, std::size_t processors) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  // With 24576 MiB and 3 processors, the smaller of 384 and 96 gives 96 MiB; with 15 processors,
  // 384 is cut to 128.
  const std::uint64_t by_processors = std::uint64_t{32} * kMiB * std::max<std::size_t>(processors, 1);
  return static_cast<std::size_t>(std::clamp(std::min(memory_bytes / 64, by_processors), 16 * kMiB, 128 * kMiB));
}

InFlight& in_flight() {
  static InFlight* const window = [] {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGE_SIZE);
    // If either figure cannot be read, memory counts as 0 and the budget falls to its 16 MiB
    // floor.
    const std::uint64_t memory = pages > 0 && page > 0 ? std::uint64_t(pages) * std::uint64_t(page) : 0;
    const std::size_t processors = kiv_zuverur::available_processors();
    return new InFlight(
        dear_calls_at_once(processors), answer_budget(memory, processors),
        [](std::function<void()> task) { blocking_pool().submit(std::move(task)); }, give_back_after);
  }();
  return *window;
}

}  // namespace kiv_zuverur_desktop
