// The seeded search for a cheap contraction plan: a fixed number of
// randomized trials, greedy or bisection, with freshly drawn or locally
// perturbed parameters; the four cheapest plans are then refined by subtree
// reconfiguration and annealing. The plan is a function of the inputs and the
// seed alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zuverur_tn/plan.hpp"

namespace kiv_zuverur::zuverur_tn {

class Pursuit;

// The cheapest plan met for a shape of at least one tensor. Every warm-start
// path of exactly n − 1 steps is costed and offered to the pool before the
// trials; paths of other lengths are ignored.
Plan search(const Shape& shape, std::span<const std::uint64_t> dims, std::span<const Leg> output,
            const SearchOptions& options, std::span<const std::vector<Step>> warm_starts);

// The same search on a meter: the warm starts are costed step by step on it
// (one it stops is not offered), each trial runs only when its price fits
// what is left, and the refinement is charged subtree by subtree; the first
// step that does not fit ends the search with the cheapest plan met. Without
// a size target; nothing when no plan was met. With a meter that never stops
// it is `search`, bit for bit. With a pursuit, the search is judged at each
// of its checkpoints after a trial or a refinement step, and ends there when
// the pursuit gives up (until then it runs as it would without one); when
// it ends otherwise undecided, it is judged once more. `costings`, when
// given, holds one record per warm start (`costing_within` over the same
// shape, dimensions and open legs): a warm start is then read from its
// record where the record tells what costing it on this meter would give,
// and costed again only where it does not.
std::optional<Plan> search_within(const Shape& shape, std::span<const std::uint64_t> dims, std::span<const Leg> output,
                                  const SearchOptions& options, std::span<const std::vector<Step>> warm_starts,
                                  Meter& meter, Pursuit* pursuit = nullptr, std::span<const Costing> costings = {});

}  // namespace kiv_zuverur::zuverur_tn
