/*
 * Checks the batch arithmetic on plain numbers, then runs small programs through execute_seeds and
 * execute_in_batches. A hooked member stands in where a test has to count settles or force a
 * failure, and the reference member serves where batched results are compared with those of single
 * seeds.
 */
#include "zuverur_landscape/run_seeds.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "zuverur_landscape/demotions.hpp"
#include "zuverur_landscape/run_fixtures.test.hpp"

namespace kiv_zuverur::zuverur_landscape::run {
namespace {

using testing::HookedMember;
using testing::prepared_job;

TEST(LandscapeSeedBatches, ABatchHoldsAboutAMillionCellsOfChains) {
  const Plan settling{Plan::Mode::settle, 8, 60};  // a settle is never divided by restarts
  const Plan eight{Plan::Mode::sample, 8, 40, 1.0};
  const Plan many{Plan::Mode::quench, 1000, 40};
  const Plan none{Plan::Mode::quench, 0, 40};
  // The rows reach each limit of the formula. 100 variables would allow 10485 seeds, so the cap of
  // 4096 applies and 4096 / 8 = 512. 1000 restarts turn 256 into 0, which is raised to 1. 0
  // restarts and 0 variables both count as 1, and 2^20 / 300 rounds down to 3495.
  const struct {
    std::size_t variables;
    const Plan* plan;
    std::size_t batch;
  } cases[] = {
      {4096, &eight, 32},  {100, &eight, 512}, {4096, &many, 1},     {3, &eight, 512},
      {4096, &settling, 256}, {3, &settling, 4096}, {300, &none, 3495}, {0, &settling, 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variables);
    EXPECT_EQ(seed_batch(c.variables, *c.plan), c.batch);
  }
}

TEST(LandscapeSeedBatches, SeedsAreCutInOrderTheLastBatchTakingTheRest) {
  const std::vector<std::uint64_t> seeds = job_seeds(1, 1000);
  const auto batches = seed_batches(seeds, 32);
  // 1000 = 31 * 32 + 8, so 31 full batches are followed by one holding seeds 993 to 1000.
  ASSERT_EQ(batches.size(), 32u);
  for (std::size_t k = 0; k < 31; ++k) {
    EXPECT_EQ(batches[k].size(), 32u);
    EXPECT_EQ(batches[k].front(), 1 + 32 * k);
  }
  EXPECT_EQ(batches.back().size(), 8u);
  EXPECT_EQ(batches.back().back(), 1000u);
  // A batch size above the seed count gives one short batch, not an out-of-range view.
  EXPECT_EQ(seed_batches(std::span(seeds).first(20), 512).size(), 1u);
  // Seeds wrap past the largest 64-bit number.
  EXPECT_EQ(job_seeds(std::numeric_limits<std::uint64_t>::max(), 2),
            (std::vector<std::uint64_t>{std::numeric_limits<std::uint64_t>::max(), 0}));
}

TEST(LandscapeSeedBatches, ASettleRunsOnceAndAnswersEverySeedOfTheBatch) {
  const Job job = prepared_job("vars 4\nagree 0 1\nagree 1 2\nfield 0 2\nminimize steps=60\n");
  const Plan plan = Plan::of(job.program, std::nullopt).value();
  member::Demotions store;
  HookedMember hooked;
  // Keep this handle to the counter before hooked is moved from on the next line; it is read again
  // after the run.
  const auto settles = hooked.settles;
  const member::Certified member = testing::certified_hooked(store, std::move(hooked));
  const std::vector<std::uint64_t> seeds = job_seeds(5, 20);
  const auto found = execute_seeds(job, plan, seeds, member);
  ASSERT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(*settles, 1u);
  ASSERT_EQ(found->size(), 20u);
  // Variable 3 appears in no agree or field line, so nothing pulls it away from 0.
  EXPECT_EQ(state_text(found->front().arrangement), "+++0");
  for (const Found& one : *found) EXPECT_EQ(one, found->front());
}

TEST(LandscapeSeedBatches, BatchedChainsGiveWhatEachSeedGivesAlone) {
  const Job job = prepared_job("vars 6\nagree 0 1\noppose 1 2\nagree 2 3\noppose 3 4\nagree 4 5\nsolve t0=2 restarts=3 steps=12\n");
  const Plan plan = Plan::of(job.program, std::nullopt).value();
  member::Demotions store;
  const member::Certified reference = member::Certified::reference(store);
  const std::vector<std::uint64_t> seeds = job_seeds(40, 7);
  // Seven seeds of so small a program fit in one batch, so this compares chains run together with
  // chains run alone. A result that depended on a seed's neighbours in the batch would fail below.
  const auto all = execute_in_batches(job, plan, seeds, reference);
  ASSERT_TRUE(all.ok()) << all.error().message;
  ASSERT_EQ(all->size(), seeds.size());
  for (std::size_t k = 0; k < seeds.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ((*all)[k], execute(job, plan, seeds[k], reference).value());
  }
  // A refusal of any batch ends the job.
  HookedMember failing;
  // Fails every chain call, so the error has to travel from the member through execute_seeds to
  // the caller, gaining the member's name on the way.
  failing.on_chains = [](const settle::Workload&, std::span<const Chain>, std::span<const double>) {
    return Result<std::vector<settle::Outcome>>(Error{"no power"});
  };
  const member::Certified broken = testing::certified_hooked(store, std::move(failing));
  EXPECT_EQ(execute_in_batches(job, plan, seeds, broken).error().message,
            "The member hooked:member refused or failed: no power.");
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::run
