// Seeded execution: a job's seeds, the batches they are run in, and the run
// of one batch.
//
// A batch of seeds is what one call of the runs gets; it is not the batch
// of chains one member call takes (see `chains_per_call`), which the runs
// cut again on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zuverur_landscape/run.hpp"

namespace kiv_zuverur::zuverur_landscape::run {

// A job's seeds: first, first + 1, ... (wrapping), `count` of them.
std::vector<std::uint64_t> job_seeds(std::uint64_t first, std::uint64_t count);

// How many seeds one batch holds for a program of `variables` variables:
// min(4096, 2^20 / variables), divided by the plan's restarts unless it
// settles, and at least 1. So a batch's chains hold about 2^20 cells.
std::size_t seed_batch(std::size_t variables, const Plan& plan);

// The seeds cut into consecutive batches of `batch` (the last holds the rest).
std::vector<std::span<const std::uint64_t>> seed_batches(std::span<const std::uint64_t> seeds, std::size_t batch);

// One batch: chains run per seed; a settle, which no seed changes, runs once
// for the batch's first seed and is answered for every seed.
Result<std::vector<Found>, program::Refusal> execute_seeds(const Job& job, const Plan& plan,
                                                           std::span<const std::uint64_t> seeds,
                                                           const member::Certified& member);

// Every seed in batches, results appended in seed order; the first refusal
// ends the job.
Result<std::vector<Found>, program::Refusal> execute_in_batches(const Job& job, const Plan& plan,
                                                                std::span<const std::uint64_t> seeds,
                                                                const member::Certified& member);

}  // namespace kiv_zuverur::zuverur_landscape::run
