/*
 * Keeps a call's stop flag in a shared map, under its mutex, from construction to destruction.
 */
#include "main/frame/call_stop.hpp"

#include <mutex>
#include <utility>

namespace kiv_zuverur_desktop {

CallStop::CallStop(std::shared_ptr<CancelFlag> flag) : cancelled_(std::move(flag)) {
  if (!cancelled_) return;
  std::lock_guard lock(cancelled_->mutex);
  number_ = cancelled_->next_job++;
  cancelled_->bodies[number_] = &stop_;
}

CallStop::~CallStop() {
  if (!cancelled_) return;
  std::lock_guard lock(cancelled_->mutex);
  // The map holds a raw pointer to `stop_`, which dies next.
  cancelled_->bodies.erase(number_);
}

}  // namespace kiv_zuverur_desktop
