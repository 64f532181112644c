/*
 * Carries out a plan slice by slice. contract_plan counts the slices, asks slice_threads how
 * widely to spread them and gives each run a contiguous range of slice numbers. For each number
 * contract_slice works on its own copies of the tensors and leaves a tensor or an error in that
 * slice's slot. The slots are read only after run_scoped, in slice order, so the first error by
 * slice number is the one returned, whichever thread finished first.
 */
#include "zuverur_tn/contract_plan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "zuverur_tn/threads.hpp"

namespace kiv_zuverur::zuverur_tn {

namespace {

// The contraction of slice s: its digits fix the sliced legs (the last sliced
// leg is the least significant digit), then the path runs on the copies.
bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

TnResult<Tensor> contract_slice(const Network& network, const Plan& plan, std::uint64_t s,
                                const std::atomic<bool>* stop) {
  std::vector<std::uint64_t> digits(plan.sliced.size());
  // With sliced dimensions 2 and 3, s = 4 gives 4 % 3 = 1 for the last leg, then s = 1 gives 1 for
  // the first: digits (1, 1).
  for (std::size_t i = plan.sliced.size(); i-- > 0;) {
    const std::uint64_t d = network.dims[plan.sliced[i]];
    digits[i] = s % d;
    s /= d;
  }
  std::vector<std::optional<Tensor>> list;
  list.reserve(network.tensors.size() + plan.path.size());
  for (const Tensor& t : network.tensors) {
    Tensor copy = t;
    for (std::size_t i = 0; i < plan.sliced.size(); ++i) fix_leg(copy, plan.sliced[i], digits[i], network.dims);
    list.emplace_back(std::move(copy));
  }
  // Each step turns two tensors into one, so N tensors need N − 1 steps. An empty network with an
  // empty path passes here and fails below, where no tensor is left.
  if (std::max<std::size_t>(network.tensors.size(), 1) != plan.path.size() + 1) return TnError::plan_mismatch();

  for (const Step& step : plan.path) {
    if (stopped(stop)) return TnError::cancelled();
    if (step.first >= list.size() || step.second >= list.size()) return TnError::plan_mismatch();
    std::optional<Tensor> a = std::move(list[step.first]);
    // Moving from an optional leaves it engaged, so the reset is what marks the tensor as used. A
    // step such as {1, 1}, or a later reuse, then finds an empty slot and mismatches.
    list[step.first].reset();
    std::optional<Tensor> b = std::move(list[step.second]);
    list[step.second].reset();
    if (!a || !b) return TnError::plan_mismatch();
    list.emplace_back(contract(*a, *b, network.dims, network.open));
  }
  const auto last = std::find_if(list.rbegin(), list.rend(), [](const auto& t) { return t.has_value(); });
  if (last == list.rend()) return TnError::plan_mismatch();
  // Puts the legs in the order of the open legs, so that entry e means the same in every slice and
  // the slices can be added entry by entry.
  return Tensor{network.open, permute(**last, network.open, network.dims)};
}

}  // namespace

std::uint64_t slice_threads(std::uint64_t slices, double largest, std::size_t parallelism) {
  // For largest = 2^20 this is 2^33 / (2^20 · 96) = 85.3, so 85 threads. A largest of 0 gives
  // infinity, which saturates below.
  double bound = std::floor(kSliceMemoryBytes / (largest * 6.0 * 16.0));
  if (std::isnan(bound) || bound < 1.0) bound = 1.0;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  // 2^64 and beyond saturate; the conversion of anything below is exact.
  const std::uint64_t memory = bound >= 18446744073709551616.0 ? kMax : static_cast<std::uint64_t>(bound);
  return std::min({slices, static_cast<std::uint64_t>(parallelism), memory});
}

TnResult<Tensor> contract_plan(const Network& network, const Plan& plan, const std::atomic<bool>* stop) {
  std::uint64_t count = 1;
  for (const Leg leg : plan.sliced) {
    if (leg >= network.dims.size()) internal_fault("a sliced leg outside the dimension table");
    if (network.dims[leg] == 0) internal_fault("a sliced leg of dimension 0");
    if (__builtin_mul_overflow(count, network.dims[leg], &count)) internal_fault("too many slices to count");
  }
  const std::uint64_t spread = slice_threads(count, plan.largest, available_parallelism());
  const std::uint64_t threads = std::max<std::uint64_t>(spread, 1);
  // Both divisions round up: 5 slices on 4 threads make chunks of 2 and only 3 runs, over slices
  // 0–1, 2–3 and 4.
  const std::uint64_t chunk = count / threads + (count % threads != 0 ? 1 : 0);
  const std::uint64_t runs = chunk == 0 ? 0 : count / chunk + (count % chunk != 0 ? 1 : 0);

  std::vector<std::optional<TnResult<Tensor>>> slots(count);
  run_scoped(runs, spread >= 2, [&](std::size_t run) {
    const std::uint64_t end = std::min(count, (run + 1) * chunk);
    for (std::uint64_t s = run * chunk; s < end; ++s) slots[s].emplace(contract_slice(network, plan, s, stop));
  });

  std::optional<Tensor> sum;
  for (auto& slot : slots) {
    if (!slot) internal_fault("every slice ran");
    if (!slot->ok()) return slot->error();
    if (!sum) {
      sum = std::move(*slot).value();
      continue;
    }
    const Tensor& part = slot->value();
    for (std::size_t e = 0; e < sum->data.size(); ++e) {
      sum->data[e].re += part.data[e].re;
      sum->data[e].im += part.data[e].im;
    }
  }
  if (!sum) internal_fault("every slice ran");
  return std::move(*sum);
}

}  // namespace kiv_zuverur::zuverur_tn
