#include "main/frame/heap.hpp"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <climits>

#include "main/frame/blocking_pool.hpp"
#include "main/frame/helper_threads.hpp"

namespace kiv_zuverur_desktop {

namespace {

// The largest block the heap may take from its arenas (the most glibc
// allows for it); larger ones are mapped on their own.
constexpr int kLargestArenaBlock = 32 << 20;

BlockingPool& freeing_thread() {
  static BlockingPool* const pool = new BlockingPool(1, std::chrono::minutes(1), kFreeingThread);
  return *pool;
}

}  // namespace

void settle_heap_for_bursts(std::size_t processors) {
  mallopt(M_MMAP_THRESHOLD, kLargestArenaBlock);
  // Free memory at an arena's top stays until it is given back.
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  mallopt(M_ARENA_MAX, static_cast<int>(std::clamp<std::size_t>(processors, 2, 64)));
}

void give_back_after(std::uint64_t let_go) {
  free_elsewhere([let_go] {
    if (let_go >= kGiveBackAfter || mallinfo2().fordblks >= kGiveBackAfter) malloc_trim(0);
  });
}

void free_elsewhere(std::function<void()> freeing) { freeing_thread().submit(std::move(freeing)); }

}  // namespace kiv_zuverur_desktop
