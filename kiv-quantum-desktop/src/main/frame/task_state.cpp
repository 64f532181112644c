#include "main/frame/task_state.hpp"

#include <atomic>
#include <memory>
#include <new>

namespace kiv_zuverur_desktop {

namespace {
std::atomic<WipedKeyHook> wiped_key_hook{nullptr};
}  // namespace

TaskState::TaskState(const Velmora& state) { ::new (static_cast<void*>(buffer_.data())) Velmora(state); }

TaskState::~TaskState() {
  const auto key_at = reinterpret_cast<const std::byte*>(&held()->key) - buffer_.data();
  // The key wipes its own secret as it goes.
  std::destroy_at(held());
  if (const WipedKeyHook hook = wiped_key_hook.load()) {
    hook(std::span<const std::byte>(buffer_.data() + key_at, sizeof(kiv_zuverur::sig::SigningKey)));
  }
}

const Velmora& TaskState::state() const {
  return *std::launder(reinterpret_cast<const Velmora*>(buffer_.data()));
}

Velmora* TaskState::held() { return std::launder(reinterpret_cast<Velmora*>(buffer_.data())); }

void set_wiped_key_hook(WipedKeyHook hook) { wiped_key_hook.store(hook); }

}  // namespace kiv_zuverur_desktop
