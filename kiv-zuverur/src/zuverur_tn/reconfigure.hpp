// Local improvement of a finished plan: small subtrees around every inner
// node of the contraction tree are rebuilt by an exhaustive search over the
// subsets of their parts whenever that search beats the present order, and
// the whole path is re-costed once per pass.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zuverur_tn/plan.hpp"

namespace kiv_zuverur::zuverur_tn {

// The contraction tree of a path over n tensors: nodes 0 … n − 1 are the
// tensors, node n + k is step k's result with the step's ids as its (left,
// right) children. Nodes a rebuild replaced stay behind without a parent.
struct ContractionTree {
  std::size_t leaves = 0;
  Shape legs;                  // per node
  std::vector<Step> children;  // per inner node, at index node − leaves
  std::vector<double> cost;    // per inner node: size of its children's union
};

// The cheapest contraction of every subset of a frontier (bit i stands for
// frontier entry i), indexed by the subset.
struct SubsetTable {
  std::vector<std::vector<Leg>> legs;
  std::vector<double> cost;
  std::vector<std::uint64_t> split;  // the first half of the cheapest split
};

// The cheapest split of every subset of the frontier's entries under `dims`;
// the first split found (largest first half, always holding the subset's
// lowest entry) wins ties.
SubsetTable search_subsets(const ContractionTree& tree, std::span<const std::size_t> frontier,
                           std::span<const Leg> output, std::span<const double> dims);

// The tree of a path, its node costs under `dims`.
ContractionTree tree_of(const PlanContext& context, std::span<const Step> path, std::span<const double> dims);

// The path of the tree below `root`: each inner node after its left and
// then its right subtree, numbered from n in emission order.
std::vector<Step> emit(const ContractionTree& tree, std::size_t root);

// Rebuilds the cheapest tree of `subset` from the table. The subtree's root
// keeps `root`'s id; every other inner node is appended to the tree after
// its children. Returns the node id.
std::size_t build(std::uint64_t subset, bool is_root, std::size_t root, std::span<const std::size_t> frontier,
                  const SubsetTable& table, ContractionTree& tree, std::span<const double> dims);

// One pass over the plan's tree; returns the re-emitted path. With a meter,
// each subtree's search is charged `subtree_price` before it runs, and a
// subtree the meter cannot afford ends the pass with an empty path.
std::vector<Step> reconfigure_pass(const PlanContext& context, const Plan& plan, Meter* meter = nullptr);

// The window the refinement opens at. A subtree's search grows as 3^k in
// its k leaves, so passes at 4 cost about a hundredth of passes at 8, and on
// networks of hundreds of tensors they take most of what the wider passes
// would (largest tensors included): done first, a budget that stops the
// wider passes keeps them.
inline constexpr unsigned kNarrowWindow = 4;

// Passes until one gains nothing or eight have been made, first with
// subtrees of at most `kNarrowWindow` leaves, then of the options' `window`
// (one round when that is no wider); never returns a more expensive plan
// than it was given. With a meter, a pass it stops is dropped (and so is a
// pass whose costing it cannot afford), and the plan so far returned.
Plan reconfigure(const PlanContext& context, const Plan& plan, Meter* meter = nullptr);

}  // namespace kiv_zuverur::zuverur_tn
