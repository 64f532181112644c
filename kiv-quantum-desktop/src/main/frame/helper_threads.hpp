// The window process's own threads beside the window's. On a machine of
// three cores a burst of drawings once kept the window's thread waiting for
// a core for most of a second at a time, behind the process's own threads,
// which ran at its priority. So each kind of helper thread is named (as the
// kernel's task list, `top` and a profile show it) and runs some nice steps
// below the window's thread: the lane of small calls close to it, so that a
// `signer` or a `cancel` is made at once; the lane of big calls, the dear
// calls, the background bodies (and the job processes they start, which
// inherit it) and the thread that frees answers well below, so that they
// take what the window's thread leaves.
#pragma once

namespace kiv_zuverur_desktop {

struct ThreadKind {
  // As the kernel shows it, at most 15 bytes; none leaves a thread as it
  // was started.
  const char* name = nullptr;
  // Nice steps below the process's own priority, the window thread's.
  int below_window = 0;
};

inline constexpr ThreadKind kSmallCallThread{"velmora-small", 2};
inline constexpr ThreadKind kBigCallThread{"velmora-big", 10};
inline constexpr ThreadKind kTaskThread{"velmora-task", 10};
inline constexpr ThreadKind kFreeingThread{"velmora-free", 10};

// Names the calling thread and lowers it as its kind says. A lowering the
// system refuses is said once on standard error, and the thread runs on at
// the priority it has.
void take_kind(const ThreadKind& kind);

// Sets every thread of this process that runs real-time back to the
// ordinary policy, its nice value kept. The web engine starts the threads
// that take in its processes' messages real-time where the system lets it
// (as root, or through a desktop's real-time broker): on a machine of three
// cores the one taking in the page's messages through a burst of answers
// kept the window's thread off its processor for up to a second at a time,
// since no ordinary thread runs on a processor while a real-time one wants
// it. Called as each page commits, once its web process is connected.
// Answers how many threads were set back.
int no_real_time_threads();

}  // namespace kiv_zuverur_desktop
