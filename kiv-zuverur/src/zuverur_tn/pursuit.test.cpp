#include "zuverur_tn/pursuit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "zuverur_tn/fixtures.test.hpp"
#include "zuverur_tn/price.hpp"
#include "zuverur_tn/search.hpp"
#include "zuverur_tn/sweeps.hpp"

namespace kiv_zuverur::zuverur_tn {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// A plan of no steps whose tensors any memory here holds, needing about
// `units` of work: its flops are what the contraction's price adds to the
// fixed cost of one step.
Plan needing(double units) {
  Plan plan;
  plan.largest = 1.0;
  const double fixed = static_cast<double>(contraction_price(0.0, 1.0, 0));
  plan.flops = (units - fixed) / static_cast<double>(contraction_price(1.0, 1.0, 0) - contraction_price(0.0, 1.0, 0));
  return plan;
}

// A lattice's tensors taken in a shuffled order: its tensors stand far
// larger than a refinement leaves them. Its context points into it, so it
// stays where it was made.
struct ShuffledLattice {
  fixtures::Grid g = fixtures::grid(6, 6, 2);
  SearchOptions options{};
  PlanContext context{options, g.shape, g.dims, {}};
  Plan given = plan_of(context, fixtures::shuffled_path(g.shape.size(), 3));

  ShuffledLattice() = default;
  ShuffledLattice(const ShuffledLattice&) = delete;
  ShuffledLattice& operator=(const ShuffledLattice&) = delete;
};

enum class Verdict { Pursuing, Won, GaveUp };

Verdict verdict_of(const Pursuit& pursuit) {
  if (pursuit.won()) return Verdict::Won;
  if (pursuit.gave_up()) return Verdict::GaveUp;
  return Verdict::Pursuing;
}

// The judge's rule, judgment by judgment: the need of the cheapest plan
// met at each checkpoint against the work left, and what the rate at which
// it falls can still bring within it before the search's budget ends.
TEST(Pursuit, GivesUpOnlyWhenTheRateItFallsAtCannotCloseTheGap) {
  const double work = 1e9;
  // The search may spend 2^4 times its first checkpoint: four doublings
  // after it, three after the second.
  const std::uint64_t search = 16 * kFirstCheckpoint;
  struct Judgment {
    std::uint64_t spent;
    double need;
    Verdict verdict;
  };
  struct Case {
    std::string name;
    std::vector<Judgment> judgments;
    std::uint64_t search_at_most = search;
  };
  const std::uint64_t c = kFirstCheckpoint;
  const Case cases[] = {
      {"a plan that fits wins at once", {{c, 0.5 * work, Verdict::Won}}},
      {"the first judgment only records", {{c, 1e6 * work, Verdict::Pursuing}}},
      {"no fall over a doubling gives up", {{c, 4 * work, Verdict::Pursuing}, {2 * c, 4 * work, Verdict::GaveUp}}},
      // Fell 4x; three doublings left make 64x, enough for a gap of 32x.
      {"falling fast enough goes on",
       {{c, 128 * work, Verdict::Pursuing}, {2 * c, 32 * work, Verdict::Pursuing}, {4 * c, 0.9 * work, Verdict::Won}}},
      // Fell 2x; three doublings left make 8x, short of a gap of 32x.
      {"falling too slowly gives up", {{c, 64 * work, Verdict::Pursuing}, {2 * c, 32 * work, Verdict::GaveUp}}},
      // Fell 16x over two doublings is 4x a doubling; two left make 16x,
      // short of 32x, where 16x in one doubling would have gone on.
      {"a fall is counted by the doublings it took",
       {{c, 512 * work, Verdict::Pursuing}, {4 * c, 32 * work, Verdict::GaveUp}}},
      // At the search's budget nothing is left to fall: only a fit wins.
      {"no doubling left gives up", {{c, 1e3 * work, Verdict::Pursuing}, {16 * c, 2 * work, Verdict::GaveUp}}},
      // Fell 4x at the second judgment, its window 5: nine doublings are
      // left but only three widenings (6, 7, 8), 64x, short of 256x.
      {"a fall while the window widens is kept up for the widenings left",
       {{c, 1024 * work, Verdict::Pursuing}, {2 * c, 256 * work, Verdict::GaveUp}},
       1024 * c},
      // Falls of 2^7, 2^7 and 2^6 while the window widens are enough for
      // the widenings left (3, 2, 1); at the widest window (8, the fifth
      // judgment) a fall of 2x is kept up for all six doublings left.
      {"at the widest window every doubling left counts",
       {{c, std::ldexp(work, 25), Verdict::Pursuing},
        {2 * c, std::ldexp(work, 18), Verdict::Pursuing},
        {4 * c, std::ldexp(work, 11), Verdict::Pursuing},
        {8 * c, std::ldexp(work, 5), Verdict::Pursuing},
        {16 * c, std::ldexp(work, 4), Verdict::Pursuing}},
       1024 * c},
  };
  const Shape shape{{0}, {0}};
  const std::vector<std::uint64_t> dims{2};
  const SearchOptions options{};
  const PlanContext context{options, shape, dims, {}};
  for (const Case& one : cases) {
    Meter judging;
    Pursuit pursuit(Goal{static_cast<std::uint64_t>(work), one.search_at_most, kGiB}, judging);
    for (const Judgment& j : one.judgments) {
      EXPECT_TRUE(pursuit.due(j.spent)) << one.name;
      const bool on = pursuit.keep_on(context, needing(j.need), j.spent);
      EXPECT_EQ(verdict_of(pursuit), j.verdict) << one.name << " at " << j.spent;
      // Only giving up ends the search; a won pursuit lets it run on.
      EXPECT_EQ(on, j.verdict != Verdict::GaveUp) << one.name;
    }
    // Once decided, it stays so, and is due no more.
    if (pursuit.decided()) {
      EXPECT_FALSE(pursuit.due(kNoBudget)) << one.name;
      pursuit.keep_on(context, needing(1.0), kNoBudget);
      EXPECT_EQ(verdict_of(pursuit), one.judgments.back().verdict) << one.name;
    }
  }
}

// A plan the memory holds is contracted as it is, free; one it does not is
// sliced until four slices fit, that costing charged; one no slicing fits
// (a memory below four entries' copies) is none.
TEST(Pursuit, APlanIsContractedWholeOrSlicedToFitTheMemory) {
  const auto g = fixtures::grid(5, 5, 2);
  const SearchOptions options{};
  const PlanContext context{options, g.shape, g.dims, {}};
  const Plan plan = plan_of(context, fixtures::sweep_path(g.shape.size()));
  ASSERT_GE(plan.largest, 32.0);
  const auto roomy = static_cast<std::uint64_t>(plan.largest * kBytesPerEntry);
  Meter free;
  const std::optional<Plan> whole = as_contracted(context, plan, roomy, free);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(*whole, plan);
  EXPECT_EQ(free.spent(), 0U);

  const std::uint64_t tight = roomy / 4;
  Meter paying;
  const std::optional<Plan> cut = as_contracted(context, plan, tight, paying);
  ASSERT_TRUE(cut.has_value());
  EXPECT_GT(cut->slices, 1.0);
  EXPECT_LE(cut->largest, slicing_target(tight));
  EXPECT_EQ(cut->path, plan.path);
  EXPECT_GT(paying.spent(), 0U);
  EXPECT_GE(contraction_price(*cut), contraction_price(plan));

  Meter none;
  EXPECT_FALSE(as_contracted(context, plan, 300, none).has_value());
  // A meter that cannot pay for the slicing gets none either.
  Meter poor(1, nullptr);
  EXPECT_FALSE(as_contracted(context, plan, tight, poor).has_value());
  EXPECT_TRUE(poor.stopped());
}

// The judge refines the plan it is given before it judges it, one window
// wider at each judgment. A path taken in a shuffled order holds tensors
// that only heavy slicing fits in the memory, and so stands far over the
// work as met; reconfigured, the same plan fits: at the first judgment
// (window 4) where the work allows what the narrow refinement reaches, at
// the second (window 5) where only the wider one fits, where a judge of the
// narrow window alone would have seen no fall and given up. What it judged
// (the refined plan as contracted, the refining and slicing charged to the
// judging meter) is kept for the caller.
TEST(Pursuit, APlanFarOverTheWorkAsMetIsJudgedRefinedAndWon) {
  const ShuffledLattice lattice;
  const auto& g = lattice.g;
  const PlanContext& context = lattice.context;
  const Plan& given = lattice.given;
  const std::uint64_t memory = 16384;
  Meter free;
  const std::optional<Plan> as_met = as_contracted(context, given, memory, free);
  ASSERT_TRUE(as_met.has_value());

  const std::pair<std::uint64_t, std::uint64_t> cases[] = {{100000000000, 1}, {1000000000, 2}};
  for (const auto& [work, won_at] : cases) {
    ASSERT_GT(contraction_price(*as_met), 1000 * work);
    Meter judging;
    Pursuit pursuit(Goal{work, 16 * kFirstCheckpoint, memory}, judging);
    for (std::uint64_t judgment = 1; judgment <= won_at; ++judgment) {
      EXPECT_TRUE(pursuit.keep_on(context, given, judgment * kFirstCheckpoint)) << work;
      EXPECT_EQ(pursuit.won(), judgment == won_at) << work << " at " << judgment;
    }
    ASSERT_TRUE(pursuit.judged().has_value());
    EXPECT_TRUE(fixtures::is_complete_path(g.shape.size(), pursuit.judged()->path));
    EXPECT_LT(pursuit.judged()->cost(), given.cost());
    Meter again;
    const std::optional<Plan> cut = as_contracted(context, *pursuit.judged(), memory, again);
    ASSERT_TRUE(cut.has_value());
    ASSERT_TRUE(pursuit.need().has_value());
    EXPECT_EQ(*pursuit.need(), static_cast<double>(contraction_price(*cut))) << work;
    EXPECT_EQ(pursuit.contracted(), cut) << work;
    EXPECT_LE(*pursuit.need(), static_cast<double>(work));
    EXPECT_GT(judging.spent(), again.spent());
  }
}

// Slicing repeats every step once a slice, so a plan the memory does not
// hold needs at least its whole contraction. Where that whole already passes
// the work, the plan is judged as sliced when the judgment can pay for
// choosing the legs (its need is what it is, far above its whole), and at
// its whole, as a bound, when it cannot. A sliced need after a bound, whose
// fall from the bound may fall short of the plan's, is recorded as a first
// one, where reading it as a rise would give up.
TEST(Pursuit, APlanPastTheWorkIsJudgedSlicedWhenTheJudgeCanPayElseAtItsWhole) {
  const ShuffledLattice lattice;
  const PlanContext& context = lattice.context;
  const Plan& given = lattice.given;
  const std::uint64_t memory = 16384;
  ASSERT_FALSE(holds(given, memory));
  const Goal goal{1, 16 * kFirstCheckpoint, memory};

  Meter free;
  Pursuit paid(goal, free);
  paid.keep_on(context, given, kFirstCheckpoint);
  ASSERT_TRUE(paid.judged().has_value() && paid.need().has_value());
  const Plan& refined = *paid.judged();
  ASSERT_FALSE(holds(refined, memory));
  Meter slicing;
  const std::optional<Plan> cut = as_contracted(context, refined, memory, slicing);
  ASSERT_TRUE(cut.has_value());
  ASSERT_GT(contraction_price(*cut), contraction_price(refined));
  EXPECT_EQ(*paid.need(), static_cast<double>(contraction_price(*cut)));

  // One unit, to refine and again to read the need, pays for no slicing:
  // the plan, refined as far as nothing goes, is judged at its whole.
  Meter judging;
  Pursuit poor(goal, judging);
  poor.keep_on(context, given, 1);
  ASSERT_TRUE(poor.judged().has_value() && poor.need().has_value());
  EXPECT_EQ(*poor.need(), static_cast<double>(contraction_price(*poor.judged())));
  EXPECT_LE(judging.spent(), 2U);
  // The next judgment can pay, and its sliced need stands above the bound:
  // recorded, not read as a rise.
  EXPECT_TRUE(poor.keep_on(context, given, 2 * kFirstCheckpoint));
  ASSERT_TRUE(poor.need().has_value());
  EXPECT_GT(*poor.need(), static_cast<double>(contraction_price(*poor.judged())));
  EXPECT_FALSE(poor.decided());
}

// A judgment spends no more on refining than the search it judges has spent
// beyond the judging before it: a refinement that would take more is judged
// as far as it went, and what it met is kept for the next judgment to go on
// from. Reading the refined plan's need may spend as much again, so that a
// refinement that took all it could still has its need read as sliced.
TEST(Pursuit, AJudgmentSpendsNoMoreThanTheSearchHasSpent) {
  const ShuffledLattice lattice;
  const PlanContext& context = lattice.context;
  const Plan& given = lattice.given;
  // A memory that holds every plan, and a goal no plan meets: each
  // judgment refines and records, and none decides.
  const Goal goal{1, kNoBudget / 2, std::uint64_t{1} << 62};
  ASSERT_TRUE(holds(given, goal.memory_bytes));

  Meter free;
  Pursuit unhurried(goal, free);
  unhurried.keep_on(context, given, kFirstCheckpoint);
  const std::uint64_t full = free.spent();
  ASSERT_TRUE(unhurried.judged().has_value());

  const std::uint64_t early = full / 3;
  Meter judging;
  Pursuit pursuit(goal, judging);
  pursuit.keep_on(context, given, early);
  EXPECT_GT(judging.spent(), 0U);
  EXPECT_LE(judging.spent(), early);
  ASSERT_TRUE(pursuit.need().has_value());
  ASSERT_TRUE(pursuit.judged().has_value());
  EXPECT_LT(pursuit.judged()->cost(), given.cost());
  EXPECT_GE(pursuit.judged()->cost(), unhurried.judged()->cost());
  EXPECT_FALSE(pursuit.decided());
  // The next judgment may spend what the search spent since, no more.
  pursuit.keep_on(context, given, 2 * early);
  EXPECT_LE(judging.spent(), 2 * early);

  // In a memory that does not hold the refined plan, a judgment allowed
  // just the whole refinement refines as far and reads the need sliced.
  const std::uint64_t memory = 16384;
  const Plan& refined = *unhurried.judged();
  ASSERT_FALSE(holds(refined, memory));
  Meter slicing;
  const std::optional<Plan> cut = as_contracted(context, refined, memory, slicing);
  ASSERT_TRUE(cut.has_value());
  ASSERT_LE(slicing.spent(), full);
  Meter tight;
  Pursuit sliced(Goal{1, kNoBudget / 2, memory}, tight);
  sliced.keep_on(context, given, full);
  ASSERT_TRUE(sliced.need().has_value());
  EXPECT_EQ(sliced.judged(), unhurried.judged());
  EXPECT_EQ(*sliced.need(), static_cast<double>(contraction_price(*cut)));
  EXPECT_EQ(tight.spent(), full + slicing.spent());
}

// A restart that goes on after another is judged as the same search going
// on: its work counts after the first's, for the checkpoint it is due at, the
// refining a judgment may spend and the fall it reads, so that its judgment
// is the one a single search of both restarts' work would have had.
TEST(Pursuit, ARestartAfterAnotherIsJudgedAsOneSearchGoingOn) {
  const ShuffledLattice lattice;
  const PlanContext& context = lattice.context;
  const Plan& given = lattice.given;
  const Goal goal{1, 16 * kFirstCheckpoint, 16384};

  Meter alone;
  Pursuit one(goal, alone);
  one.keep_on(context, given, kFirstCheckpoint);
  one.keep_on(context, given, 3 * kFirstCheckpoint);

  Meter judging;
  Pursuit two(goal, judging);
  two.keep_on(context, given, kFirstCheckpoint);
  two.go_on_after(kFirstCheckpoint);
  EXPECT_FALSE(two.due(kFirstCheckpoint - 1));
  EXPECT_TRUE(two.due(kFirstCheckpoint));
  two.keep_on(context, given, 2 * kFirstCheckpoint);
  ASSERT_TRUE(one.need().has_value());
  EXPECT_EQ(two.need(), one.need());
  EXPECT_EQ(two.judged(), one.judged());
  EXPECT_EQ(two.gave_up(), one.gave_up());
  EXPECT_EQ(judging.spent(), alone.spent());
}

// A search that pursues a goal no plan can reach gives up at its second
// checkpoint, far inside its budget; one whose first checkpoint finds a plan
// within the goal is won there and runs on as a search not judged runs, to
// the same plan and the same work. (A lattice whose trials alone pass both
// checkpoints; the hopeless goal's plans sliced for a small memory, that
// slicing charged to the judging meter alone.)
TEST(Pursuit, ASearchEndsWhereItsPursuitGivesUpAndRunsAsItWouldOtherwise) {
  const auto g = fixtures::grid(40, 10, 2);
  const std::vector<std::vector<Step>> warm = {fixtures::sweep_path(g.shape.size())};
  const SearchOptions options{};
  const std::uint64_t budget = 4 * kFirstCheckpoint;
  Meter unjudged(budget, nullptr);
  const std::optional<Plan> plain = search_within(g.shape, g.dims, {}, options, warm, unjudged);
  ASSERT_TRUE(plain.has_value());
  ASSERT_GT(unjudged.spent(), 3 * kFirstCheckpoint);

  Meter judging;
  Pursuit hopeless(Goal{1, budget, 64 * 384}, judging);
  Meter meter(budget, nullptr);
  ASSERT_TRUE(search_within(g.shape, g.dims, {}, options, warm, meter, &hopeless).has_value());
  EXPECT_TRUE(hopeless.gave_up());
  EXPECT_GE(meter.spent(), 2 * kFirstCheckpoint);
  EXPECT_LT(meter.spent(), 3 * kFirstCheckpoint);
  EXPECT_GT(judging.spent(), 0U);

  Meter paid;
  Pursuit easy(Goal{kNoBudget / 2, budget, kGiB}, paid);
  Meter again(budget, nullptr);
  const std::optional<Plan> won = search_within(g.shape, g.dims, {}, options, warm, again, &easy);
  EXPECT_TRUE(easy.won());
  ASSERT_TRUE(won.has_value());
  EXPECT_EQ(*won, *plain);
  EXPECT_EQ(again.spent(), unjudged.spent());
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_tn
