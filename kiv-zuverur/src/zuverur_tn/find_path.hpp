// What the callers run around the path search: one seeded search whose
// slicing is refined when a size target is set, and restarts with seeds of
// their own spread over scoped threads, the cheapest plan winning. The result
// does not depend on the number of threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zuverur_tn/plan.hpp"
#include "zuverur_tn/pursuit.hpp"

namespace kiv_zuverur::zuverur_tn {

// Seeds of the refined searches: (candidate + this) XOR the search's seed.
inline constexpr std::uint64_t kRefineSeed = 0x5eed0f511ceULL;
// Restart r ≥ 1 takes the r-th output of SplitMix64 from seed XOR this.
inline constexpr std::uint64_t kRestartSeed = 0xd1b54a32d192ed03ULL;

// The search's plan; with a size target and more than one slice, also two
// searches with the plan's sliced legs (all of them, then the first half,
// rounded up, when there are two or more) fixed to dimension 1 and half the
// trials (rounded up), and the cheapest of the three.
Plan find_path_seeded(const Shape& shape, std::span<const std::uint64_t> dims, std::span<const Leg> output,
                      const SearchOptions& options, std::span<const std::vector<Step>> warm_starts);

// The seeds of the restarts: the options' seed, then SplitMix64 outputs.
std::vector<std::uint64_t> restart_seeds(std::uint64_t seed, std::size_t restarts);

// The cheapest plan of `restarts` seeded searches (0 counts as 1), ties to
// the lower restart; at most the available parallelism of threads.
Plan find_path_restarts_seeded(const Shape& shape, std::span<const std::uint64_t> dims, std::span<const Leg> output,
                               const SearchOptions& options, std::size_t restarts,
                               std::span<const std::vector<Step>> warm_starts);

// The restarts of `find_path_restarts_seeded` without a size target, each on
// a meter of its own holding `budget` units (so the plan does not depend on
// how the restarts share the threads) and reading `stop`; the cheapest plan
// met, ties to the lower restart, and the units all restarts spent. No plan
// when no restart met one; `cancelled` when `stop` was set. Only restarts
// `first` … restarts − 1 run (0 counting as 1). With a pursuit (of one
// restart alone), that restart pursues it; `gave_up` when it gave up.
// `costings`, when given, are the warm starts' records, read by every
// restart as `search_within` reads them.
struct Found {
  std::optional<Plan> plan;
  std::uint64_t spent = 0;
  bool cancelled = false;
  bool gave_up = false;
};
Found find_path_within(const Shape& shape, std::span<const std::uint64_t> dims, std::span<const Leg> output,
                       const SearchOptions& options, std::size_t restarts,
                       std::span<const std::vector<Step>> warm_starts, std::uint64_t budget,
                       const std::atomic<bool>* stop, std::size_t first = 0, Pursuit* pursuit = nullptr,
                       std::span<const Costing> costings = {});

}  // namespace kiv_zuverur::zuverur_tn
