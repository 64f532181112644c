// The audit of a member's chains: chosen chains are run again on the
// reference sampling kernel, on a few threads of lowered priority, and the
// first whose outcome differs from what the member returned is reported.
//
// The threads are named "kiv-audit"; all audits of the process together
// take at most min(4, P / 4) extra threads (P the available processors);
// each lowers its priority to 10 nice steps below the process's own (at most
// 19; a thread already that low stays as it is), and a failure
// to do so is written once a process on standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuverur_landscape/kernels/settle.hpp"

namespace kiv_zuverur::zuverur_landscape::run {

// One chain a member ran: its start state and its seed.
struct Chain {
  settle::State start;
  std::uint64_t seed = 0;
};

// What an audit asks of the machine, so that tests can set it: the
// processors this process may use, and the lowering of the calling thread's
// priority (nothing on success, else the system's error).
struct AuditHost {
  std::function<std::size_t()> processors;
  std::function<std::optional<std::string>()> lower_priority;
  std::function<void(std::string_view)> warn;  // one line of standard error

  // The machine's own: `available_processors`, getpriority/setpriority, stderr.
  static AuditHost machine();
};

// The extra threads an audit of `count` indices may take when `in_use` are
// already taken: min(cap - in_use, count - 1), the cap P / 4 below 16
// processors and 4 from there.
std::size_t audit_threads(std::size_t processors, std::size_t in_use, std::size_t count);

// The sizes of the consecutive chunks `count` indices are cut into for
// `extra` threads besides the caller: ceil(count / (extra + 1)) each, the
// last maybe shorter.
std::vector<std::size_t> audit_chunks(std::size_t count, std::size_t extra);

// The smallest index among `indices` whose chain, run again on the
// workload along the schedule, gives another outcome than `outcomes[index]`.
std::optional<std::size_t> differs(const settle::Workload& workload, std::span<const Chain> chains,
                                   std::span<const double> schedule, std::span<const settle::Outcome> outcomes,
                                   std::span<const std::size_t> indices, const AuditHost& host = AuditHost::machine());

}  // namespace kiv_zuverur::zuverur_landscape::run
