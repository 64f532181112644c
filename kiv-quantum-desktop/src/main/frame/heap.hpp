// The window process's heap through bursts of big answers. Measured on three
// cores: each block of a megabyte or more that the heap mapped and unmapped
// on its own, and each time an arena grew or shrank, took the kernel's lock
// of the process's memory map, which the web engine takes twice for every
// 8 KiB of an answer it streams to the page; the window's thread, faulting a
// page in or mapping one of its own behind them, was held up to a second
// at a time. So, once the window opens, blocks up to 32 MiB come from the
// arenas, an arena keeps what is freed in it instead of handing each free
// page back at once, and there are no more arenas than processors (each
// thread would otherwise keep one of its own, and what is freed in one is
// of no use to another); what the heap holds free is handed back once a
// burst has settled, on a thread of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kiv_zuverur_desktop {

// Sets the heap so for a process that may use `processors`; called once,
// before the window's helper threads start.
void settle_heap_for_bursts(std::size_t processors);

// Answers let go since the heap was last given back, or bytes the heap
// holds free, past which a settled burst gives it back.
inline constexpr std::uint64_t kGiveBackAfter = std::uint64_t{16} << 20;

// Hands what the heap holds free back to the system, on the freeing thread,
// when at least `kGiveBackAfter` bytes of answers were let go since the last
// time, or the heap holds at least that much free: a dear call's own working
// memory (the reading of a 20 MB program to lint, some 180 MB) is freed
// into the arenas whatever its answer's size.
void give_back_after(std::uint64_t let_go);

// Runs `freeing` on the freeing thread, the one thread that frees big
// answers and gives the heap back, never the window's; dropped unrun (no
// thread could start), what it holds is freed where it is dropped.
void free_elsewhere(std::function<void()> freeing);

}  // namespace kiv_zuverur_desktop
