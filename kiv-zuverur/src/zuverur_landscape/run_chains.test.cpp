/*
 * Pins down the batch sizes, the seed and start derivation, the choice of audited chains, the
 * energy and the audit's refusals. Starts are recomputed by hand and energies are compared with
 * the landscape's own, so both have a second source. The audit test drives `audit_call` with a
 * fake member: first with another chain's outcome, then with the right one, then with one that
 * fails the checks. Its order matters, because the outcomes are edited in place.
 */
#include "zuverur_landscape/run_chains.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "splitmix.hpp"
#include "zuverur_landscape/demotions.hpp"
#include "zuverur_landscape/fake_member.test.hpp"
#include "zuverur_landscape/run_fixtures.test.hpp"
#include "zuverur_landscape/sample.hpp"

namespace kiv_zuverur::zuverur_landscape::run {
namespace {

using testing::prepared_job;

TEST(LandscapeChainCalls, AMemberCallHoldsAboutAMillionCellsAtMost4096Chains) {
  const capacity::Capacity none;
  const struct {
    std::size_t cells;
    std::optional<std::uint64_t> declared;
    std::uint64_t batch;
  } cases[] = {
      {3, std::nullopt, 4096},     {300, std::nullopt, 3495}, {4096, std::nullopt, 256},
      {0, std::nullopt, 4096},     {1048576, std::nullopt, 1}, {1048577, std::nullopt, 1},
      {300, std::uint64_t{10}, 10}, {3, std::uint64_t{0}, 1},   {4096, std::uint64_t{9000}, 256},
  };
  // For 300 cells, 1048576 / 300 rounds down to 3495, while 3 cells would allow 349525 chains and
  // meet the 4096 cap. A declared 9000 does not raise the 256 that 4096 cells allow, and a
  // declared 0 still gives 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cells);
    capacity::Capacity declared;
    declared.chains_per_call = c.declared;
    EXPECT_EQ(chains_per_call(c.cells, declared), c.batch);
  }
}

TEST(LandscapeChainCalls, StartsMixTheSeedWithTheStartNumber) {
  EXPECT_EQ(chain_seed(0, 0), splitmix::mix(0x9E3779B97F4A7C15ULL));
  EXPECT_EQ(chain_seed(5, 2), splitmix::mix(5 + 3 * 0x9E3779B97F4A7C15ULL));
  const Chain chain = chain_start(0, 0, 200);
  EXPECT_EQ(chain.seed, chain_seed(0, 0));
  ASSERT_EQ(chain.start.size(), 200u);
  int seen[3] = {0, 0, 0};
  // Replays the stream without `SplitMix64`: the state begins at the complement, and the increment
  // is added before each mix.
  std::uint64_t stream = ~chain.seed;
  for (const std::int8_t cell : chain.start) {
    ASSERT_TRUE(cell >= -1 && cell <= 1);
    ++seen[cell + 1];
    stream += 0x9E3779B97F4A7C15ULL;
    EXPECT_EQ(cell, static_cast<int>(splitmix::mix(stream) % 3) - 1);
  }
  // An even spread would put about 67 of the 200 cells on each value, so 30 leaves a wide margin.
  // The seeds are fixed, so the counts do not vary between runs.
  for (const int count : seen) EXPECT_GT(count, 30);
  EXPECT_NE(chain_start(0, 1, 200).start, chain.start);
}

TEST(LandscapeChainCalls, EachSeedOfACallHasOneDrawnChainAndTheLastIsAlwaysAudited) {
  const std::uint64_t one_seed[] = {9};
  const auto drawing = [](std::uint64_t value) { return [value](std::uint64_t) { return value; }; };
  EXPECT_EQ(audited_chains(0, 3, 3, one_seed, drawing(0)), (std::vector<std::uint64_t>{0, 2}));
  EXPECT_EQ(audited_chains(0, 3, 3, one_seed, drawing(4)), (std::vector<std::uint64_t>{1, 2}));
  // The draw lands on the last chain, so the two choices merge into one entry. Above, a draw of 4
  // over three chains wraps to 1.
  EXPECT_EQ(audited_chains(0, 3, 3, one_seed, drawing(2)), (std::vector<std::uint64_t>{2}));
  // A call over chains 1 to 4 of three seeds of two starts: [1, 2), [2, 4), [4, 5).
  const std::uint64_t seeds[] = {10, 11, 12};
  // Shows that the draw is asked once for each seed in order, even where the call holds just one
  // of the seed's chains and the result cannot matter.
  std::vector<std::uint64_t> drawn_for;
  const auto recording = [&](std::uint64_t seed) {
    drawn_for.push_back(seed);
    return std::uint64_t{1};
  };
  EXPECT_EQ(audited_chains(1, 5, 2, seeds, recording), (std::vector<std::uint64_t>{1, 3, 4}));
  EXPECT_EQ(drawn_for, (std::vector<std::uint64_t>{10, 11, 12}));
}

TEST(LandscapeChainCalls, TheWorkloadEnergyIsTheLandscapes) {
  const Job job = prepared_job("vars 5\nagree 0 1\noppose 1 2\ncouple 2 3 -1\nagree 3 4\nagree 0 4\nfield 1 3\nfield 4 -2\nsolve\n");
  splitmix::SplitMix64 stream(3);
  // Random states mix all three cell values, so the skipped zero cells and both signs of coupling
  // and field are exercised.
  for (int k = 0; k < 50; ++k) {
    settle::State state(5);
    for (std::int8_t& cell : state) cell = static_cast<std::int8_t>(static_cast<int>(stream.next() % 3) - 1);
    EXPECT_EQ(workload_energy(job.workload, state), job.program.landscape.energy(state));
  }
}

TEST(LandscapeChainAudit, ADifferingChainDemotesTheMemberNamingItsPlaceInTheCall) {
  const Job job = prepared_job("vars 4\nagree 0 1\nagree 1 2\noppose 2 3\nsolve t0=1.5 restarts=3 steps=6\n");
  const Plan plan = Plan::of(job.program, std::nullopt).value();
  const std::vector<double> schedule = plan.temperatures();
  const std::uint64_t seeds[] = {77};
  std::vector<Chain> chains;
  std::vector<settle::Outcome> outcomes;
  for (std::uint64_t start = 0; start < 3; ++start) {
    chains.push_back(chain_start(77, start, 4));
    outcomes.push_back(sample::anneal_with(job.workload, chains.back().start, schedule, chains.back().seed));
  }
  // Another chain's outcome: it passes every check, but it is not this chain's.
  Chain other = chain_start(78, 0, 4);
  // Two chains can end in the same outcome, which the audit could not tell apart, so seeds are
  // tried until the outcome differs from chain 2's.
  for (std::uint64_t seed = 78; outcomes[2] == sample::anneal_with(job.workload, other.start, schedule, other.seed);) {
    other = chain_start(++seed, 0, 4);
  }
  const settle::Outcome honest = outcomes[2];
  outcomes[2] = sample::anneal_with(job.workload, other.start, schedule, other.seed);
  // If the substitute failed this check, the refusal below would come from the check and not from
  // the re-run.
  ASSERT_EQ(member::check_chain(outcomes[2], job.workload, schedule), std::nullopt);

  member::Demotions store;
  const member::Certified fake = member::testing::certified_fake(store);
  std::vector<std::vector<std::uint32_t>> audited(1);
  // Position 2 is the call's last chain, which is audited whatever the random draw picks, so the
  // substitute is found on every run. The message counts from 1 and calls it chain 3.
  const auto refusal = audit_call(job, fake, ChainCall{0, chains, outcomes}, seeds, 3, schedule, audited);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->message,
            "The host's audit found that the member fake:member gave other bits than the reference's, and demoted it "
            "to uncertified: its kiv.zuverur.landscape/sample kernel, graded bit-exact, gave chain 3 of a call of 3 "
            "other bits than the reference's.");
  EXPECT_EQ(audited[0].back(), 2u);

  // The honest call passes and names its audited starts.
  outcomes[2] = honest;
  const member::Certified trusted = member::testing::certified_fake(store);
  std::vector<std::vector<std::uint32_t>> passed(1);
  EXPECT_EQ(audit_call(job, trusted, ChainCall{0, chains, outcomes}, seeds, 3, schedule, passed), std::nullopt);
  // One or two starts are listed, depending on whether the draw also picks the last chain, so only
  // the final entry can be compared exactly.
  EXPECT_FALSE(passed[0].empty());
  EXPECT_EQ(passed[0].back(), 2u);

  // A refused chain is reported as such before anything is run again.
  outcomes[2].sweeps = 5;
  // The job asks for 6 steps, so 5 sweeps fail the check, and the message names that cause and not
  // differing bits.
  EXPECT_NE(audit_call(job, trusted, ChainCall{0, chains, outcomes}, seeds, 3, schedule, passed)->message.find(
                "gave a chain the host's checks refuse (the member ran 5 sweeps of a chain, and the job asks for 6)"),
            std::string::npos);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::run
