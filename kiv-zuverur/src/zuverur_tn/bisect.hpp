// Top-down contraction paths: split a set of tensors into two halves that
// share as few and as small legs as possible, contract each half the same way
// and join the two results last. The split is a multilevel graph bisection
// (heavy-edge coarsening, region growing on the coarsest graph,
// Fiduccia–Mattheyses refinement on every level, then two cycles that coarsen
// within the found halves); small sets are finished greedily.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "splitmix.hpp"
#include "zuverur_tn/greedy.hpp"
#include "zuverur_tn/plan.hpp"

namespace kiv_zuverur::zuverur_tn {

struct PartitionParams {
  double imbalance = 0.2;    // the first half weighs (0.5 ± imbalance/2) of the set
  unsigned leaf_size = 8;    // sets of at most max(2, this) go to greedy_steps
  unsigned passes = 2;       // refine passes on each level
  double alpha = 1.0;        // handed to greedy_steps at the leaves
  double temperature = 0.0;

  bool operator==(const PartitionParams&) const = default;
};

using Adjacency = std::vector<std::vector<std::pair<std::size_t, double>>>;
// One flag per vertex; vertices flagged 1 form the first half.
using Flags = std::vector<std::uint8_t>;

// Contracts the tensors `ids` by recursive bisection, appending steps to
// `path` and new tensors to `entries`; returns the id of the final tensor.
// The random state flows through the whole recursion and the leaves.
std::size_t partition_rec(std::span<const std::size_t> ids, Entries& entries, std::vector<Step>& path,
                          std::span<const std::uint64_t> dims, std::span<const Leg> output,
                          const PartitionParams& params, splitmix::SplitMix64& random);

// The lists sorted (stably) by neighbour, parallel edges merged into one
// with the summed weight.
Adjacency merged(Adjacency lists);

// The connection graph of a set of tensors: one vertex of weight 1 per
// tensor in set order, and one edge of weight log2(dimension) for each leg
// carried by exactly two of them, parallel edges merged.
WGraph connection_graph(std::span<const std::size_t> ids, const Entries& entries, std::span<const std::uint64_t> dims);

struct Coarsened {
  WGraph graph;
  std::vector<std::size_t> map;  // fine vertex → coarse vertex
};

// One level of heavy-edge matching in a shuffled visiting order; with flags,
// only vertices of the same half are matched.
Coarsened coarsen(const WGraph& graph, const Flags* flags, splitmix::SplitMix64& random);

// Fiduccia–Mattheyses passes that lower the cut while the first half's weight
// stays within [low, high]; stops early when a pass changes nothing.
void refine(double low, double high, const WGraph& graph, Flags& flags, unsigned passes);

// The two halves of the set by their flags (1 first), each in set order;
// when every flag is equal, the first ⌊m/2⌋ ids form the first half.
std::pair<std::vector<std::size_t>, std::vector<std::size_t>> halves(std::span<const std::size_t> ids,
                                                                      const Flags& flags);

// The first half's weight and the cut (each edge counted from its lower end).
std::pair<double, double> weigh(const WGraph& graph, const Flags& flags);

}  // namespace kiv_zuverur::zuverur_tn
