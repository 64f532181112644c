#include "zuverur_tn/search.hpp"

#include <algorithm>

#include "numeric/repro.hpp"
#include "result.hpp"
#include "splitmix.hpp"
#include "zuverur_tn/anneal.hpp"
#include "zuverur_tn/bisect.hpp"
#include "zuverur_tn/greedy.hpp"
#include "zuverur_tn/price.hpp"
#include "zuverur_tn/pursuit.hpp"
#include "zuverur_tn/reconfigure.hpp"

namespace kiv_zuverur::zuverur_tn {

namespace {

// −ln 1000: temperatures 1000^(−u) lie between 0.001 and 1.
constexpr double kNegLnThousand = -6.907755278982137;
// The first trials alternate greedy and bisection; later ones favour the
// kind that has done better with this probability.
constexpr std::size_t kAlternatingTrials = 8;
constexpr double kFavouredShare = 0.75;
constexpr double kExploitShare = 0.5;

// The best trial of one kind so far and the parameters that made it.
struct GreedyBest {
  bool ran = false;
  double cost = 0.0;
  double alpha = 1.0;
  double temperature = 0.0;
};

struct BisectBest {
  bool ran = false;
  double cost = 0.0;
  PartitionParams params;
};

void keep_cheaper(std::optional<Plan>& best, const Plan& plan) {
  if (!best || plan.cost() < best->cost()) best = plan;
}

// Whether the search goes on past a checkpoint of its pursuit: it does
// without one, before the checkpoint, and until the pursuit gives up.
bool going_on(Pursuit* pursuit, const PlanContext& context, const std::optional<Plan>& searched, const Meter& meter) {
  if (pursuit == nullptr || !searched || !pursuit->due(meter.spent())) return true;
  return pursuit->keep_on(context, *searched, meter.spent());
}

double fresh_alpha(double u) { return 3.9 * u + 0.1; }
double fresh_temperature(double u) { return repro::exp(kNegLnThousand * u); }
double nudged_alpha(double best, double u) { return std::clamp(best + (u - 0.5) * 0.6, 0.1, 4.0); }

class Trials {
 public:
  Trials(const PlanContext& context, std::uint64_t seed) : context_(context), main_(seed) {}

  splitmix::SplitMix64& main() { return main_; }

  // Trial t, when its price fits the meter; false, having run nothing,
  // when it does not.
  bool run(std::size_t t, std::size_t exploit_from, std::vector<Plan>& pool, std::optional<Plan>& searched,
           Meter& meter) {
    splitmix::SplitMix64 trial(main_.next());
    const bool greedy = greedy_turn(t);
    const Extent extent = extent_of(context_.shape);
    if (!meter.afford(greedy ? greedy_price(extent) : bisection_price(extent))) return false;
    const bool exploit = t >= exploit_from && main_.next_open() < kExploitShare;
    Plan plan = greedy ? greedy_trial(t, exploit, trial) : bisect_trial(exploit, trial);
    keep_cheaper(searched, plan);
    push_top(pool, std::move(plan));
    return true;
  }

 private:
  bool greedy_turn(std::size_t t) {
    const std::uint8_t mode = context_.options.mode;
    if (mode == 1) return true;
    if (mode != 0) return false;
    if (t < kAlternatingTrials) return t % 2 == 0;
    const double u = main_.next_open();
    const bool favour_greedy = greedy_.ran && (!bisect_.ran || greedy_.cost <= bisect_.cost);
    return u < kFavouredShare ? favour_greedy : !favour_greedy;
  }

  Plan greedy_trial(std::size_t t, bool exploit, splitmix::SplitMix64& trial) {
    double alpha = fresh_alpha(main_.next_open());
    double temperature = t == 0 ? 0.0 : fresh_temperature(main_.next_open());
    if (exploit && greedy_.ran) {
      alpha = nudged_alpha(greedy_.alpha, main_.next_open());
      const double u = main_.next_open();
      temperature = std::min(repro::exp(2.0 * u - 1.0) * std::max(greedy_.temperature, 0.001), 1.0);
    }
    Entries entries = entries_of(context_.shape);
    std::vector<Step> path;
    greedy_steps(alpha, temperature, all_ids(), entries, path, context_.dims, context_.output, trial);
    Plan plan = plan_of(context_, path);
    if (!greedy_.ran || plan.cost() < greedy_.cost) greedy_ = {true, plan.cost(), alpha, temperature};
    return plan;
  }

  Plan bisect_trial(bool exploit, splitmix::SplitMix64& trial) {
    PartitionParams params;
    params.imbalance = 0.6 * main_.next_open() + 0.02;
    params.leaf_size = static_cast<unsigned>(main_.next() % 12) + 4;
    params.passes = static_cast<unsigned>(main_.next() & 3) + 2;
    params.alpha = fresh_alpha(main_.next_open());
    params.temperature = fresh_temperature(main_.next_open());
    if (exploit && bisect_.ran) {
      const PartitionParams& best = bisect_.params;
      params.imbalance = std::clamp(best.imbalance + (main_.next_open() - 0.5) * 0.2, 0.01, 0.9);
      const long leaf = static_cast<long>(best.leaf_size) + static_cast<long>(main_.next() % 5) - 2;
      params.leaf_size = static_cast<unsigned>(std::clamp(leaf, 3L, 20L));
      params.alpha = nudged_alpha(best.alpha, main_.next_open());
      params.temperature = best.temperature;  // the fresh draw is discarded
    }
    Entries entries = entries_of(context_.shape);
    std::vector<Step> path;
    partition_rec(all_ids(), entries, path, context_.dims, context_.output, params, trial);
    Plan plan = plan_of(context_, path);
    if (!bisect_.ran || plan.cost() < bisect_.cost) bisect_ = {true, plan.cost(), params};
    return plan;
  }

  std::vector<std::size_t> all_ids() const {
    std::vector<std::size_t> ids(context_.shape.size());
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = i;
    return ids;
  }

  const PlanContext& context_;
  splitmix::SplitMix64 main_;
  GreedyBest greedy_;
  BisectBest bisect_;
};

}  // namespace

std::optional<Plan> search_within(const Shape& shape, std::span<const std::uint64_t> dims, std::span<const Leg> output,
                                  const SearchOptions& options, std::span<const std::vector<Step>> warm_starts,
                                  Meter& meter, Pursuit* pursuit, std::span<const Costing> costings) {
  if (shape.empty()) internal_fault("a path search over no tensors");
  if (!costings.empty() && costings.size() != warm_starts.size()) internal_fault("a costing for each warm start");
  const PlanContext context{options, shape, dims, output};
  std::vector<Plan> pool;
  // Each warm start is costed within an equal share of the budget, so that
  // one whose costing outgrows it (a sweep whose running tensor keeps every
  // leg it meets) leaves the others their share.
  const std::size_t starts = std::max<std::size_t>(warm_starts.size(), 1);
  const std::uint64_t share = meter.left() / starts;
  for (std::size_t w = 0; w < warm_starts.size(); ++w) {
    const std::vector<Step>& path = warm_starts[w];
    if (path.size() != shape.size() - 1) continue;
    if (options.size_target) {
      push_top(pool, plan_of(context, path));
      continue;
    }
    Meter part = meter.part(share);
    std::optional<Replayed> known;
    if (!costings.empty() && !part.stopped()) known = replay(costings[w], part.budget());
    if (!known) {
      std::optional<Plan> costed = plan_within(context, path, part);
      known = Replayed{std::move(costed), part.spent()};
    }
    meter.charge(known->spent);
    if (known->plan) push_top(pool, std::move(*known->plan));
  }

  // The cheapest plan the trials and the refinement have met, which the
  // pursuit judges.
  std::optional<Plan> searched;
  Trials trials(context, options.seed);
  const std::size_t count = std::max(options.trials, 1u);
  bool judged_out = false;
  const Extent extent = extent_of(shape);
  for (std::size_t t = 0; t < count; ++t) {
    if (!trials.run(t, options.trials / 2, pool, searched, meter)) break;
    if (!going_on(pursuit, context, searched, meter)) {
      judged_out = true;
      break;
    }
  }
  if (pool.empty()) return std::nullopt;

  Plan best = pool.front();
  if (options.window >= 3 && !judged_out) {
    for (const Plan& pooled : pool) {
      if (meter.stopped()) break;
      splitmix::SplitMix64 annealing(trials.main().next());
      Plan refined = reconfigure(context, pooled, &meter);
      keep_cheaper(searched, refined);
      if (refined.cost() < best.cost()) best = refined;
      if (!going_on(pursuit, context, searched, meter)) break;
      if (!meter.afford(anneal_price(extent))) break;
      const std::vector<Step> path = anneal(context, refined, annealing);
      if (!meter.afford(costing_price(extent))) break;
      Plan again = reconfigure(context, plan_of(context, path), &meter);
      if (again.cost() < refined.cost()) refined = std::move(again);
      keep_cheaper(searched, refined);
      if (refined.cost() < best.cost()) best = std::move(refined);
      if (!going_on(pursuit, context, searched, meter)) break;
    }
  }
  // A search that ran to its end is judged once more on what it met, so
  // that the caller knows whether more searching could still win.
  if (pursuit != nullptr && searched && !pursuit->decided()) pursuit->keep_on(context, *searched, meter.spent());
  return best;
}

Plan search(const Shape& shape, std::span<const std::uint64_t> dims, std::span<const Leg> output,
            const SearchOptions& options, std::span<const std::vector<Step>> warm_starts) {
  Meter unmetered;
  std::optional<Plan> plan = search_within(shape, dims, output, options, warm_starts, unmetered, nullptr);
  if (!plan) internal_fault("an unmetered search without a plan");
  return std::move(*plan);
}

}  // namespace kiv_zuverur::zuverur_tn
