// Calls of the interface's commands made by the tests, and how each came to
// be answered.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "main/frame/dispatch.hpp"

namespace kiv_zuverur_desktop::desktop_testing {

// What one call came to: rejected with the shell's message, or answered.
struct CallOutcome {
  std::optional<std::string> answer;
  std::optional<std::string> rejected;
};

// Calls through the shell's front with background tasks run in place.
inline CallOutcome call_through_shell(std::span<const Command> table, const Velmora& state, std::string_view name,
                                      std::string_view arguments) {
  CallOutcome outcome;
  int replies = 0;
  Reply reply{[&](std::string answer) { outcome.answer = std::move(answer), ++replies; },
              [&](std::string message) { outcome.rejected = std::move(message), ++replies; }};
  call_command(table, state, name, std::string(arguments), reply, [](std::function<void()> task) { task(); });
  EXPECT_EQ(replies, 1) << name << " " << arguments;
  return outcome;
}

// A call answered from another thread, waited for by the test. Every answer
// is counted, so that a call answered twice shows.
class AwaitedCall {
 public:
  AwaitedCall() : shared_(std::make_shared<Shared>()) {}

  Reply reply() const {
    return Reply{[s = shared_](std::string text) { s->give(&CallOutcome::answer, std::move(text)); },
                 [s = shared_](std::string text) { s->give(&CallOutcome::rejected, std::move(text)); }};
  }

  bool answered() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->answers > 0;
  }

  // The outcome, once there is one (a minute at most).
  CallOutcome wait() const {
    std::unique_lock lock(shared_->mutex);
    const bool came = shared_->came.wait_for(lock, std::chrono::minutes(1), [&] { return shared_->answers > 0; });
    EXPECT_TRUE(came) << "the call was never answered";
    EXPECT_LE(shared_->answers, 1) << "the call was answered more than once";
    return shared_->outcome;
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable came;
    CallOutcome outcome;
    int answers = 0;

    void give(std::optional<std::string> CallOutcome::*member, std::string text) {
      std::lock_guard lock(mutex);
      outcome.*member = std::move(text);
      ++answers;
      came.notify_all();
    }
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace kiv_zuverur_desktop::desktop_testing
