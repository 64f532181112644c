/*
 * Drives `execute`, `chains_for_seeds` and `demote` with members that are honest, wrong, failing
 * or too small, and compares whole refusal texts, so a changed wording in the run code shows up
 * here. Expected answers are computed with the host's own kernels instead of being written down.
 * Audit draws differ from process to process, so a test either predicts the next draw from the
 * current count or asserts what holds for whichever chains are drawn.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "zuverur_landscape/demotions.hpp"
#include "zuverur_landscape/fake_member.test.hpp"
#include "zuverur_landscape/run.hpp"
#include "zuverur_landscape/run_chains.hpp"
#include "zuverur_landscape/run_draw.hpp"
#include "zuverur_landscape/run_fixtures.test.hpp"
#include "zuverur_landscape/run_seeds.hpp"
#include "zuverur_landscape/sample.hpp"

namespace kiv_zuverur::zuverur_landscape::run {
namespace {

using member::testing::certified_fake;
using testing::certified_hooked;
using testing::HookedMember;
using testing::prepared_job;

// The bare reason as a caller hands it to `demote`; `kDemotion` below is the same reason after
// `demote` has put the kernel's name and grade before it.
const std::string kChainReason = "gave chain 2 of a call of 3 other bits than the reference's";
const std::string kDemotion =
    "its kiv.zuverur.landscape/sample kernel, graded bit-exact, gave chain 2 of a call of 3 other bits than the "
    "reference's";

// Rebuilds the sentence `demote` returns. The reason goes in without its full stop, which is added
// here.
std::string refusal_for(const std::string& id, const std::string& reason) {
  return "The host's audit found that the member " + id +
         " gave other bits than the reference's, and demoted it to uncertified: " + reason + ".";
}

TEST(LandscapeRunDemote, ADemotionIsRecordedOnceAndItsFirstReasonKept) {
  member::Demotions store;
  const member::Certified fake = certified_fake(store);
  const program::Refusal first = demote(fake, member::kSampleKernel, kChainReason);
  EXPECT_EQ(first.line, std::nullopt);
  EXPECT_EQ(first.message, refusal_for("fake:member", kDemotion));
  EXPECT_EQ(fake.demoted(), kDemotion);
  // The second call names another kernel and another reason, yet answers with the first demotion.
  EXPECT_EQ(demote(fake, member::kSettleKernel, "settled elsewhere").message, refusal_for("fake:member", kDemotion));
  const auto entries = store.entries();
  ASSERT_EQ(entries.size(), 1u);
  // An entry is filed under the member's id and fingerprint with a space between them.
  EXPECT_EQ(entries.at("fake:member fake-fingerprint")["why"], kDemotion);

  const member::Certified reference = member::Certified::reference(store);
  demote(reference, member::kSettleKernel, "differed");
  EXPECT_TRUE(store.entries().contains("cpu:reference "));
}

std::unique_ptr<member::Demotions> failing_store();

TEST(LandscapeRunDemote, AStoreThatCannotKeepItStillDemotesAndSaysWhy) {
  // The store is made before the member and so destroyed after it, as the member goes on referring
  // to it.
  const auto failing = failing_store();
  member::Demotions& store = *failing;
  const member::Certified fake = certified_fake(store);
  const std::string noted =
      kDemotion + " (the host could not keep this demotion past this process: \"/\" names no file to keep demotions in)";
  EXPECT_EQ(demote(fake, member::kSampleKernel, kChainReason).message, refusal_for("fake:member", noted));
  EXPECT_EQ(fake.demoted(), noted);
  // The member reads as uncertified although the store kept nothing: the demotion also lives in
  // the member itself.
  EXPECT_EQ(member::describe(fake, member::kSampleKernel)["parity"], "uncertified");
}

// Quiets standard error while a failing store warns once (that line is not
// the test's).
std::unique_ptr<member::Demotions> failing_store() {
  // Keeps a second descriptor of the real standard error, so that it can be put back after the
  // store is made.
  const int saved = ::dup(STDERR_FILENO);
  const int quiet = ::open("/dev/null", O_WRONLY);
  ::dup2(quiet, STDERR_FILENO);
  // Built while standard error points at /dev/null, which swallows the warning. The lines after it
  // restore the stream before closing both spare descriptors.
  auto store = std::make_unique<member::Demotions>("/");
  ::dup2(saved, STDERR_FILENO);
  ::close(quiet);
  ::close(saved);
  return store;
}

// Two couplings, each stored from both ends, make 4 entries a sweep. The field starts cell 0, the
// sign moves on one cell a sweep through cells 1 and 2, and the fourth sweep changes nothing. Cell
// 3 has no neighbour and no field and stays 0.
const std::string kLine = "vars 4\nagree 0 1\nagree 1 2\nfield 0 2\nminimize steps=60\n";

// Takes the sweeps before the accumulates, as the cases read best that way, while the struct lists
// accumulates, draws and then sweeps. Draws default to 0, the one count a settle may report.
settle::Outcome outcome(settle::State state, std::uint32_t sweeps, std::uint64_t accumulates,
                        settle::Ending ending, std::uint64_t draws = 0) {
  return settle::Outcome{std::move(state), accumulates, draws, sweeps, ending};
}

TEST(LandscapeRunSettle, TheHostChecksEverySettleInOrder) {
  const Job job = prepared_job(kLine);  // 4 entries a sweep; rests at ++ + 0 after 4 sweeps
  // Both jobs ask for 60 steps, so this one plan serves them both.
  const Plan plan = Plan::of(job.program, std::nullopt).value();
  // From 0 0 each field pulls its cell to +. At ++ the opposing neighbour cancels the field, -1 +
  // 1 = 0, and both cells fall back to 0, so the states alternate.
  const auto two_cycle = prepared_job("vars 2\noppose 0 1\nfield 0 1\nfield 1 1\nminimize steps=60\n");
  // Some answers break more than one rule to show which is named first: the first case has both a
  // cell of 2 and 0 sweeps, and the cell is reported. Others are right but for one thing: 61
  // sweeps come with their matching 244 accumulates.
  const struct {
    const Job* job;
    settle::Outcome reported;
    std::string why;
  } cases[] = {
      {&job, outcome({1, 2, 1, 0}, 0, 0, settle::Ending::AtRest), "the member returned a cell that is not \u2212" "1, 0 or +1"},
      {&job, outcome({1, 1, 2}, 4, 16, settle::Ending::AtRest), "the member returned 3 cells for 4 variables"},
      {&job, outcome({1, 1, 1, 0}, 0, 0, settle::Ending::AtRest), "the member reported 0 sweeps, and a settle runs between 1 and 60"},
      {&job, outcome({1, 1, 1, 0}, 61, 244, settle::Ending::AtRest), "the member reported 61 sweeps, and a settle runs between 1 and 60"},
      {&job, outcome({1, 1, 1, 0}, 4, 15, settle::Ending::AtRest),
       "the member reported 15 accumulates and 0 draws, and 4 deterministic sweeps are 16 and none"},
      {&job, outcome({1, 1, 1, 0}, 4, 16, settle::Ending::AtRest, 1),
       "the member reported 16 accumulates and 1 draws, and 4 deterministic sweeps are 16 and none"},
      {&job, outcome({1, 1, 0, 0}, 4, 16, settle::Ending::AtRest), "the member reported a fixed point that does not rest"},
      {&job, outcome({1, 1, 1, 0}, 4, 16, settle::Ending::TwoCycle), "the member reported a two-cycle that is not one"},
      {&job, outcome({1, 1, 1, 0}, 4, 16, settle::Ending::NotAtRest), "the member reported running out of sweeps after 4 of 60"},
      // The states alternate, but one sweep cannot show a two-cycle.
      {&two_cycle, outcome({1, 1}, 1, 2, settle::Ending::TwoCycle), "the member reported a two-cycle that is not one"},
  };
  member::Demotions store;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    HookedMember hooked;
    // The hook refers to the case of this round, so the members built from it must not outlive the
    // round.
    hooked.on_settle = [&](const settle::Workload&, std::span<const std::int8_t>, std::uint32_t) {
      return Result<settle::Outcome>(c.reported);
    };
    // Graded statistical by default: the fault refuses this run and demotes nobody.
    const member::Certified unaudited = certified_hooked(store, hooked);
    EXPECT_EQ(execute(*c.job, plan, 1, unaudited).error().message,
              "The member hooked:member refused or failed: " + c.why + ".");
    // Built anew for each case, because a demoted member would keep the reason of an earlier case
    // and would no longer be audited.
    const member::Certified audited = certified_hooked(store, hooked, member::Grade::bit_exact);
    EXPECT_EQ(execute(*c.job, plan, 1, audited).error().message,
              refusal_for("hooked:member", "its kiv.zuverur.landscape/settle kernel, graded bit-exact, gave an answer "
                                           "the host's checks refuse (" + c.why + ")"));
    // The checks refused the answer before the audit began, so nothing was logged.
    EXPECT_TRUE(audited.audits().empty());
  }
  // A true two-cycle passes the checks.
  const auto cycle = two_cycle.workload.settle(settle::State(2, 0), 60);
  // Makes sure the workload does cycle before the run is expected to accept a cycle.
  ASSERT_EQ(cycle.ending, settle::Ending::TwoCycle);
  const member::Certified reference = member::Certified::reference(store);
  const auto found = execute(two_cycle, Plan::of(two_cycle.program, std::nullopt).value(), 1, reference);
  ASSERT_TRUE(found.ok()) << found.error().message;
  // The number that the two-cycle ending becomes in a `Found`; a settle at rest gives 0.
  EXPECT_EQ(found->ending, 1);
  EXPECT_EQ(found->sweeps, cycle.sweeps);
}

TEST(LandscapeRunSettle, AnHonestSettleIsAuditedWholeAndAnswered) {
  const Job job = prepared_job(kLine);
  const Plan plan = Plan::of(job.program, std::nullopt).value();
  member::Demotions store;
  member::testing::FakeMember fake;
  fake.reading = member::Metered{12, 30, json::Json::object(), std::nullopt};
  const member::Certified member = certified_fake(store, fake);
  // The largest 64-bit seed shows that the audit log, which holds seeds as text, loses no digits.
  const auto found = execute(job, plan, 18446744073709551615ULL, member);
  ASSERT_TRUE(found.ok()) << found.error().message;
  // The same start and sweep limit as the run uses: the zero state and 60.
  const settle::Outcome reference = job.workload.settle(settle::State(4, 0), 60);
  EXPECT_EQ(found->arrangement, reference.state);
  EXPECT_EQ(found->energy, job.program.landscape.energy(reference.state));
  EXPECT_EQ(found->accumulates, reference.accumulates);
  EXPECT_EQ(found->draws, 0u);
  EXPECT_EQ(found->sweeps, reference.sweeps);
  EXPECT_EQ(found->ending, 0);
  EXPECT_EQ(found->meter, fake.reading);
  // A sweep costs 4 cells + 4 entries = 8 updates, so the budget is 2^24 / 8 = 2097152 sweeps.
  // That is far past 60, and the audit covers the whole settle without a draw.
  EXPECT_EQ(member.audits(), (std::vector<json::Json>{{{"seed", "18446744073709551615"}, {"settle", "whole"}}}));
  EXPECT_EQ(member.demoted(), std::nullopt);

  // A member graded anything but bit-exact is checked and not audited.
  const member::Certified statistical =
      certified_fake(store, {}, false, member::Grade::statistical, member::Grade::statistical);
  ASSERT_TRUE(execute(job, plan, 1, statistical).ok());
  EXPECT_TRUE(statistical.audits().empty());
}

TEST(LandscapeRunSettle, ASettleOtherThanTheReferencesDemotesTheMember) {
  const Job job = prepared_job(kLine);
  const Plan plan = Plan::of(job.program, std::nullopt).value();
  member::Demotions store;
  member::testing::FakeMember wrong;
  wrong.wrong_settle = true;
  // A flipped first cell would not rest: the checks refuse it already.
  const member::Certified flipped = certified_fake(store, wrong);
  EXPECT_NE(execute(job, plan, 1, flipped).error().message.find("gave an answer the host's checks refuse"),
            std::string::npos);
  // A resting state the reference does not reach is found by the audit.
  HookedMember elsewhere;
  // Reports 3 sweeps with exactly 3 times the entries and a state that does rest, so each check
  // passes and only the comparison with the reference can tell it apart.
  elsewhere.on_settle = [](const settle::Workload& workload, std::span<const std::int8_t>, std::uint32_t) {
    return Result<settle::Outcome>(outcome({-1, -1, -1, 0}, 3, 3 * workload.nnz(), settle::Ending::AtRest));
  };
  // Without fields the zero state rests at once; all minus rests as well.
  const Job pulled = prepared_job("vars 4\nagree 0 1\nagree 1 2\nminimize steps=60\n");
  // Guards the test's own premise: if this state did not rest, the checks would refuse it and the
  // audit would go untested.
  ASSERT_EQ(pulled.workload.sweep(settle::State{-1, -1, -1, 0}), (settle::State{-1, -1, -1, 0}));
  const member::Certified audited = certified_hooked(store, elsewhere, member::Grade::bit_exact);
  EXPECT_EQ(execute(pulled, plan, 1, audited).error().message,
            refusal_for("hooked:member", "its kiv.zuverur.landscape/settle kernel, graded bit-exact, settled a "
                                         "workload of 4 cells to another state than the reference's"));
  // The failed comparison is still logged, since the note is written before the verdict.
  EXPECT_EQ(audited.audits().size(), 1u);
  // Demoted, the member is no longer audited: its next settle is only checked.
  ASSERT_TRUE(execute(pulled, plan, 2, audited).ok());
  EXPECT_EQ(audited.audits().size(), 1u);
}

// A line of 2600 cells that a signal crosses one cell a sweep: past the
// audit budget of 2^24 / (2600 + 5198) = 2151 sweeps, so only the first
// sweeps are run again unless the draw asks for the whole.
TEST(LandscapeRunSettle, ALongSettleIsAuditedForItsFirstSweepsOrWholeByDraw) {
  // The text only supplies the size and the step count; the couplings are put in by hand below.
  // The text stays as it is and still enters the audit draw.
  Job job = prepared_job("vars 2600\nminimize steps=3000\n");
  energy::Landscape line(2600);
  // 2599 couplings, stored from both ends, give the 5198 entries of the budget above.
  for (std::size_t i = 0; i + 1 < 2600; ++i) line.couple(i, i + 1, 1);
  line.fields[0] = 1;
  // Workload and landscape are replaced together: the run settles the first and takes the energy
  // from the second.
  job.workload = settle::Workload(line);
  job.program.landscape = line;
  const Plan plan = Plan::of(job.program, std::nullopt).value();
  ASSERT_EQ(plan.sweeps, 3000u);
  // Computes the draw the next audit will make without making one, as `audit_draw_with` leaves the
  // count alone. It holds only while nothing else draws before the run.
  const auto note_of_next_draw = [&](std::uint64_t seed) -> std::string {
    const std::uint64_t draw = audit_draw_with(audit_key(), job.program.text, seed, kSettleSelector, audit_draws_made());
    return (draw & 7) == 0 ? "whole, drawn" : "its first 2151 sweeps";
  };
  member::Demotions store;
  // Either note may come up for either seed; the test asks only that the log agrees with the draw.
  for (std::uint64_t seed = 0; seed < 2; ++seed) {
    const member::Certified honest = certified_fake(store);
    // Must come before `execute`, which moves the draw count on.
    const std::string note = note_of_next_draw(seed);
    ASSERT_TRUE(execute(job, plan, seed, honest).ok());
    EXPECT_EQ(honest.audits(), (std::vector<json::Json>{{{"seed", std::to_string(seed)}, {"settle", note}}}));
  }
  // A member that claims to rest within the sweeps the host ran is wrong,
  // drawn or not.
  HookedMember hasty;
  // All + is a true fixed point of this line and the accumulates match 10 sweeps, so the checks
  // pass. Drawn whole, the reference needs far more sweeps than 10 and differs; not drawn, 10 is
  // not past the 2151 sweeps the host ran.
  hasty.on_settle = [](const settle::Workload& workload, std::span<const std::int8_t>, std::uint32_t) {
    return Result<settle::Outcome>(outcome(settle::State(2600, 1), 10, 10 * workload.nnz(), settle::Ending::AtRest));
  };
  const member::Certified audited = certified_hooked(store, hasty, member::Grade::bit_exact);
  EXPECT_NE(execute(job, plan, 9, audited).error().message.find("settled a workload of 2600 cells"), std::string::npos);
}

TEST(LandscapeRunSettle, APlanPastTheDeclaredSweepsIsDeclined) {
  const Job job = prepared_job("vars 3\nagree 0 1\nminimize steps=101\n");
  const Plan plan = Plan::of(job.program, std::nullopt).value();
  member::Demotions store;
  HookedMember hooked;
  // One sweep less than the plan asks for, the narrowest miss.
  hooked.declared.sweeps = 100;
  // The member is copied when it is certified, but the copies share this counter, so calls made
  // through the copy are seen here.
  const auto settles = hooked.settles;
  const member::Certified member = certified_hooked(store, hooked);
  EXPECT_EQ(execute(job, plan, 1, member).error().message,
            "The host declined this job for hooked:member: past its declared capacity: a settle of up to 101 sweeps, "
            "and it holds 100.");
  EXPECT_EQ(*settles, 0u);
  HookedMember small;
  // Here the sweeps are not limited and the cell count is what the capacity turns down.
  small.declared.cells = 2;
  EXPECT_EQ(execute(job, plan, 1, certified_hooked(store, small)).error().message,
            "The host declined this job for hooked:member: past its declared capacity: 3 cells, and it holds 2.");
  HookedMember failing;
  // An error of the member's own is passed on word for word inside the host's sentence.
  failing.on_settle = [](const settle::Workload&, std::span<const std::int8_t>, std::uint32_t) {
    return Result<settle::Outcome>(Error{"the chip is busy"});
  };
  EXPECT_EQ(execute(job, plan, 1, certified_hooked(store, failing)).error().message,
            "The member hooked:member refused or failed: the chip is busy.");
}

// Four couplings make 8 entries, so a chain of 8 steps costs 64 accumulates. A seed has 3 such
// chains.
const std::string kChains = "vars 5\nagree 0 1\noppose 1 2\nagree 2 3\nagree 3 4\nsolve t0=1.5 restarts=3 steps=8\n";

// The reference's best chain of a seed: lowest energy, the earlier on ties.
settle::Outcome best_of(const Job& job, std::span<const double> schedule, std::uint64_t seed, std::uint32_t starts,
                        std::uint64_t* accumulates) {
  std::optional<settle::Outcome> best;
  // Adds to `*accumulates` without clearing it, so the caller starts it at 0. `starts` must be at
  // least 1, or there is no best chain to return.
  for (std::uint32_t start = 0; start < starts; ++start) {
    const Chain chain = chain_start(seed, start, job.workload.n);
    const settle::Outcome ran = sample::anneal_with(job.workload, chain.start, schedule, chain.seed);
    *accumulates += ran.accumulates;
    // Strictly lower, the same rule by which a run keeps its best chain; with `<=` a tie could
    // pick another state than the run does.
    if (!best || job.program.landscape.energy(ran.state) < job.program.landscape.energy(best->state)) best = ran;
  }
  return *best;
}

TEST(LandscapeRunChains, EachSeedAnswersItsBestChainAndItsAudit) {
  const Job job = prepared_job(kChains);
  const Plan plan = Plan::of(job.program, std::nullopt).value();
  const std::vector<double> schedule = plan.temperatures();
  member::Demotions store;
  HookedMember counted;
  // Four chains a call against three a seed makes the calls cut across seeds: the second holds
  // starts 1 and 2 of seed 4 and starts 0 and 1 of seed 5.
  counted.declared.chains_per_call = 4;
  const auto calls = counted.chain_calls;
  const member::Certified member = certified_hooked(store, counted, member::Grade::bit_exact);
  const std::uint64_t seeds[] = {3, 4, 5};
  const auto found = chains_for_seeds(job, schedule, 3, seeds, member, false);
  ASSERT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(*calls, 3u);  // 9 chains, 4 a call
  ASSERT_EQ(found->size(), 3u);
  const auto audits = member.audits();
  ASSERT_EQ(audits.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    std::uint64_t accumulates = 0;
    // Recomputed chain by chain, outside any call, so a chain credited to the wrong seed would
    // show.
    const settle::Outcome best = best_of(job, schedule, seeds[k], 3, &accumulates);
    const Found& one = (*found)[k];
    EXPECT_EQ(one.arrangement, best.state);
    EXPECT_EQ(one.energy, job.program.landscape.energy(best.state));
    EXPECT_EQ(one.accumulates, accumulates);
    // Chains of one schedule and size make equally many draws, so three times the best chain's
    // count is the seed's total.
    EXPECT_EQ(one.draws, 3 * best.draws);
    // 8 steps in each of 3 chains.
    EXPECT_EQ(one.sweeps, 24u);
    EXPECT_EQ(one.ending, Found::kEverySweepRun);
    EXPECT_EQ(audits[k]["seed"], std::to_string(seeds[k]));
    // A seed's audited starts may come from two calls; the log sorts them.
    EXPECT_TRUE(std::is_sorted(audits[k]["chains"].begin(), audits[k]["chains"].end()));
  }
  // Calls [0, 4), [4, 8), [8, 9): their last chains 3, 7 and 8 (seed 4's
  // start 0, seed 5's starts 1 and 2) are always audited.
  const auto holds = [](const json::Json& list, int start) {
    return std::find(list.begin(), list.end(), json::Json(start)) != list.end();
  };
  EXPECT_TRUE(holds(audits[1]["chains"], 0));
  EXPECT_TRUE(holds(audits[2]["chains"], 1));
  EXPECT_TRUE(holds(audits[2]["chains"], 2));

  // One seed through `execute`: its one Found, the same as in the batch.
  const auto alone = execute(job, plan, 4, member);
  // Seed 4 alone fits into one call of 3 chains, whereas in the batch its chains were split over
  // two. The answer is the same, as a chain does not depend on its call.
  ASSERT_TRUE(alone.ok());
  EXPECT_EQ(alone->arrangement, (*found)[1].arrangement);
  EXPECT_EQ(alone->sweeps, plan.sweeps * plan.restarts);
}

TEST(LandscapeRunChains, ABitExactMemberWhoseChainDiffersIsDemoted) {
  const Job job = prepared_job(kChains);
  const Plan plan = Plan::of(job.program, std::nullopt).value();
  // The third chain answered with another chain's outcome passes the checks.
  HookedMember swapping;
  // The third chain is the last of its call, and the last is audited whatever the draw, so the
  // demotion does not hang on chance.
  swapping.on_chains = [](const settle::Workload& workload, std::span<const Chain> chains,
                          std::span<const double> schedule) {
    auto out = member::CpuReference().chains(workload, chains, schedule);
    // Two chains can end alike. The search goes on until an outcome differs from the honest one,
    // since an equal one would leave the audit nothing to find.
    for (std::uint64_t seed = 1000;; ++seed) {
      const Chain other = chain_start(seed, 0, workload.n);
      settle::Outcome elsewhere = sample::anneal_with(workload, other.start, schedule, other.seed);
      if (elsewhere == (*out)[2]) continue;
      (*out)[2] = std::move(elsewhere);
      return out;
    }
  };
  member::Demotions store;
  const member::Certified member = certified_hooked(store, swapping, member::Grade::bit_exact);
  const std::string demotion =
      "its kiv.zuverur.landscape/sample kernel, graded bit-exact, gave chain 3 of a call of 3 other bits than the "
      "reference's";
  EXPECT_EQ(execute(job, plan, 1, member).error().message, refusal_for("hooked:member", demotion));
  // The store keeps the demotion itself, without the sentence the refusal wraps round it.
  EXPECT_EQ(store.entries().at("hooked:member hooked-fingerprint")["why"], demotion);
  // A seed's chains are logged only after all calls have passed, and this run ended in its first.
  EXPECT_TRUE(member.audits().empty());

  // A store that cannot keep it: the member is still demoted, and says why.
  const auto failing = failing_store();
  // A new member over the failing store, not yet demoted, so the same swap is audited and found
  // again.
  const member::Certified unkept = certified_hooked(*failing, swapping, member::Grade::bit_exact);
  const std::string message = execute(job, plan, 1, unkept).error().message;
  EXPECT_EQ(message, refusal_for("hooked:member", demotion + " (the host could not keep this demotion past this "
                                                             "process: \"/\" names no file to keep demotions in)"));
  EXPECT_TRUE(unkept.demoted().has_value());

  // Not audited, the same chains are answered: no host runs them again.
  const member::Certified statistical = certified_hooked(store, swapping);
  // The foreign outcome is a genuine chain of the same schedule, so the checks have nothing
  // against it.
  EXPECT_TRUE(execute(job, plan, 1, statistical).ok());
}

TEST(LandscapeRunChains, MemberFailuresAndRefusedChainsEndTheRun) {
  const Job job = prepared_job(kChains);
  const Plan plan = Plan::of(job.program, std::nullopt).value();
  member::Demotions store;
  HookedMember short_list;
  short_list.on_chains = [](const settle::Workload& workload, std::span<const Chain> chains,
                            std::span<const double> schedule) {
    auto out = member::CpuReference().chains(workload, chains, schedule);
    // Two outcomes for three chains: the run must stop on the count before it pairs them up.
    out->pop_back();
    return out;
  };
  EXPECT_EQ(execute(job, plan, 1, certified_hooked(store, short_list)).error().message,
            "The member hooked:member refused or failed: it returned 2 chains for 3.");
  HookedMember erring;
  erring.on_chains = [](const settle::Workload&, std::span<const Chain>, std::span<const double>) {
    return Result<std::vector<settle::Outcome>>(Error{"out of light"});
  };
  EXPECT_EQ(execute(job, plan, 1, certified_hooked(store, erring)).error().message,
            "The member hooked:member refused or failed: out of light.");
  HookedMember miscounting;
  // Only the draw count of the first chain is raised by one, leaving its state and accumulates as
  // the reference gave them.
  miscounting.on_chains = [](const settle::Workload& workload, std::span<const Chain> chains,
                             std::span<const double> schedule) {
    auto out = member::CpuReference().chains(workload, chains, schedule);
    (*out)[0].draws += 1;
    return out;
  };
  // 8 entries times 8 steps are 64 accumulates; the schedule calls for 35 draws, and the member
  // reports one more.
  const std::string why = "the member reported " + std::to_string(8 * 8) + " accumulates and 36 draws, and that schedule is 64 and 35";
  EXPECT_EQ(execute(job, plan, 1, certified_hooked(store, miscounting)).error().message,
            "The member hooked:member refused or failed: " + why + ".");
  // Audited, a refused chain demotes, whether or not the audit drew it.
  const member::Certified audited = certified_hooked(store, miscounting, member::Grade::bit_exact);
  // Whether the first chain is drawn differs from process to process, so the expected text has to
  // be the same in both cases.
  EXPECT_EQ(execute(job, plan, 1, audited).error().message,
            refusal_for("hooked:member", "its kiv.zuverur.landscape/sample kernel, graded bit-exact, gave a chain the "
                                         "host's checks refuse (" + why + ")"));
  // The capacity is asked first.
  HookedMember small;
  // One below the 8 steps of the schedule.
  small.declared.sweeps = 7;
  const auto calls = small.chain_calls;
  // Exists only to take an empty span from; its element is never used as a seed.
  const std::uint64_t none[] = {0};
  // With no seeds the run would answer an empty list, so getting a refusal shows that the capacity
  // is asked before the seeds are looked at.
  EXPECT_EQ(chains_for_seeds(job, plan.temperatures(), 3, std::span(none).first(0), certified_hooked(store, small), false)
                .error()
                .message,
            "The host declined this job for hooked:member: past its declared capacity: 8 sweeps, and it holds 7.");
  EXPECT_EQ(*calls, 0u);
}

TEST(LandscapeRunChains, NoSeedsCallsNoMemberAndLogsNoAudit) {
  const Job job = prepared_job(kChains);
  member::Demotions store;
  HookedMember hooked;
  const auto calls = hooked.chain_calls;
  // Graded bit-exact so that audits are on: the empty log then comes from there being no seeds,
  // not from the grade.
  const member::Certified member = certified_hooked(store, hooked, member::Grade::bit_exact);
  const auto found = chains_for_seeds(job, Plan::of(job.program, std::nullopt)->temperatures(), 3, {}, member, false);
  ASSERT_TRUE(found.ok());
  EXPECT_TRUE(found->empty());
  EXPECT_EQ(*calls, 0u);
  EXPECT_TRUE(member.audits().empty());
}

TEST(LandscapeRunChains, OnEqualEnergiesTheEarlierStartStays) {
  // Two agreeing cells rest at ++ and at --, of equal energy.
  const Job job = prepared_job("vars 2\nagree 0 1\nsolve t0=0 restarts=2 steps=3\n");
  const Plan plan = Plan::of(job.program, std::nullopt).value();
  member::Demotions store;
  // Both orders are tried, since a rule that favoured one sign would pass with only one of them.
  for (const bool plus_first : {true, false}) {
    HookedMember resting;
    resting.on_chains = [plus_first](const settle::Workload& workload, std::span<const Chain> chains,
                                     std::span<const double> schedule) {
      std::vector<settle::Outcome> out;
      for (std::size_t k = 0; k < chains.size(); ++k) {
        // With `plus_first` the even chains are + and the odd ones -, and without it the reverse.
        // The run's two chains therefore always hold one of each.
        const std::int8_t s = (k % 2 == 0) == plus_first ? 1 : -1;
        // The counts must pass the host's checks: 3 steps over 2 entries are 6 accumulates, and
        // the default of 0 draws is right for a schedule at temperature 0.
        out.push_back(outcome({s, s}, static_cast<std::uint32_t>(schedule.size()), schedule.size() * workload.nnz(),
                              settle::Ending::AtRest));
      }
      return Result<std::vector<settle::Outcome>>(std::move(out));
    };
    const auto found = execute(job, plan, 1, certified_hooked(store, resting));
    ASSERT_TRUE(found.ok()) << found.error().message;
    // The state of start 0 comes back in both orders.
    EXPECT_EQ(state_text(found->arrangement), plus_first ? "++" : "--");
  }
}

// Each reading has a window of 10, so a combined one can be told by its window as well as by its
// sum.
member::Metered reading(std::uint64_t joules, std::optional<std::string> scope = std::nullopt) {
  return member::Metered{joules, 10, json::Json::object(), std::move(scope)};
}

TEST(LandscapeRunChains, AMeterGoesOnlyToASeedItCoversWhole) {
  const Job job = prepared_job("vars 3\nagree 0 1\nsolve t0=1 restarts=2 steps=4\n");
  const std::vector<double> schedule = Plan::of(job.program, std::nullopt)->temperatures();
  const std::uint64_t seeds[] = {1, 2};
  // Each case gets a new member, because readings are handed out by the number of chains calls
  // made so far and a reused one would begin partway through the list. `per_call` against the 2
  // restarts decides how the calls fall on the seeds.
  const auto run = [&](std::uint64_t per_call, std::span<const std::uint64_t> which, bool single,
                       std::vector<std::optional<member::Metered>> readings) {
    member::Demotions store;
    HookedMember metered;
    metered.declared.chains_per_call = per_call;
    metered.readings = std::move(readings);
    const auto found = chains_for_seeds(job, schedule, 2, which, certified_hooked(store, metered), single);
    EXPECT_TRUE(found.ok());
    std::vector<std::optional<member::Metered>> meters;
    for (const Found& one : *found) meters.push_back(one.meter);
    return meters;
  };
  using Meters = std::vector<std::optional<member::Metered>>;
  // One call of both seeds' chains: neither seed gets its reading.
  EXPECT_EQ(run(4, seeds, false, {reading(5)}), (Meters{std::nullopt, std::nullopt}));
  // A call per seed: each its own.
  EXPECT_EQ(run(2, seeds, false, {reading(5), reading(7)}), (Meters{reading(5), reading(7)}));
  // A seed over two calls: combined only for a single seed.
  const std::span<const std::uint64_t> first(seeds, 1);
  // Two calls combined: 5 + 7 = 12 joules, and the windows add up to 10 + 10 = 20.
  member::Metered both = reading(12);
  both.window_us = 20;
  EXPECT_EQ(run(1, first, true, {reading(5), reading(7)}), (Meters{both}));
  // The same two calls without `single`: each holds half of the seed's chains, so neither reading
  // is credited.
  EXPECT_EQ(run(1, first, false, {reading(5), reading(7)}), (Meters{std::nullopt}));
  // Readings of different scopes do not combine, and the seed is left without one.
  EXPECT_EQ(run(1, first, true, {reading(5, "chip"), reading(7, "board")}), (Meters{std::nullopt}));
  EXPECT_EQ(run(1, first, true, {reading(5), std::nullopt}), (Meters{std::nullopt}));
  // A first call without a reading counts as a call, so the second call's 7 is not taken for the
  // whole seed.
  EXPECT_EQ(run(1, first, true, {std::nullopt, reading(7)}), (Meters{std::nullopt}));
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::run
