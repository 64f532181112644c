// The application state and the memory budget of one job.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "main/frame/held_histories.hpp"
#include "result.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur_desktop {

// The job processes now running, each under the job that started it, so that
// `cancel` reaches every one of them and each job waits only for its own.
struct WorkerSlot {
  std::mutex mutex;
  std::map<std::uint64_t, pid_t> processes;
};

// Which running jobs a `cancel` has reached: one entry per job, made false
// when the job starts, set by every `cancel`, and taken out by the job once
// its process's output has ended.
// A job only ever touches its own entry, so one job's start never clears a
// cancel meant for another, and a cancel with no job running reaches none.
// The background bodies running in the application's own process take the
// same flag: each puts its stop flag under a number of its own while it
// runs (a call made through the window's lanes from when it arrived), and
// every `cancel` sets them all.
struct CancelFlag {
  std::mutex mutex;
  std::uint64_t next_job = 0;
  std::map<std::uint64_t, bool> jobs;
  std::map<std::uint64_t, std::atomic<bool>*> bodies;
};

// The application state: built once at start-up and owned by the shell for
// the life of the process. `key` and `job_bytes` never change after start-up;
// the slot and the flag are shared with the jobs that are running. The key is
// never handed to a job process, and is wiped when dropped. The held
// histories are shared with every body, as the slot and the flag are.
struct Velmora {
  std::shared_ptr<WorkerSlot> worker;
  std::shared_ptr<CancelFlag> cancelled;
  kiv_zuverur::sig::SigningKey key;
  std::uint64_t job_bytes = 0;
  std::shared_ptr<HeldHistories> histories = std::make_shared<HeldHistories>();

  // An empty slot, a cleared flag, the key, the budget and no history held.
  static Velmora make(const kiv_zuverur::sig::SigningKey& key, std::uint64_t job_bytes);
};

// The memory budget of one job when `KIV_ZUVERUR_MEMORY_GB` is unset: 16 GiB.
inline constexpr std::uint64_t kDefaultBudgetBytes = 16ull << 30;

// The memory budget of one job in bytes from the text of
// `KIV_ZUVERUR_MEMORY_GB` (null when unset; an empty text counts as unset): a
// decimal number of GiB above 0, ASCII digits with at most one leading "+"
// and at most one "." between digits ("8", "0.5", "+2.25"), its bytes rounded
// down. Anything else is refused with a message naming the variable and what
// it takes, never replaced by another budget: a person who lowered the budget
// must not run with a larger one. A count of GiB whose bytes pass 64 bits
// gives the largest 64-bit number, a budget no job reaches.
kiv_zuverur::Result<std::uint64_t> budget_from(const char* gib);

// `budget_from` of the environment's `KIV_ZUVERUR_MEMORY_GB`.
kiv_zuverur::Result<std::uint64_t> memory_budget();

}  // namespace kiv_zuverur_desktop
