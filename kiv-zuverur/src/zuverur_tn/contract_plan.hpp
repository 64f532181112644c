// Carrying out a contraction plan on a network: one contraction per slice
// (each combination of values of the sliced legs), spread over scoped threads
// within a memory budget, and the slices summed in slice order, so that the
// result is the same bits for any number of threads.
#pragma once

#include <atomic>
#include <cstdint>

#include "zuverur_tn/network.hpp"
#include "zuverur_tn/plan.hpp"
#include "zuverur_tn/tensor.hpp"

namespace kiv_zuverur::zuverur_tn {

// What all slice threads together may hold: 2^33 bytes, at 6 × 16 bytes per
// entry of the plan's largest tensor for each thread.
inline constexpr double kSliceMemoryBytes = 8589934592.0;
inline constexpr double kSliceBytesPerEntry = 96.0;

// The number of threads the slices spread over, before it is raised to 1:
// min(slices, parallelism, the memory bound for `largest`).
std::uint64_t slice_threads(std::uint64_t slices, double largest, std::size_t parallelism);

// The network contracted along the plan; its legs are the network's open
// legs. `PlanMismatch` when the path does not contract the network's tensors
// into one, each used once.
// With a stop flag, the flag is read before every pairwise contraction, and
// a contraction it ends is `Cancelled`.
TnResult<Tensor> contract_plan(const Network& network, const Plan& plan, const std::atomic<bool>* stop = nullptr);

}  // namespace kiv_zuverur::zuverur_tn
