#include "zuverur_tn/reconfigure.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "result.hpp"
#include "zuverur_tn/price.hpp"

namespace kiv_zuverur::zuverur_tn {

namespace {

// A rebuild must beat the present subtree by this factor, and a pass the
// present plan by the second one, so rounding noise never counts as a gain.
constexpr double kSubtreeGain = 0.999999999999;
constexpr double kPassGain = 0.999999999;
constexpr int kMaxPasses = 8;
// The subset tables hold 2^window entries.
constexpr unsigned kWindowLimit = 60;

bool is_inner(const ContractionTree& tree, std::size_t node) { return node >= tree.leaves; }
const Step& children_of(const ContractionTree& tree, std::size_t node) { return tree.children[node - tree.leaves]; }
double cost_of(const ContractionTree& tree, std::size_t node) { return tree.cost[node - tree.leaves]; }

// The root, then each listed inner node's left and right child.
std::vector<std::size_t> breadth_first(const ContractionTree& tree, std::size_t root) {
  std::vector<std::size_t> list{root};
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!is_inner(tree, list[i])) continue;
    const Step& kids = children_of(tree, list[i]);
    list.push_back(kids.first);
    list.push_back(kids.second);
  }
  return list;
}

// Opens the costliest inner entry again and again until the frontier holds
// `width` entries or only leaves.
std::vector<std::size_t> frontier_of(const ContractionTree& tree, std::size_t root, std::size_t width) {
  std::vector<std::size_t> frontier{root};
  while (frontier.size() < width) {
    std::size_t chosen = frontier.size();
    for (std::size_t i = 0; i < frontier.size(); ++i) {
      if (!is_inner(tree, frontier[i])) continue;
      if (chosen == frontier.size() || cost_of(tree, frontier[i]) > cost_of(tree, frontier[chosen])) chosen = i;
    }
    if (chosen == frontier.size()) break;
    const Step kids = children_of(tree, frontier[chosen]);
    frontier[chosen] = frontier.back();
    frontier.pop_back();
    frontier.push_back(kids.first);
    frontier.push_back(kids.second);
  }
  return frontier;
}

// The costs of the inner nodes from `root` down to the frontier, summed
// depth first with the right side first.
double present_cost(const ContractionTree& tree, std::size_t root, std::span<const std::size_t> frontier) {
  double total = 0.0;
  std::vector<std::size_t> stack{root};
  while (!stack.empty()) {
    const std::size_t node = stack.back();
    stack.pop_back();
    if (std::find(frontier.begin(), frontier.end(), node) != frontier.end()) continue;
    total += cost_of(tree, node);
    const Step& kids = children_of(tree, node);
    stack.push_back(kids.first);
    stack.push_back(kids.second);
  }
  return total;
}

// The frontier's legs as bits, where that reads the same sizes as the leg
// lists: at most 1024 distinct legs, none twice on one entry, each of a
// power of two (a qubit network's dimensions are, and a sliced leg's 1). A
// product of powers of two is exact in any order, so 2 to the exponents
// summed over a union's bits is union_size's product bit for bit, and the
// subset search, which costs 3^k / 2 unions of leg lists, reads a few words
// for each instead. A subset's bits take `words` words.
struct LegBits {
  bool usable = false;
  std::size_t words = 0;
  std::vector<std::uint64_t> entries;      // per frontier entry
  std::vector<std::uint64_t> by_exponent;  // [e]: the legs of dimension 2^e
  std::vector<std::uint64_t> kept;         // the output's legs
};

constexpr std::size_t kMostBitWords = 16;

LegBits leg_bits(const ContractionTree& tree, std::span<const std::size_t> frontier, std::span<const Leg> output,
                 std::span<const double> dims) {
  std::vector<Leg> universe;
  for (const std::size_t f : frontier) universe.insert(universe.end(), tree.legs[f].begin(), tree.legs[f].end());
  std::sort(universe.begin(), universe.end());
  universe.erase(std::unique(universe.begin(), universe.end()), universe.end());
  LegBits bits;
  bits.words = (universe.size() + 63) / 64;
  if (bits.words == 0 || bits.words > kMostBitWords) return {};
  const auto bit_of = [&](Leg leg) {
    return static_cast<std::size_t>(std::lower_bound(universe.begin(), universe.end(), leg) - universe.begin());
  };
  const auto set = [](std::uint64_t* mask, std::size_t bit) { mask[bit / 64] |= std::uint64_t{1} << (bit % 64); };
  bits.kept.assign(bits.words, 0);
  for (std::size_t bit = 0; bit < universe.size(); ++bit) {
    const std::optional<int> exponent = power_exponent(dims[universe[bit]]);
    if (!exponent) return {};
    const auto e = static_cast<std::size_t>(*exponent);
    if (bits.by_exponent.size() <= e * bits.words) bits.by_exponent.resize((e + 1) * bits.words, 0);
    set(&bits.by_exponent[e * bits.words], bit);
    if (holds(output, universe[bit])) set(bits.kept.data(), bit);
  }
  bits.entries.assign(frontier.size() * bits.words, 0);
  for (std::size_t i = 0; i < frontier.size(); ++i) {
    std::uint64_t* mask = &bits.entries[i * bits.words];
    for (const Leg leg : tree.legs[frontier[i]]) {
      const std::size_t bit = bit_of(leg);
      if ((mask[bit / 64] >> (bit % 64) & 1) != 0) return {};
      set(mask, bit);
    }
  }
  bits.usable = true;
  return bits;
}

// The size of the legs that x or y holds.
double size_of_bits(const LegBits& bits, const std::uint64_t* x, const std::uint64_t* y) {
  std::int64_t exponent = 0;
  const std::size_t exponents = bits.by_exponent.size() / bits.words;
  for (std::size_t e = 1; e < exponents; ++e) {
    const std::uint64_t* of = &bits.by_exponent[e * bits.words];
    int count = 0;
    for (std::size_t w = 0; w < bits.words; ++w) count += std::popcount((x[w] | y[w]) & of[w]);
    exponent += static_cast<std::int64_t>(e) * count;
  }
  return power_of_two(exponent);
}

}  // namespace

SubsetTable search_subsets(const ContractionTree& tree, std::span<const std::size_t> frontier,
                           std::span<const Leg> output, std::span<const double> dims) {
  const std::size_t k = frontier.size();
  const std::uint64_t count = std::uint64_t{1} << k;
  SubsetTable table{std::vector<std::vector<Leg>>(count), std::vector<double>(count, std::numeric_limits<double>::infinity()),
                    std::vector<std::uint64_t>(count, 0)};
  const LegBits bits = leg_bits(tree, frontier, output, dims);
  const std::size_t words = bits.words;
  std::vector<std::uint64_t> masks(bits.usable ? count * words : 0, 0);
  const auto mask_of = [&](std::uint64_t subset) { return &masks[subset * words]; };
  for (std::size_t i = 0; i < k; ++i) {
    table.legs[std::uint64_t{1} << i] = tree.legs[frontier[i]];
    table.cost[std::uint64_t{1} << i] = 0.0;
    if (bits.usable) std::copy_n(&bits.entries[i * words], words, mask_of(std::uint64_t{1} << i));
  }
  for (std::uint64_t s = 1; s < count; ++s) {
    if (std::has_single_bit(s)) continue;
    const std::uint64_t low = s & (~s + 1);
    table.legs[s] = sym_diff(table.legs[low], table.legs[s ^ low], output);
    if (bits.usable) {
      // sym_diff's rule: the legs of one side alone, and shared ones kept open.
      const std::uint64_t* x = mask_of(low);
      const std::uint64_t* y = mask_of(s ^ low);
      std::uint64_t* out = mask_of(s);
      for (std::size_t w = 0; w < words; ++w) out[w] = (x[w] ^ y[w]) | (x[w] & y[w] & bits.kept[w]);
    }
    for (std::uint64_t a = (s - 1) & s; a != 0; a = (a - 1) & s) {
      if (!(a & low)) continue;
      const std::uint64_t b = s ^ a;
      const double size =
          bits.usable ? size_of_bits(bits, mask_of(a), mask_of(b)) : union_size(table.legs[a], table.legs[b], dims);
      const double cost = (table.cost[a] + table.cost[b]) + size;
      if (cost < table.cost[s]) {
        table.cost[s] = cost;
        table.split[s] = a;
      }
    }
  }
  return table;
}

ContractionTree tree_of(const PlanContext& context, std::span<const Step> path, std::span<const double> dims) {
  ContractionTree tree{context.shape.size(), context.shape, {}, {}};
  for (const Step& step : path) {
    const std::size_t defined = tree.legs.size();
    if (step.first >= defined || step.second >= defined) internal_fault("a path step names a tensor not yet made");
    const auto& left = tree.legs[step.first];
    const auto& right = tree.legs[step.second];
    Joined step_legs = joined(left, right, context.output, dims);
    tree.cost.push_back(step_legs.work);
    tree.children.push_back(step);
    tree.legs.push_back(std::move(step_legs.result));
  }
  return tree;
}

std::vector<Step> emit(const ContractionTree& tree, std::size_t root) {
  std::vector<Step> path;
  if (!is_inner(tree, root)) return path;
  std::vector<std::size_t> id_of(tree.legs.size(), 0);
  // Each frame: a node and whether its children have been emitted.
  std::vector<std::pair<std::size_t, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [node, expanded] = stack.back();
    stack.pop_back();
    if (!is_inner(tree, node)) {
      id_of[node] = node;
      continue;
    }
    const Step& kids = children_of(tree, node);
    if (expanded) {
      path.emplace_back(id_of[kids.first], id_of[kids.second]);
      id_of[node] = tree.leaves + path.size() - 1;
      continue;
    }
    stack.push_back({node, true});
    stack.push_back({kids.second, false});
    stack.push_back({kids.first, false});
  }
  return path;
}

std::size_t build(std::uint64_t subset, bool is_root, std::size_t root, std::span<const std::size_t> frontier,
                  const SubsetTable& table, ContractionTree& tree, std::span<const double> dims) {
  if (std::has_single_bit(subset)) return frontier[std::countr_zero(subset)];
  const std::uint64_t first = table.split[subset];
  const std::size_t left = build(first, false, root, frontier, table, tree, dims);
  const std::size_t right = build(subset ^ first, false, root, frontier, table, tree, dims);
  const double cost = union_size(tree.legs[left], tree.legs[right], dims);
  if (is_root) {
    tree.legs[root] = table.legs[subset];
    tree.children[root - tree.leaves] = {left, right};
    tree.cost[root - tree.leaves] = cost;
    return root;
  }
  tree.legs.push_back(table.legs[subset]);
  tree.children.emplace_back(left, right);
  tree.cost.push_back(cost);
  return tree.legs.size() - 1;
}

std::vector<Step> reconfigure_pass(const PlanContext& context, const Plan& plan, Meter* meter) {
  if (plan.path.empty()) return plan.path;
  const std::size_t width = std::max(context.options.window, 1u);
  if (width > kWindowLimit) internal_fault("a reconfiguration window too wide for its subset tables");
  std::vector<double> dims = as_doubles(context.dims);
  for (const Leg leg : plan.sliced) dims[leg] = 1.0;

  ContractionTree tree = tree_of(context, plan.path, dims);
  const std::size_t root = tree.legs.size() - 1;
  for (const std::size_t v : breadth_first(tree, root)) {
    if (!is_inner(tree, v)) continue;
    const std::vector<std::size_t> frontier = frontier_of(tree, v, width);
    if (frontier.size() < 3) continue;
    if (meter != nullptr) {
      std::uint64_t legs = 0;
      for (const std::size_t f : frontier) legs += tree.legs[f].size();
      if (!meter->afford(subtree_price(frontier.size(), legs))) return {};
    }
    const double present = present_cost(tree, v, frontier);
    const SubsetTable table = search_subsets(tree, frontier, context.output, dims);
    const std::uint64_t full = (std::uint64_t{1} << frontier.size()) - 1;
    if (table.cost[full] < kSubtreeGain * present) build(full, true, v, frontier, table, tree, dims);
  }
  return emit(tree, root);
}

Plan reconfigure(const PlanContext& context, const Plan& plan, Meter* meter) {
  Plan current = plan;
  // No subtree of a plan of at most one step has three parts to reorder.
  if (plan.path.size() < 2) return current;
  const unsigned widest = context.options.window;
  for (const unsigned window : {std::min(kNarrowWindow, widest), widest}) {
    SearchOptions options = context.options;
    options.window = window;
    const PlanContext at{options, context.shape, context.dims, context.output};
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      std::vector<Step> path = reconfigure_pass(at, current, meter);
      // A pass the meter stopped is dropped whole, and so is what follows.
      if (meter != nullptr && (meter->stopped() || !meter->afford(costing_price(extent_of(context.shape))))) {
        return current;
      }
      Plan next = plan_of(context, path);
      if (next.cost() >= kPassGain * current.cost()) break;
      current = std::move(next);
    }
    if (window == widest) break;
  }
  return current;
}

}  // namespace kiv_zuverur::zuverur_tn
