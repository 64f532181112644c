/*
 * Re-runs chosen chains on the reference kernel and reports an index whose outcome does not match,
 * sharing the work between the caller and a few helper threads. `differs` reserves helpers from a
 * process-wide counter, cuts the indices into chunks, runs the first chunk itself and the others
 * on threads, then joins them, gives the reservation back and merges the results. Concurrent
 * audits share the counter and the warning flag, so both are atomic.
 */
#include "zuverur_landscape/run_audit.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

#include "processors.hpp"
#include "zuverur_landscape/sample.hpp"

namespace kiv_zuverur::zuverur_landscape::run {

namespace {

// Extra audit threads in use by every audit of the process together.
std::atomic<std::size_t> audit_threads_taken{0};
// Whether the priority warning has been written.
std::atomic<bool> said{false};

constexpr int kNiceSteps = 10;

// The first index of one chunk whose re-run differs.
std::optional<std::size_t> check_chunk(const settle::Workload& workload, std::span<const Chain> chains,
                                       std::span<const double> schedule, std::span<const settle::Outcome> outcomes,
                                       std::span<const std::size_t> chunk) {
  // Stops at the first mismatch in the chunk's order, which is the chunk's smallest index when the
  // indices ascend, as those from `audit_call` do.
  for (const std::size_t j : chunk) {
    if (sample::anneal_with(workload, chains[j].start, schedule, chains[j].seed) != outcomes[j]) return j;
  }
  return std::nullopt;
}

// Takes up to `wanted` threads from the process's audit allowance.
std::size_t take_threads(std::size_t processors, std::size_t count) {
  std::size_t in_use = audit_threads_taken.load();
  for (;;) {
    const std::size_t extra = audit_threads(processors, in_use, count);
    // A failed exchange reloads `in_use`, so the grant is worked out again and two audits cannot
    // take the same free threads.
    if (audit_threads_taken.compare_exchange_weak(in_use, in_use + extra)) return extra;
  }
}

}  // namespace

AuditHost AuditHost::machine() {
  return {[] { return available_processors(); }, [] { return lower_this_thread(kNiceSteps); },
          [](std::string_view line) {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
            std::fflush(stderr);
          }};
}

std::size_t audit_threads(std::size_t processors, std::size_t in_use, std::size_t count) {
  const std::size_t cap = processors < 16 ? processors / 4 : 4;
  // This guard and the one on `count` keep the unsigned subtractions from wrapping. With 12
  // processors the cap is 3, so 2 in use leave 1.
  const std::size_t free = cap > in_use ? cap - in_use : 0;
  return count == 0 ? 0 : std::min(free, count - 1);
}

std::vector<std::size_t> audit_chunks(std::size_t count, std::size_t extra) {
  std::vector<std::size_t> sizes;
  // Rounding up can give fewer chunks than `extra + 1`: 5 indices with 3 extra threads make size 2
  // and chunks of 2, 2 and 1.
  const std::size_t size = (count + extra) / (extra + 1);
  for (std::size_t done = 0; done < count; done += size) sizes.push_back(std::min(size, count - done));
  return sizes;
}

std::optional<std::size_t> differs(const settle::Workload& workload, std::span<const Chain> chains,
                                   std::span<const double> schedule, std::span<const settle::Outcome> outcomes,
                                   std::span<const std::size_t> indices, const AuditHost& host) {
  if (indices.empty()) return std::nullopt;
  const std::size_t extra = take_threads(host.processors(), indices.size());
  std::vector<std::span<const std::size_t>> chunks;
  std::size_t at = 0;
  for (const std::size_t size : audit_chunks(indices.size(), extra)) {
    chunks.push_back(indices.subspan(at, size));
    at += size;
  }
  // Sized before a thread starts and indexed by chunk, so each thread writes its own slot without
  // a lock; the slots are read after the joins.
  std::vector<std::optional<std::size_t>> found(chunks.size());
  std::vector<std::exception_ptr> failed(chunks.size());
  auto run_chunk = [&](std::size_t c) {
    found[c] = check_chunk(workload, chains, schedule, outcomes, chunks[c]);
  };
  std::vector<std::thread> threads;
  std::vector<std::size_t> left_over;  // chunks whose thread could not be started
  for (std::size_t c = 1; c < chunks.size(); ++c) {
    try {
      threads.emplace_back([&, c] {
        pthread_setname_np(pthread_self(), "kiv-audit");
        // The flag is exchanged only when there is an error, so a successful thread does not use
        // up the one warning.
        if (const std::optional<std::string> error = host.lower_priority(); error && !said.exchange(true)) {
          host.warn("kiv-quantum landscape: an audit thread's priority could not be lowered (" + *error +
                    "), so the audit's threads run at the job's priority");
        }
        try {
          run_chunk(c);
        } catch (...) {
          // An exception leaving a thread's function would terminate the process, so it is kept
          // for the caller to rethrow.
          failed[c] = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      left_over.push_back(c);
    }
  }
  try {
    run_chunk(0);
  } catch (...) {
    failed[0] = std::current_exception();
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::size_t c : left_over) run_chunk(c);
  // Given back before the rethrow below, or a captured exception would keep these threads from
  // later audits.
  audit_threads_taken.fetch_sub(extra);
  for (const std::exception_ptr& failure : failed) {
    if (failure) std::rethrow_exception(failure);
  }
  std::optional<std::size_t> smallest;
  for (const std::optional<std::size_t>& j : found) {
    if (j && (!smallest || *j < *smallest)) smallest = j;
  }
  return smallest;
}

}  // namespace kiv_zuverur::zuverur_landscape::run
