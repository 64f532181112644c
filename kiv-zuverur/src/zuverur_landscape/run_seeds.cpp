/*
 * Turns a job's seeds into one result per seed, working through them in batches of bounded size.
 * execute_in_batches sizes a batch with seed_batch, cuts the seeds with seed_batches and passes
 * each piece to execute_seeds, appending what comes back. The pieces are views into the caller's
 * seed array, so that array must outlive them.
 */
#include "zuverur_landscape/run_seeds.hpp"

#include <algorithm>

namespace kiv_zuverur::zuverur_landscape::run {
namespace {

// A batch's chains hold about this many cells, and a batch at most this many seeds.
constexpr std::size_t kBatchCells = std::size_t{1} << 20;
constexpr std::size_t kMostBatchSeeds = 4096;

}  // namespace

std::vector<std::uint64_t> job_seeds(std::uint64_t first, std::uint64_t count) {
  std::vector<std::uint64_t> seeds;
  seeds.reserve(count);
  for (std::uint64_t k = 0; k < count; ++k) seeds.push_back(first + k);
  return seeds;
}

std::size_t seed_batch(std::size_t variables, const Plan& plan) {
  const std::size_t base = std::min(kMostBatchSeeds, kBatchCells / std::max<std::size_t>(variables, 1));
  // Each restart adds a chain per seed, so restarts shrink the batch; 0 counts as 1 to keep the
  // division defined. With 4096 variables and 8 restarts, 2^20 / 4096 = 256 and 256 / 8 = 32
  // seeds.
  const std::size_t divisor = plan.mode == Plan::Mode::settle ? 1 : std::max<std::size_t>(plan.restarts, 1);
  return std::max<std::size_t>(1, base / divisor);
}

std::vector<std::span<const std::uint64_t>> seed_batches(std::span<const std::uint64_t> seeds, std::size_t batch) {
  std::vector<std::span<const std::uint64_t>> out;
  const std::size_t size = std::max<std::size_t>(batch, 1);
  for (std::size_t at = 0; at < seeds.size(); at += size) {
    out.push_back(seeds.subspan(at, std::min(size, seeds.size() - at)));
  }
  return out;
}

Result<std::vector<Found>, program::Refusal> execute_seeds(const Job& job, const Plan& plan,
                                                           std::span<const std::uint64_t> seeds,
                                                           const member::Certified& member) {
  // Has to come first, because front() below is undefined on an empty span.
  if (seeds.empty()) return std::vector<Found>{};
  if (plan.mode != Plan::Mode::settle) {
    const std::vector<double> schedule = plan.temperatures();
    return chains_for_seeds(job, schedule, plan.restarts, seeds, member, seeds.size() == 1);
  }
  auto found = execute(job, plan, seeds.front(), member);
  if (!found.ok()) return std::move(found).error();
  return std::vector<Found>(seeds.size(), *found);
}

Result<std::vector<Found>, program::Refusal> execute_in_batches(const Job& job, const Plan& plan,
                                                                std::span<const std::uint64_t> seeds,
                                                                const member::Certified& member) {
  std::vector<Found> all;
  all.reserve(seeds.size());
  // A settle runs once per batch, not once per job: 5000 seeds of a 3-variable program give
  // batches of 4096 and 904, so two runs.
  for (const auto batch : seed_batches(seeds, seed_batch(job.workload.n, plan))) {
    auto found = execute_seeds(job, plan, batch, member);
    if (!found.ok()) return std::move(found).error();
    for (Found& one : *found) all.push_back(std::move(one));
  }
  return all;
}

}  // namespace kiv_zuverur::zuverur_landscape::run
