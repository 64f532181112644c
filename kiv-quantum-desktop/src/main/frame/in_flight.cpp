#include "main/frame/in_flight.hpp"

#include <algorithm>
#include <memory>
#include <thread>
#include <utility>

#include "main/frame/blocking_pool.hpp"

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

InFlight::InFlight(std::size_t most_calls, std::size_t answer_budget, Start start)
    : most_calls_(std::max<std::size_t>(most_calls, 1)), answer_budget_(answer_budget), start_(std::move(start)) {}

void InFlight::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(task));
  }
  start_all(startable());
}

std::deque<std::function<void()>> InFlight::startable() {
  std::deque<std::function<void()>> now;
  std::lock_guard lock(mutex_);
  while (!waiting_.empty() && running_ < most_calls_ && held_ <= answer_budget_) {
    ++running_;
    auto place = std::make_shared<Place>([this] { finished(); });
    now.push_back([place, task = std::move(waiting_.front())]() mutable {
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

void InFlight::finished() {
  {
    std::lock_guard lock(mutex_);
    --running_;
  }
  start_all(startable());
}

InFlight::Held InFlight::hold(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  held_ += bytes;
  return Held(this, bytes);
}

void InFlight::let_go(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    held_ -= bytes;
  }
  room_.notify_all();
  start_all(startable());
}

void InFlight::wait_for_room() {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [this] { return held_ <= answer_budget_; });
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

InFlight::Held::Held(Held&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

InFlight::Held& InFlight::Held::operator=(Held&& other) noexcept {
  if (this != &other) {
    if (owner_ != nullptr) owner_->let_go(bytes_);
    owner_ = std::exchange(other.owner_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

InFlight::Held::~Held() {
  if (owner_ != nullptr) owner_->let_go(bytes_);
}

InFlight& in_flight() {
  constexpr std::size_t kAnswerBudget = std::size_t{128} << 20;
  static InFlight* const window = new InFlight(std::max(2u, std::thread::hardware_concurrency() / 4), kAnswerBudget,
                                               [](std::function<void()> task) { blocking_pool().submit(std::move(task)); });
  return *window;
}

}  // namespace kiv_zuverur_desktop
