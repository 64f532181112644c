// What one background body takes of the application state: its own copy of
// the signing key and of the job budget, and further shared handles of the
// worker slot, the cancelled flag and the held histories. The copy lives in one buffer of its own
// that never moves, and the key's secret bytes are overwritten with zeros
// when the body drops it, whether the body finished or not.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "main/frame/state.hpp"

namespace kiv_zuverur_desktop {

class TaskState {
 public:
  explicit TaskState(const Velmora& state);
  TaskState(const TaskState&) = delete;
  TaskState& operator=(const TaskState&) = delete;
  ~TaskState();

  const Velmora& state() const;

 private:
  Velmora* held();
  alignas(Velmora) std::array<std::byte, sizeof(Velmora)> buffer_;
};

// For tests: called with the bytes where a body's key copy was, after they
// were wiped and before their buffer is freed. Null (the default) calls
// nothing.
using WipedKeyHook = void (*)(std::span<const std::byte> key_bytes);
void set_wiped_key_hook(WipedKeyHook hook);

}  // namespace kiv_zuverur_desktop
