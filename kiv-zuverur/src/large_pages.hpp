// Large pages for long arrays written once from end to end.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace kiv_zuverur {

// Asks for the whole 2 MiB pages within `bytes` from `at` to be backed by
// large pages when they are first written. Where a page fault costs far more
// than the bytes it maps (as on virtual machines), an array of hundreds of
// MiB written in 4 KiB pages spends more on its faults than on its bytes,
// and only dozens of faults in large ones. Only a request: nothing changes
// when it is not granted. Call it before the array is first written.
inline void advise_large_pages(const void* at, std::size_t bytes) {
  constexpr std::uintptr_t kLarge = std::uintptr_t{1} << 21;
  const auto begin = reinterpret_cast<std::uintptr_t>(at);
  const std::uintptr_t from = (begin + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t to = (begin + bytes) & ~(kLarge - 1);
  if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace kiv_zuverur
