#include "zuverur_tn/plan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "result.hpp"
#include "saturating.hpp"
#include "zuverur_tn/price.hpp"

namespace kiv_zuverur::zuverur_tn {

namespace {

// Lists of at most this many legs between them are scanned, not marked.
// For longer ones a table indexed by leg number is marked: a test is then
// one read, where a sorted copy of each list cost the sort once per pair
// the greedy search scores, and wide tensors made that most of its time.
constexpr std::size_t kScanned = 32;

// That table, the thread's own, every entry 0 between uses; it grows to the
// largest leg met.
std::vector<std::uint8_t>& leg_marks() {
  thread_local std::vector<std::uint8_t> table;
  return table;
}

// sym_diff's rule: a's legs not in b or kept, then b's legs not in a, each
// passed on by its place in its list (`keep_a(i)`, then `keep_b(j)`). On
// paths whose tensors grow hundreds of legs wide the marking was most of the
// costing, so only b's legs are marked: a's are read once, and the ones b
// also holds are marked shared, which is what b's own reading then asks.
template <class KeepA, class KeepB>
void split_legs(std::span<const Leg> a, std::span<const Leg> b, std::span<const Leg> kept, KeepA&& keep_a,
                KeepB&& keep_b) {
  if (a.size() + b.size() <= kScanned) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!holds(b, a[i]) || holds(kept, a[i])) keep_a(i);
    for (std::size_t j = 0; j < b.size(); ++j)
      if (!holds(a, b[j])) keep_b(j);
    return;
  }
  constexpr std::uint8_t kInB = 1;
  constexpr std::uint8_t kShared = 2;
  std::vector<std::uint8_t>& table = leg_marks();
  for (const Leg leg : b) {
    if (leg >= table.size()) table.resize(std::size_t{leg} + 1, 0);
    table[leg] = kInB;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Leg leg = a[i];
    const bool shared = leg < table.size() && table[leg] != 0;
    if (shared) table[leg] = kShared;
    if (!shared || holds(kept, leg)) keep_a(i);
  }
  for (std::size_t j = 0; j < b.size(); ++j)
    if (table[b[j]] != kShared) keep_b(j);
  for (const Leg leg : b) table[leg] = 0;
}

// The rule with, for `kCosted`, the step's work beside it (union_size's
// product in its order) and the result's size (size_of's).
template <bool kCosted>
Joined join_legs(std::span<const Leg> a, std::span<const Leg> b, std::span<const Leg> kept,
                 std::span<const double> dims) {
  Joined out;
  if constexpr (kCosted) out.work = size_of(a, dims);
  out.result.reserve(a.size() + b.size());
  split_legs(
      a, b, kept,
      [&](std::size_t i) {
        out.result.push_back(a[i]);
        if constexpr (kCosted) out.size *= dims[a[i]];
      },
      [&](std::size_t j) {
        out.result.push_back(b[j]);
        if constexpr (kCosted) {
          out.work *= dims[b[j]];
          out.size *= dims[b[j]];
        }
      });
  return out;
}

// The exponent of each leg's dimension, where every one is a power of two
// (a qubit network's are, and a sliced leg's 1); nothing otherwise.
std::optional<std::vector<std::uint8_t>> exponents_of(std::span<const double> dims) {
  std::vector<std::uint8_t> out(dims.size());
  for (std::size_t leg = 0; leg < dims.size(); ++leg) {
    const std::optional<int> exponent = power_exponent(dims[leg]);
    if (!exponent || *exponent > 255) return std::nullopt;
    out[leg] = static_cast<std::uint8_t>(*exponent);
  }
  return out;
}

// A leg list with the exponent of its size.
struct PowerLegs {
  std::vector<Leg> legs;
  std::int64_t exponent = 0;
};

std::int64_t exponent_of(std::span<const Leg> legs, std::span<const std::uint8_t> exponents) {
  std::int64_t sum = 0;
  for (const Leg leg : legs) sum += exponents[leg];
  return sum;
}

// `joined` where every dimension is a power of two: the work and the sizes
// are sums of exponents, so a step reads no dimension of a's legs but the
// exponents of the ones it keeps. On a wide network, multiplying a's
// dimensions one after the other, each product waiting on the last, was most
// of what a costing of hundreds of legs a step took.
PowerLegs join_powers(std::span<const Leg> a, std::int64_t a_exponent, std::span<const Leg> b,
                      std::span<const Leg> kept, std::span<const std::uint8_t> exponents, std::int64_t& work) {
  PowerLegs out;
  out.legs.reserve(a.size() + b.size());
  std::int64_t kept_a = 0, only_b = 0;
  split_legs(
      a, b, kept,
      [&](std::size_t i) {
        out.legs.push_back(a[i]);
        kept_a += exponents[a[i]];
      },
      [&](std::size_t j) {
        out.legs.push_back(b[j]);
        only_b += exponents[b[j]];
      });
  work = a_exponent + only_b;
  out.exponent = kept_a + only_b;
  return out;
}

// Raises `largest` to `size` unless `size` is not a number.
void raise(double& largest, double size) {
  if (!std::isnan(size) && size > largest) largest = size;
}

// The legs of every node of the path: the shape's tensors, then one result
// per step; and the legs taking part in each step.
struct Nodes {
  Shape legs;
  Shape step_legs;
};

Nodes walk(const PlanContext& context, std::span<const Step> path) {
  Nodes nodes{context.shape, {}};
  nodes.step_legs.reserve(path.size());
  for (const Step& step : path) {
    const std::size_t defined = nodes.legs.size();
    if (step.first >= defined || step.second >= defined) internal_fault("a path step names a tensor not yet made");
    const auto& a = nodes.legs[step.first];
    const auto& b = nodes.legs[step.second];
    nodes.step_legs.push_back(union_of(a, b));
    auto result = sym_diff(a, b, context.output);
    nodes.legs.push_back(std::move(result));
  }
  return nodes;
}

// Chooses legs to slice until no node exceeds `target` or no candidate is
// left: each time the leg whose slicing leaves the least estimated total work.
std::vector<Leg> choose_slices(const PlanContext& context, std::span<const Step> path, double target) {
  const Nodes nodes = walk(context, path);
  const std::vector<double> dims = as_doubles(context.dims);
  std::vector<std::vector<std::size_t>> steps_of(dims.size());
  std::vector<std::vector<std::size_t>> nodes_of(dims.size());
  std::vector<double> step_cost(nodes.step_legs.size());
  std::vector<double> node_size(nodes.legs.size());
  for (std::size_t k = 0; k < nodes.step_legs.size(); ++k) {
    for (const Leg leg : nodes.step_legs[k]) steps_of[leg].push_back(k);
    step_cost[k] = size_of(nodes.step_legs[k], dims);
  }
  for (std::size_t v = 0; v < nodes.legs.size(); ++v) {
    for (const Leg leg : nodes.legs[v]) nodes_of[leg].push_back(v);
    node_size[v] = size_of(nodes.legs[v], dims);
  }

  std::vector<Leg> sliced;
  std::vector<bool> marked(dims.size(), false);
  // The round in which a leg was last offered: each is offered once a round,
  // and only the distinct legs are sorted, not every leg of every large node.
  std::vector<std::size_t> offered(dims.size(), 0);
  std::size_t round = 0;
  double slices = 1.0;
  while (true) {
    double largest = 0.0;
    for (const double s : node_size) raise(largest, s);
    if (largest <= target) break;
    ++round;
    double total = 0.0;
    for (const double f : step_cost) total += f;
    std::vector<Leg> candidates;
    for (std::size_t v = 0; v < nodes.legs.size(); ++v) {
      if (!(node_size[v] > target)) continue;
      for (const Leg leg : nodes.legs[v]) {
        if (offered[leg] == round || marked[leg] || holds(context.output, leg) || context.dims[leg] <= 1) continue;
        offered[leg] = round;
        candidates.push_back(leg);
      }
    }
    std::sort(candidates.begin(), candidates.end());
    if (candidates.empty()) break;

    Leg best = candidates[0];
    double best_score = 0.0;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      const double d = dims[candidates[c]];
      double touched = 0.0;
      for (const std::size_t k : steps_of[candidates[c]]) touched += step_cost[k];
      const double score = ((total - (1.0 - 1.0 / d) * touched) * slices) * d;
      if (c == 0 || score < best_score) {
        best = candidates[c];
        best_score = score;
      }
    }
    const double d = dims[best];
    for (const std::size_t k : steps_of[best]) step_cost[k] /= d;
    for (const std::size_t v : nodes_of[best]) node_size[v] /= d;
    marked[best] = true;
    sliced.push_back(best);
    slices *= d;
  }
  return sliced;
}

}  // namespace

double size_of(std::span<const Leg> legs, std::span<const double> dims) {
  double size = 1.0;
  for (const Leg leg : legs) size *= dims[leg];
  return size;
}

double size_of(std::span<const Leg> legs, std::span<const std::uint64_t> dims) {
  double size = 1.0;
  for (const Leg leg : legs) size *= static_cast<double>(dims[leg]);
  return size;
}

double union_size(std::span<const Leg> a, std::span<const Leg> b, std::span<const double> dims) {
  double size = size_of(a, dims);
  split_legs(
      a, b, {}, [](std::size_t) {}, [&](std::size_t j) { size *= dims[b[j]]; });
  return size;
}

std::optional<int> power_exponent(double dim) {
  int exponent = 0;
  if (!(dim >= 1.0) || std::frexp(dim, &exponent) != 0.5) return std::nullopt;
  return exponent - 1;
}

double power_of_two(std::int64_t e) {
  return e > 1024 ? std::numeric_limits<double>::infinity() : std::ldexp(1.0, static_cast<int>(e));
}

Joined joined(std::span<const Leg> a, std::span<const Leg> b, std::span<const Leg> kept, std::span<const double> dims) {
  return join_legs<true>(a, b, kept, dims);
}

std::vector<double> as_doubles(std::span<const std::uint64_t> dims) {
  std::vector<double> out(dims.size());
  for (std::size_t i = 0; i < dims.size(); ++i) out[i] = static_cast<double>(dims[i]);
  return out;
}

std::vector<Leg> sym_diff(std::span<const Leg> a, std::span<const Leg> b, std::span<const Leg> kept) {
  return join_legs<false>(a, b, kept, {}).result;
}

std::vector<Leg> union_of(std::span<const Leg> a, std::span<const Leg> b) {
  std::vector<Leg> out(a.begin(), a.end());
  split_legs(
      a, b, {}, [](std::size_t) {}, [&](std::size_t j) { out.push_back(b[j]); });
  return out;
}

Plan plan_of(const PlanContext& context, std::span<const Step> path) {
  for (const auto& legs : context.shape)
    for (const Leg leg : legs)
      if (leg >= context.dims.size()) internal_fault("a leg id beyond the dimension table");

  Plan plan;
  plan.path.assign(path.begin(), path.end());
  if (context.options.size_target) plan.sliced = choose_slices(context, path, *context.options.size_target);

  std::vector<double> dims = as_doubles(context.dims);
  for (const Leg leg : plan.sliced) dims[leg] = 1.0;
  for (const auto& legs : context.shape) raise(plan.largest, size_of(legs, dims));
  const Nodes nodes = walk(context, path);
  for (std::size_t k = 0; k < path.size(); ++k) {
    plan.flops += size_of(nodes.step_legs[k], dims);
    raise(plan.largest, size_of(nodes.legs[context.shape.size() + k], dims));
  }
  for (const Leg leg : plan.sliced) plan.slices *= static_cast<double>(context.dims[leg]);
  return plan;
}

namespace {

std::optional<Plan> costed_within(const PlanContext& context, std::span<const Step> path, Meter& meter,
                                  std::vector<std::uint64_t>* charged) {
  if (context.options.size_target) internal_fault("a metered costing of a sliced plan");
  const std::size_t leaves = context.shape.size();
  for (const auto& legs : context.shape)
    for (const Leg leg : legs)
      if (leg >= context.dims.size()) internal_fault("a leg id beyond the dimension table");

  const std::uint64_t start = meter.spent();
  Plan plan;
  plan.path.assign(path.begin(), path.end());
  const std::vector<double> dims = as_doubles(context.dims);
  for (const auto& legs : context.shape) raise(plan.largest, size_of(legs, dims));
  const std::optional<std::vector<std::uint8_t>> exponents = exponents_of(dims);
  // The nodes not yet contracted: the shape's tensors are read where they
  // are, the steps' results held until a later step takes them, with the
  // exponents of their sizes where the dimensions are powers of two.
  std::vector<std::optional<std::vector<Leg>>> made(path.size());
  std::vector<std::int64_t> made_exponent(exponents ? path.size() : 0);
  std::vector<bool> taken(leaves + path.size(), false);
  const auto legs_of = [&](std::size_t node) -> const std::vector<Leg>& {
    if (taken[node]) internal_fault("a path step takes a tensor already contracted");
    if (node < leaves) return context.shape[node];
    if (!made[node - leaves]) internal_fault("a path step names a tensor not yet made");
    return *made[node - leaves];
  };
  for (std::size_t k = 0; k < path.size(); ++k) {
    const auto [first, second] = path[k];
    if (first >= leaves + k || second >= leaves + k) internal_fault("a path step names a tensor not yet made");
    const std::vector<Leg>& a = legs_of(first);
    const std::vector<Leg>& b = legs_of(second);
    const std::uint64_t price = step_price(a.size(), b.size());
    if (charged != nullptr) charged->push_back(saturating_add(meter.spent() - start, price));
    if (!meter.afford(price)) return std::nullopt;
    std::vector<Leg> result;
    if (exponents) {
      const std::int64_t a_exponent = first < leaves ? exponent_of(a, *exponents) : made_exponent[first - leaves];
      std::int64_t work = 0;
      PowerLegs joined_powers = join_powers(a, a_exponent, b, context.output, *exponents, work);
      plan.flops += power_of_two(work);
      raise(plan.largest, power_of_two(joined_powers.exponent));
      made_exponent[k] = joined_powers.exponent;
      result = std::move(joined_powers.legs);
    } else {
      Joined step = joined(a, b, context.output, dims);
      plan.flops += step.work;
      raise(plan.largest, step.size);
      result = std::move(step.result);
    }
    taken[first] = true;
    taken[second] = true;
    if (first >= leaves) made[first - leaves].reset();
    if (second >= leaves) made[second - leaves].reset();
    made[k] = std::move(result);
  }
  return plan;
}

}  // namespace

std::optional<Plan> plan_within(const PlanContext& context, std::span<const Step> path, Meter& meter) {
  return costed_within(context, path, meter, nullptr);
}

Costing costing_within(const PlanContext& context, std::span<const Step> path, Meter& meter) {
  Costing costing;
  costing.charged.reserve(path.size());
  costing.plan = costed_within(context, path, meter, &costing.charged);
  return costing;
}

std::optional<Replayed> replay(const Costing& costing, std::uint64_t budget) {
  // The sums rise step by step, and a fresh meter affords step k exactly
  // when the sum after it is within the budget: the first sum past it ends
  // the costing, having spent the sum before.
  const auto past = std::upper_bound(costing.charged.begin(), costing.charged.end(), budget);
  if (past != costing.charged.end()) {
    return Replayed{std::nullopt, past == costing.charged.begin() ? 0 : *(past - 1)};
  }
  if (!costing.plan) return std::nullopt;
  return Replayed{costing.plan, costing.charged.empty() ? 0 : costing.charged.back()};
}

void push_top(std::vector<Plan>& pool, Plan plan) {
  const double cost = plan.cost();
  const auto at = std::find_if(pool.begin(), pool.end(), [cost](const Plan& p) { return p.cost() > cost; });
  if (static_cast<std::size_t>(at - pool.begin()) >= kPoolSize) return;
  pool.insert(at, std::move(plan));
  if (pool.size() > kPoolSize) pool.resize(kPoolSize);
}

}  // namespace kiv_zuverur::zuverur_tn
