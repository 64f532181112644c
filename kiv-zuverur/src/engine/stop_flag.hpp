// The flag that ends a long call early: another thread sets it, and the
// call reads it between two units of its work and fails "cancelled". What a
// call had made by then is dropped, never answered as if it were whole. A
// call given no flag never stops early.
#pragma once

#include <atomic>

#include "result.hpp"

namespace kiv_zuverur::engine::stop_flag {

// Whether `stop` is given and set.
inline bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

// The failure of a call its stop flag ended: "cancelled".
inline Error cancelled() { return Error{"cancelled"}; }

}  // namespace kiv_zuverur::engine::stop_flag
