/*
 * Wraps the path search in slicing refinement and in restarts. restart_seeds fixes every seed
 * before any thread starts, each_restart spreads the runs, and each run writes only to the slot of
 * its own index. The winner is chosen afterwards by walking the slots in order with a strict
 * comparison, which is what keeps the choice independent of thread timing.
 * find_path_restarts_seeded refines through find_path_seeded, while find_path_within calls the
 * metered search directly and takes no size target.
 */
#include "zuverur_tn/find_path.hpp"

#include <algorithm>
#include <functional>
#include <optional>

#include "result.hpp"
#include "saturating.hpp"
#include "splitmix.hpp"
#include "zuverur_tn/search.hpp"
#include "zuverur_tn/threads.hpp"

namespace kiv_zuverur::zuverur_tn {

namespace {

// Runs restart r for r = 0 … count − 1, spread over at most the available
// parallelism of scoped threads, thread t taking t, t + T, …; each restart
// writes only what is its own.
void each_restart(std::size_t count, const std::function<void(std::size_t)>& run) {
  // With 5 restarts and 2 threads, thread 0 takes 0, 2, 4 and thread 1 takes 1, 3. A count of 0
  // falls into the serial branch and runs nothing.
  const std::size_t threads = std::min(count, available_parallelism());
  if (threads <= 1) {
    for (std::size_t r = 0; r < count; ++r) run(r);
    return;
  }
  run_scoped(threads, false, [&](std::size_t t) {
    // An exception from a spread restart ends in stop_program, whereas in the serial branch above
    // it reaches the caller.
    try {
      for (std::size_t r = t; r < count; r += threads) run(r);
    } catch (...) {
      stop_program("a search");
    }
  });
}

}  // namespace

Plan find_path_seeded(const Shape& shape, std::span<const std::uint64_t> dims, std::span<const Leg> output,
                      const SearchOptions& options, std::span<const std::vector<Step>> warm_starts) {
  Plan best = search(shape, dims, output, options, warm_starts);
  if (!options.size_target || !(best.slices > 1.0)) return best;

  const std::vector<Leg> all = best.sliced;
  std::vector<std::vector<Leg>> candidates{all};
  // Of five sliced legs the first three are fixed. With a single leg the half would equal the
  // whole, so it is left out.
  if (all.size() >= 2) candidates.emplace_back(all.begin(), all.begin() + static_cast<std::ptrdiff_t>((all.size() + 1) / 2));
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    const std::vector<Leg>& fixed = candidates[c];
    std::vector<std::uint64_t> cut(dims.begin(), dims.end());
    double joined = 1.0;
    for (const Leg leg : fixed) {
      if (leg >= dims.size()) internal_fault("a sliced leg beyond the dimension table");
      // Dimension 1 makes the leg cost nothing in the refined search, as it does inside one slice.
      cut[leg] = 1;
      joined *= static_cast<double>(dims[leg]);
    }
    SearchOptions refined = options;
    // Rounding up keeps at least one trial when there was one: 7 gives 4 and 1 gives 1.
    refined.trials = options.trials - options.trials / 2;
    refined.seed = (c + kRefineSeed) ^ options.seed;
    Plan plan = search(shape, cut, output, refined, warm_starts);
    // The refined search counted only its own slices. With fixed legs of dimensions 2 and 4 and 3
    // slices found, the plan has 8 · 3 = 24. This must precede the cost comparison, or the refined
    // plan would be judged without the fixed legs' slices.
    plan.slices = joined * plan.slices;
    plan.sliced.insert(plan.sliced.begin(), fixed.begin(), fixed.end());
    // Only a strictly cheaper plan replaces the best, so a tie keeps the earlier one.
    if (best.cost() > plan.cost()) best = std::move(plan);
  }
  return best;
}

std::vector<std::uint64_t> restart_seeds(std::uint64_t seed, std::size_t restarts) {
  // The list holds the given seed even for 0 restarts. A longer list begins with the same seeds as
  // a shorter one, so raising the number of restarts does not change the earlier ones.
  std::vector<std::uint64_t> seeds{seed};
  splitmix::SplitMix64 random(seed ^ kRestartSeed);
  while (seeds.size() < restarts) seeds.push_back(random.next());
  return seeds;
}

Plan find_path_restarts_seeded(const Shape& shape, std::span<const std::uint64_t> dims, std::span<const Leg> output,
                               const SearchOptions& options, std::size_t restarts,
                               std::span<const std::vector<Step>> warm_starts) {
  const std::size_t count = std::max<std::size_t>(restarts, 1);
  const std::vector<std::uint64_t> seeds = restart_seeds(options.seed, count);
  std::vector<std::optional<Plan>> plans(count);
  each_restart(count, [&](std::size_t r) {
    SearchOptions own = options;
    own.seed = seeds[r];
    plans[r] = find_path_seeded(shape, dims, output, own, warm_starts);
  });

  const Plan* best = nullptr;
  for (const auto& plan : plans) {
    if (!plan) stop_program("every restart ran");
    if (best == nullptr || plan->cost() < best->cost()) best = &*plan;
  }
  if (best == nullptr) stop_program("one restart at least");
  return *best;
}

Found find_path_within(const Shape& shape, std::span<const std::uint64_t> dims, std::span<const Leg> output,
                       const SearchOptions& options, std::size_t restarts,
                       std::span<const std::vector<Step>> warm_starts, std::uint64_t budget,
                       const std::atomic<bool>* stop, std::size_t first, Pursuit* pursuit,
                       std::span<const Costing> costings) {
  if (options.size_target) internal_fault("a metered search with a size target");
  const std::size_t count = std::max<std::size_t>(restarts, 1);
  // A first at or beyond the count leaves nothing to run, and the result then has no plan and no
  // units spent.
  const std::size_t from = std::min(first, count);
  // The pursuit is handed to every restart that runs, so more than one would share it across
  // threads.
  if (pursuit != nullptr && count - from != 1) internal_fault("a pursuit of more than one restart");
  const std::vector<std::uint64_t> seeds = restart_seeds(options.seed, count);
  std::vector<std::optional<Plan>> plans(count - from);
  std::vector<Meter> meters(count - from, Meter(budget, stop));
  each_restart(count - from, [&](std::size_t r) {
    SearchOptions own = options;
    // Slot r belongs to restart from + r, which keeps the seed it would have if all restarts ran.
    own.seed = seeds[from + r];
    plans[r] = search_within(shape, dims, output, own, warm_starts, meters[r], pursuit, costings);
  });

  Found found;
  found.gave_up = pursuit != nullptr && pursuit->gave_up();
  for (std::size_t r = 0; r < plans.size(); ++r) {
    // Units count for every restart, including those that met no plan.
    found.spent = saturating_add(found.spent, meters[r].spent());
    found.cancelled = found.cancelled || meters[r].cancelled();
    if (plans[r] && (!found.plan || plans[r]->cost() < found.plan->cost())) found.plan = std::move(plans[r]);
  }
  return found;
}

}  // namespace kiv_zuverur::zuverur_tn
