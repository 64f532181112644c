// The contraction plan of a tensor network and its cost model: a pairwise
// path over the tensors of the network's shape, the legs chosen for slicing,
// and the figures every comparison of plans uses (`flops` × `slices`).
//
// Tensor ids: the n tensors of the shape have ids 0 … n − 1; the result of
// step k gets id n + k.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zuverur_tn/meter.hpp"
#include "zuverur_tn/tensor.hpp"

namespace kiv_zuverur::zuverur_tn {

using Step = std::pair<std::size_t, std::size_t>;
using Shape = std::vector<std::vector<Leg>>;

struct Plan {
  std::vector<Step> path;
  std::vector<Leg> sliced;  // in the order they were chosen
  double flops = 0.0;       // operations of one slice
  double largest = 0.0;     // entries of the largest tensor of one slice
  double slices = 1.0;      // number of slices

  double cost() const { return flops * slices; }
  bool operator==(const Plan&) const = default;
};

struct SearchOptions {
  std::optional<double> size_target;  // slice until no tensor is larger
  unsigned trials = 64;
  std::uint64_t seed = 0;
  unsigned window = 8;  // below 3 the search skips its refinement
  std::uint8_t mode = 0;  // 0 mixed, 1 greedy only, other bisection only

  bool operator==(const SearchOptions&) const = default;
};

// The weighted graph of the bisection search: symmetric adjacency lists,
// each sorted by neighbour with no neighbour twice.
struct WGraph {
  std::vector<double> weights;
  std::vector<std::vector<std::pair<std::size_t, double>>> adj;

  bool operator==(const WGraph&) const = default;
};

// The legs of the result of contracting tensors with legs a and b while the
// kept legs stay open: a's legs not in b or kept, then b's legs not in a.
std::vector<Leg> sym_diff(std::span<const Leg> a, std::span<const Leg> b, std::span<const Leg> kept);

// Every leg taking part in that contraction: a, then b's legs not in a.
// (`union` itself is a keyword.)
std::vector<Leg> union_of(std::span<const Leg> a, std::span<const Leg> b);

// The size of a leg list: its legs' dimensions multiplied in list order,
// starting from 1.0 (an empty list has size 1).
double size_of(std::span<const Leg> legs, std::span<const double> dims);
double size_of(std::span<const Leg> legs, std::span<const std::uint64_t> dims);

// The size of `union_of(a, b)`, multiplied in the same order, without
// building the list.
double union_size(std::span<const Leg> a, std::span<const Leg> b, std::span<const double> dims);

// One pairwise step read in one go: its work, `union_size(a, b, dims)`, its
// result's legs, `sym_diff(a, b, kept)`, and their size, `size_of(result,
// dims)`, the same bits as each alone.
struct Joined {
  double work = 1.0;
  std::vector<Leg> result;
  double size = 1.0;
};
Joined joined(std::span<const Leg> a, std::span<const Leg> b, std::span<const Leg> kept, std::span<const double> dims);

// The e ≥ 0 with dim = 2^e, where dim is a power of two at least 1 (a qubit
// network's dimensions are, and a sliced leg's 1); nothing otherwise.
std::optional<int> power_exponent(double dim);

// 2^e for e ≥ 0, infinite past the largest double: the product of powers of
// two at least 1 whose exponents sum to e, in any order, bit for bit (each
// partial product is exact until one passes the largest double, and from
// there on it is infinite).
double power_of_two(std::int64_t e);

// The dimension table as doubles, the form all cost arithmetic uses.
std::vector<double> as_doubles(std::span<const std::uint64_t> dims);

// What costing a path reads; all of it outlives the call.
struct PlanContext {
  const SearchOptions& options;
  const Shape& shape;
  std::span<const std::uint64_t> dims;  // by leg id
  std::span<const Leg> output;          // legs never summed over
};

// Costs a path; with a size target, first slices legs, cheapest estimated
// total work first, until no tensor of the path exceeds it or no leg is left
// to slice.
Plan plan_of(const PlanContext& context, std::span<const Step> path);

// The plan of a path costed as `plan_of` costs it without a size target,
// each step charged to the meter (`step_price` of its two leg lists) before
// it is walked, and only the nodes not yet contracted held; nothing when the
// meter stops it. A plan with a size target is not costed this way.
std::optional<Plan> plan_within(const PlanContext& context, std::span<const Step> path, Meter& meter);

// A path costed once by `plan_within`, with what it had spent after each
// step it priced, counted from where the meter stood: every step that
// fitted and the first that did not (its sum passes what was left). Each
// restart of a search costs its warm starts again on a meter of its own,
// and on a wide network a costing walks hundreds of legs a step; the record
// answers those costings without the walk, for the same path, shape,
// dimensions and open legs.
struct Costing {
  std::optional<Plan> plan;
  std::vector<std::uint64_t> charged;
};
Costing costing_within(const PlanContext& context, std::span<const Step> path, Meter& meter);

// What `plan_within` gives and spends on a fresh meter of `budget` for the
// recorded path, read from the record; nothing where the record stops short
// of telling (a budget that reaches past the step the recording meter
// stopped at, or a recording cut off by the stop flag).
struct Replayed {
  std::optional<Plan> plan;
  std::uint64_t spent = 0;
};
std::optional<Replayed> replay(const Costing& costing, std::uint64_t budget);

// The four cheapest plans in ascending cost, ties in order of arrival.
inline constexpr std::size_t kPoolSize = 4;

// Offers a plan to the pool; it is kept behind every plan that costs no more.
void push_top(std::vector<Plan>& pool, Plan plan);

}  // namespace kiv_zuverur::zuverur_tn
