#include "zuverur_tn/price.hpp"

#include <bit>
#include <cmath>

#include "saturating.hpp"

namespace kiv_zuverur::zuverur_tn {

namespace {

// Units per element touched, measured on this implementation (see the
// header): a greedy trial is about (tensors + legs) · log2 heap operations,
// a bisection trial about (tensors + legs) · log2² (the levels of its
// recursion times the passes of each level), a costed step about its legs.
constexpr std::uint64_t kGreedyUnit = 192;
constexpr std::uint64_t kBisectionUnit = 144;
constexpr std::uint64_t kCostingUnit = 48;
constexpr std::uint64_t kSubsetUnit = 12;
constexpr std::uint64_t kAnnealUnit = 160;
constexpr std::uint64_t kEntryUnit = 96;
constexpr std::uint64_t kTensorUnit = 1024;
constexpr std::uint64_t kPlacingUnit = 16;
// A pairwise contraction's own cost beside its multiply-adds: its operands'
// permutations, its result's allocation.
constexpr double kStepUnit = 2048.0;
// Starting the thread a slice runs on.
constexpr double kStartUnit = 200000.0;
constexpr double kFlopUnit = 3.0;

// 4^k, a gate's matrix entries; saturating from k = 32 on.
std::uint64_t pow4(std::uint64_t k) { return k >= 32 ? kMostCount : std::uint64_t{1} << (2 * k); }

std::uint64_t log2_ceil(std::uint64_t x) { return x <= 2 ? 1 : static_cast<std::uint64_t>(std::bit_width(x - 1)); }

std::uint64_t elements(Extent e) { return saturating_add(e.tensors, e.legs); }

// A double count as a whole count: NaN and below 0 as 0, beyond the range as
// the largest count.
std::uint64_t whole(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 18446744073709551616.0) return kMostCount;
  return static_cast<std::uint64_t>(std::ceil(v));
}

}  // namespace

Extent extent_of(const Shape& shape) {
  Extent e{shape.size(), 0};
  for (const auto& legs : shape) e.legs += legs.size();
  return e;
}

std::uint64_t gate_network_price(std::uint64_t k) {
  const std::uint64_t entries = saturating_times(pow4(k), k + 1);
  return saturating_add(saturating_times(entries, kEntryUnit), saturating_times(k, kTensorUnit));
}

Extent gate_extent(std::uint64_t k) { return Extent{k, k == 0 ? 0 : 2 * (3 * k - 1)}; }

Extent ends_extent(std::uint32_t qubits) { return Extent{2 * std::uint64_t{qubits}, 2 * std::uint64_t{qubits}}; }

std::uint64_t placing_price(Extent extent) {
  const std::uint64_t n = elements(extent);
  return saturating_times(saturating_times(n, log2_ceil(n)), kPlacingUnit);
}

std::uint64_t step_price(std::uint64_t left_legs, std::uint64_t right_legs) {
  return saturating_times(saturating_add(saturating_add(left_legs, right_legs), 1), kCostingUnit);
}

std::uint64_t greedy_price(Extent extent) {
  const std::uint64_t n = elements(extent);
  return saturating_add(saturating_times(saturating_times(n, log2_ceil(n)), kGreedyUnit), costing_price(extent));
}

std::uint64_t bisection_price(Extent extent) {
  const std::uint64_t n = elements(extent);
  const std::uint64_t l = log2_ceil(n);
  return saturating_add(saturating_times(saturating_times(n, l * l), kBisectionUnit), costing_price(extent));
}

std::uint64_t costing_price(Extent extent) { return saturating_times(saturating_times(elements(extent), 2), kCostingUnit); }

std::uint64_t slicing_price(Extent extent, std::uint64_t legs, double largest) {
  // Every leg of a tensor has at least two values, so a tensor of `largest`
  // entries has at most log2(largest) legs.
  const std::uint64_t width = largest > 2.0 ? whole(std::log2(largest)) : 1;
  const std::uint64_t walked =
      saturating_add(elements(extent), saturating_times(saturating_times(extent.tensors, width), 3));
  return saturating_times(saturating_times(saturating_times(walked, 2), kCostingUnit), saturating_add(legs, 2));
}

std::uint64_t subtree_price(std::size_t k, std::uint64_t frontier_legs) {
  // Every split of every subset: about 3^k / 2 of them, each reading at most
  // the frontier's legs.
  std::uint64_t splits = 1;
  for (std::size_t i = 0; i < k; ++i) splits = saturating_times(splits, 3);
  return saturating_times(saturating_times(splits / 2 + 1, frontier_legs + 1), kSubsetUnit);
}

std::uint64_t anneal_price(Extent extent) {
  const std::uint64_t rounds = saturating_times(extent.tensors, 50);
  const std::uint64_t per = extent.tensors == 0 ? 1 : extent.legs / extent.tensors + 4;
  return saturating_times(saturating_times(rounds, per), kAnnealUnit);
}

std::uint64_t contraction_price(const Plan& plan) {
  return contraction_price(plan.flops, plan.slices, plan.path.size());
}

std::uint64_t contraction_price(double flops, double slices, std::uint64_t steps) {
  return whole((flops * kFlopUnit + (static_cast<double>(steps) + 1.0) * kStepUnit + kStartUnit) * slices);
}

}  // namespace kiv_zuverur::zuverur_tn
