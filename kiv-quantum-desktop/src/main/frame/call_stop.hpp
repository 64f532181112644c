// The stop flag of one call, put in the application's cancelled flag (where
// `cancel` sets it) for as long as the call is held. The window makes it when
// the call arrives, so that a `cancel` made while the call's arguments are
// still being read, while its route prices its work or while its body waits
// for a thread reaches the body all the same: it starts already stopped.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "main/frame/state.hpp"

namespace kiv_zuverur_desktop {

class CallStop {
 public:
  // Put under a number of its own in `flag`; none puts it nowhere, and then
  // no `cancel` reaches it.
  explicit CallStop(std::shared_ptr<CancelFlag> flag);
  CallStop(const CallStop&) = delete;
  CallStop& operator=(const CallStop&) = delete;
  ~CallStop();

  const std::atomic<bool>& flag() const { return stop_; }

 private:
  std::shared_ptr<CancelFlag> cancelled_;
  std::uint64_t number_ = 0;
  std::atomic<bool> stop_{false};
};

}  // namespace kiv_zuverur_desktop
