// What one rewriting call may spend: the memory it may hold, priced from
// its input before it starts and metered while it runs, and the flag that
// ends it between two units of its work.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rewrite/step.hpp"
#include "qasm/program.hpp"
#include "result.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::rewrite {

struct Limits {
  // The bytes the call may hold; a call made outside a job is not bounded.
  std::uint64_t memory_bytes = std::numeric_limits<std::uint64_t>::max();
  // When given, set from another thread to end the call early.
  const std::atomic<bool>* stop = nullptr;

  bool stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }
};

// The proof cache of a call bounded by Limits forgets its answers once they
// hold this many bytes; a forgotten window is proved again when met again.
inline constexpr std::uint64_t kMostCheckerBytes = std::uint64_t{64} << 20;

namespace budget_detail {

// What the allocator takes beside the bytes asked for one block.
inline constexpr std::uint64_t kBlockOverhead = 16;

template <class T>
std::uint64_t vector_heap(const std::vector<T>& v) {
  return v.capacity() == 0 ? 0 : v.capacity() * sizeof(T) + kBlockOverhead;
}

inline std::uint64_t op_heap(const qasm::Op& op) { return vector_heap(op.qubits) + vector_heap(op.params); }

}  // namespace budget_detail

// The failure of a call its stop flag ended: "cancelled".
inline Error cancelled() { return Error{"cancelled"}; }

// The refusal of a call that would hold more than it may: "{name}: {what}
// holds about {need}, more than this job was admitted with ({budget})", both
// in MiB.
inline Error over_memory(std::string_view name, std::string_view what, std::uint64_t need, std::uint64_t budget) {
  return Error{std::string(name) + ": " + std::string(what) + " holds about " + text::mib(need) +
               ", more than this job was admitted with (" + text::mib(budget) + ")"};
}

// a + b, the largest 64-bit number when that passes it.
inline std::uint64_t add_bytes(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// a · b, the largest 64-bit number when that passes it.
inline std::uint64_t times_bytes(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
}

// The bytes a gate list holds, each gate's qubit and parameter lists
// included.
inline std::uint64_t ops_bytes(std::span<const qasm::Op> ops) {
  std::uint64_t bytes = ops.size() * sizeof(qasm::Op) + budget_detail::kBlockOverhead;
  for (const qasm::Op& op : ops) bytes += budget_detail::op_heap(op);
  return bytes;
}

// The bytes one step holds: its positions, the gates it puts in and its
// explanation.
inline std::uint64_t step_bytes(const Step& step) {
  using budget_detail::vector_heap;
  std::uint64_t bytes = sizeof(Step) + vector_heap(step.positions) + vector_heap(step.replacement);
  for (const auto& put : step.replacement) bytes += budget_detail::op_heap(put.second);
  if (step.why.capacity() > 15) bytes += step.why.capacity() + 1 + budget_detail::kBlockOverhead;
  return bytes;
}

}  // namespace kiv_zuverur::engine::rewrite
