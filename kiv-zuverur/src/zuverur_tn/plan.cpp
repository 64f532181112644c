#include "zuverur_tn/plan.hpp"

#include <algorithm>
#include <cmath>

#include "result.hpp"
#include "zuverur_tn/price.hpp"

namespace kiv_zuverur::zuverur_tn {

namespace {

// Which of two leg lists hold a leg. Short lists are scanned. For long ones
// a table indexed by leg number is marked for their legs and cleared when
// the lists are done with: a test is then one read, where a sorted copy of
// each list cost the sort once per pair the greedy search scores, and wide
// tensors (tens of legs) made that most of its time. The table is the
// thread's own and grows to the largest leg met.
class Membership {
 public:
  static constexpr std::uint8_t kInA = 1;
  static constexpr std::uint8_t kInB = 2;

  Membership(std::span<const Leg> a, std::span<const Leg> b)
      : a_(a), b_(b), marked_(a.size() + b.size() > kScanned) {
    if (!marked_) return;
    std::vector<std::uint8_t>& table = marks();
    for (const std::span<const Leg> legs : {a, b}) {
      for (const Leg leg : legs)
        if (leg >= table.size()) table.resize(std::size_t{leg} + 1, 0);
    }
    for (const Leg leg : a) table[leg] |= kInA;
    for (const Leg leg : b) table[leg] |= kInB;
  }
  ~Membership() {
    if (!marked_) return;
    std::vector<std::uint8_t>& table = marks();
    for (const Leg leg : a_) table[leg] = 0;
    for (const Leg leg : b_) table[leg] = 0;
  }
  Membership(const Membership&) = delete;
  Membership& operator=(const Membership&) = delete;

  bool in_a(Leg leg) const { return marked_ ? (marks()[leg] & kInA) != 0 : zuverur_tn::holds(a_, leg); }
  bool in_b(Leg leg) const { return marked_ ? (marks()[leg] & kInB) != 0 : zuverur_tn::holds(b_, leg); }

 private:
  static constexpr std::size_t kScanned = 32;
  static std::vector<std::uint8_t>& marks() {
    thread_local std::vector<std::uint8_t> table;
    return table;
  }
  std::span<const Leg> a_;
  std::span<const Leg> b_;
  bool marked_;
};

// sym_diff's rule: a's legs not in b or kept, then b's legs not in a; with
// `kCosted`, the step's work beside it, union_size's product in its order.
// Costing a path marks each step's legs once this way, not once for its
// work and again for its result: on paths whose tensors grow hundreds of
// legs wide the marking was most of the costing.
template <bool kCosted>
Joined join_legs(std::span<const Leg> a, std::span<const Leg> b, std::span<const Leg> kept,
                 std::span<const double> dims) {
  Joined out;
  if constexpr (kCosted) out.work = size_of(a, dims);
  out.result.reserve(a.size() + b.size());
  const Membership in(a, b);
  for (const Leg leg : a)
    if (!in.in_b(leg) || holds(kept, leg)) out.result.push_back(leg);
  for (const Leg leg : b) {
    if (in.in_a(leg)) continue;
    if constexpr (kCosted) out.work *= dims[leg];
    out.result.push_back(leg);
  }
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
  const Membership in(a, b);
  for (const Leg leg : b)
    if (!in.in_a(leg)) size *= dims[leg];
  return size;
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
  const Membership in(a, b);
  for (const Leg leg : b)
    if (!in.in_a(leg)) out.push_back(leg);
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

std::optional<Plan> plan_within(const PlanContext& context, std::span<const Step> path, Meter& meter) {
  if (context.options.size_target) internal_fault("a metered costing of a sliced plan");
  const std::size_t leaves = context.shape.size();
  for (const auto& legs : context.shape)
    for (const Leg leg : legs)
      if (leg >= context.dims.size()) internal_fault("a leg id beyond the dimension table");

  Plan plan;
  plan.path.assign(path.begin(), path.end());
  const std::vector<double> dims = as_doubles(context.dims);
  for (const auto& legs : context.shape) raise(plan.largest, size_of(legs, dims));
  // The nodes not yet contracted: the shape's tensors are read where they
  // are, the steps' results held until a later step takes them.
  std::vector<std::optional<std::vector<Leg>>> made(path.size());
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
    if (!meter.afford(step_price(a.size(), b.size()))) return std::nullopt;
    Joined step = joined(a, b, context.output, dims);
    plan.flops += step.work;
    std::vector<Leg> result = std::move(step.result);
    raise(plan.largest, size_of(result, dims));
    taken[first] = true;
    taken[second] = true;
    if (first >= leaves) made[first - leaves].reset();
    if (second >= leaves) made[second - leaves].reset();
    made[k] = std::move(result);
  }
  return plan;
}

void push_top(std::vector<Plan>& pool, Plan plan) {
  const double cost = plan.cost();
  const auto at = std::find_if(pool.begin(), pool.end(), [cost](const Plan& p) { return p.cost() > cost; });
  if (static_cast<std::size_t>(at - pool.begin()) >= kPoolSize) return;
  pool.insert(at, std::move(plan));
  if (pool.size() > kPoolSize) pool.resize(kPoolSize);
}

}  // namespace kiv_zuverur::zuverur_tn
