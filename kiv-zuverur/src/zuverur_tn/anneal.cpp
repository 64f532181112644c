#include "zuverur_tn/anneal.hpp"

#include <algorithm>
#include <utility>

#include "numeric/repro.hpp"
#include "zuverur_tn/reconfigure.hpp"

namespace kiv_zuverur::zuverur_tn {

namespace {

// ln 50 and the gain a new best total must show over the old one, so that
// rounding noise never counts as an improvement.
constexpr double kLnFifty = 3.912023005428146;
constexpr double kBestGain = 0.999999999999;
constexpr double kStartTemperature = 0.05;

// The logarithm the Metropolis test compares: totals below 1 count as 1.
double log_total(double total) { return repro::ln(std::max(total, 1.0)); }

}  // namespace

std::vector<Step> anneal(const PlanContext& context, const Plan& plan, splitmix::SplitMix64& random) {
  const std::size_t m = plan.path.size();
  if (m < 3) return plan.path;
  std::vector<double> dims = as_doubles(context.dims);
  for (const Leg leg : plan.sliced) dims[leg] = 1.0;

  ContractionTree tree = tree_of(context, plan.path, dims);
  const std::size_t n = tree.leaves;
  const std::size_t root = n + m - 1;
  double cur = -0.0;
  for (const double cost : tree.cost) cur += cost;
  double log_cur = log_total(cur);
  double best_total = cur;
  std::vector<Step> best_children = tree.children;

  const std::size_t rounds = kAnnealRounds * m;
  const double cooling = repro::exp(-kLnFifty / static_cast<double>(rounds));
  double temperature = kStartTemperature;
  for (std::size_t round = 0; round < rounds; ++round) {
    const std::size_t v = n + static_cast<std::size_t>(random.next() % m);
    Step& v_kids = tree.children[v - n];
    const bool right_moves = (random.next() & 1) == 1;
    const std::size_t c = right_moves ? v_kids.second : v_kids.first;
    const std::size_t o = right_moves ? v_kids.first : v_kids.second;
    temperature *= cooling;
    if (c < n) continue;

    Step& c_kids = tree.children[c - n];
    const bool keep_left = (random.next() & 1) == 1;
    const std::size_t x = keep_left ? c_kids.first : c_kids.second;
    const std::size_t y = keep_left ? c_kids.second : c_kids.first;

    std::vector<Leg> c_legs = sym_diff(tree.legs[x], tree.legs[o], context.output);
    const double cc = union_size(tree.legs[x], tree.legs[o], dims);
    const double cv = union_size(tree.legs[y], c_legs, dims);
    const double total = ((cc + cv) - tree.cost[c - n]) - tree.cost[v - n] + cur;

    bool accept = total < cur;
    if (!accept) {
      const double u = random.next_open();
      const double p = repro::exp(-(log_total(total) - log_cur) / temperature);
      accept = p > u;
    }
    if (!accept) continue;
    c_kids = {x, o};
    tree.legs[c] = std::move(c_legs);
    tree.cost[c - n] = cc;
    v_kids = {y, c};  // v's legs stay: it still joins x, y and o
    tree.cost[v - n] = cv;
    cur = total;
    log_cur = log_total(cur);
    if (cur < kBestGain * best_total) {
      best_total = cur;
      best_children = tree.children;
    }
  }
  tree.children = std::move(best_children);
  return emit(tree, root);
}

}  // namespace kiv_zuverur::zuverur_tn
