/*
 * Checks the reference member and a made-up one through the texts and JSON they produce: labels,
 * kernel descriptions, combined meter readings and chain errors. Expected values are compared as
 * whole strings, so key order, commas and wording are all part of what is held fixed. Tests that
 * need a `Certified` create a `Demotions` store first, because the member keeps a pointer to it
 * and the store must outlive the member. Demotions are set by writing the reason into the member's
 * own cell, which keeps the outcome free of any real kernel failure.
 */
#include "zuverur_landscape/member.hpp"

#include <gtest/gtest.h>

// The cases name only the limits they declare; the rest stay absent.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "zuverur_landscape/demotions.hpp"
#include "zuverur_landscape/fake_member.test.hpp"
#include "zuverur_landscape/sample.hpp"

namespace kiv_zuverur::zuverur_landscape::member {
namespace {

using testing::certified_fake;
using testing::FakeMember;

// Compared with the entire label, so it also proves that a member with no limits, no statistical
// grade and no demotion gets no extra sentence after its own paragraph.
const std::string kReferenceLabel =
    "A classical emulator of the settling model of a planned energy-based processor, running on your machine. "
    "Energies are computed exactly. The joule line is this run's operation count priced at rates measured on an "
    "FPGA, with a published figure for one integer add beside it for scale. No photonic hardware, custom chip or "
    "quantum effect is involved in this run.";

// Three cells in a row, 0-1-2, with one coupling of each sign and one cell without a field. The
// chain checks further down depend on this shape: their messages quote 3 variables and 12
// accumulates, so another cell or coupling here changes those texts.
settle::Workload chain_workload() {
  energy::Landscape landscape(3);
  landscape.couple(0, 1, -1);
  landscape.couple(1, 2, 1);
  landscape.fields = {2, 0, -1};
  landscape.cost = 1;
  return settle::Workload(landscape);
}

FakeMember with_capacity_of(capacity::Capacity declared) {
  FakeMember fake;
  fake.declared = declared;
  return fake;
}

TEST(LandscapeMember, TheReferenceRunsTheHostsKernelsAndDescribesItselfPlainly) {
  Demotions store;
  const Certified reference = Certified::reference(store);
  const Member& cpu = reference.member();
  EXPECT_EQ(cpu.id(), "cpu:reference");
  EXPECT_EQ(cpu.class_(), "cpu");
  EXPECT_EQ(cpu.fingerprint(), "");
  EXPECT_EQ(cpu.meter(), std::nullopt);
  EXPECT_TRUE(reference.capacity().json().is_null());
  EXPECT_EQ(reference.label(), kReferenceLabel);

  const settle::Workload w = chain_workload();
  // The two chains differ in both start and number, so comparing the second outcome with a direct
  // run from its own start and 8 would expose swapped results or a number shared between chains.
  const std::vector<run::Chain> chains = {{{0, 0, 0}, 7}, {{1, -1, 0}, 8}};
  const std::vector<double> schedule = {2.0, 1.0, 0.0};
  const auto outcomes = cpu.chains(w, chains, schedule);
  ASSERT_TRUE(outcomes.ok());
  ASSERT_EQ(outcomes->size(), 2u);
  EXPECT_EQ((*outcomes)[1], sample::anneal_with(w, chains[1].start, schedule, 8));
  EXPECT_EQ(cpu.settle(w, settle::State{0, 0, 0}, 10).value(), w.settle(settle::State{0, 0, 0}, 10));

  // The settling kernel is named twice and must be listed once, at the place where it first
  // appears.
  const std::vector<std::string_view> kernels = {kSettleKernel, kSampleKernel, kSettleKernel};
  EXPECT_EQ(describe_all(reference, kernels).dump(),
            R"({"id":"cpu:reference","class":"cpu","kernels":[{"kernel":"kiv.zuverur.landscape/settle",)"
            R"("parity":"reference"},{"kernel":"kiv.zuverur.landscape/sample","parity":"reference"}]})");
  // With no limit declared and no demotion, completing the description adds no key at all, not
  // even a null one.
  EXPECT_EQ(with_capacity(reference, describe(reference, kSampleKernel)).dump(),
            R"({"id":"cpu:reference","class":"cpu","kernel":"kiv.zuverur.landscape/sample","parity":"reference"})");
}

TEST(LandscapeMember, ADemotedMemberIsUncertifiedExceptWhereItIsTheReference) {
  Demotions store;
  const Certified mixed = certified_fake(store, with_capacity_of({.sweeps = 5000}), true, Grade::reference,
                                         Grade::bit_exact);
  EXPECT_EQ(describe(mixed, kSampleKernel)["parity"], "bit-exact");
  // Writing works on a const member because the cell is mutable. The reason goes straight into
  // this member, and the descriptions that follow must pick it up at once.
  mixed.with_demoted([](std::optional<std::string>& reason) { reason = "it erred"; });
  EXPECT_EQ(describe(mixed, kSampleKernel)["parity"], "uncertified");
  // A reference grade is decided before the demotion is looked at, so the same demoted member
  // reports "uncertified" for sampling and still "reference" for settling.
  EXPECT_EQ(describe(mixed, kSettleKernel)["parity"], "reference");
  const std::vector<std::string_view> kernels = {kSampleKernel};
  EXPECT_EQ(describe_all(mixed, kernels).dump(),
            R"({"id":"fake:member","class":"fake","kernels":[{"kernel":"kiv.zuverur.landscape/sample",)"
            R"("parity":"uncertified"}],"capacity":{"sweeps":5000},"demoted":"it erred"})");
  // The two grades differ so that the result shows which one an unknown kernel name falls back to:
  // the sample grade.
  const Certified statistical = certified_fake(store, {}, false, Grade::bit_exact, Grade::statistical);
  EXPECT_EQ(describe(statistical, "another kernel")["parity"], "statistical");
}

TEST(LandscapeMember, TheLabelStatesCapacityChainsGradeAndDemotion) {
  Demotions store;
  const Certified plain = certified_fake(store, with_capacity_of({.cells = 1000, .chains_per_call = 8}));
  EXPECT_EQ(plain.label(),
            "A member made up for tests. It declares a capacity, and the host runs it on no job past it: at most "
            "1,000 cells. It takes at most 8 chains a call, and the host splits a job into calls of that many.");

  // Covers the number forms of the capacity sentence: a field limit of -40 is shown as ±40, 5000
  // and 1200 get their commas, and limits left absent, such as the cell count, are not mentioned.
  // Passing true also selects the wording about parity and certification, which the plain member
  // above does not get.
  const Certified certified = certified_fake(
      store, with_capacity_of({.at_zero = {.field = -40}, .above_zero = {.cost = 8}, .sweeps = 5000, .chains_per_call = 1200}),
      true, Grade::bit_exact, Grade::statistical);
  const std::string statistical =
      " Its sampling kernel is graded statistical: its final states passed the certification battery's statistical "
      "test on the battery's workloads alone. A fault at a count of cells the battery does not run, or a law near the "
      "exact one (blocks of three drawn at a temperature 10% off pass the test), can keep the grade, and the host "
      "does not audit it.";
  const std::string base =
      "A member made up for tests. Its parity holds within the capacity it declares, and the host runs it on no job "
      "past it: at temperature 0, fields to ±40; above temperature 0, a cost to 8; at most 5,000 sweeps a run. It "
      "takes at most 1,200 chains a call: the host splits a job, as certification split every vector, into calls "
      "of that many.";
  EXPECT_EQ(certified.label(), base + statistical);
  // The demotion sentence takes the place of the statistical one and does not follow it, since the
  // grade no longer holds. The reason is inserted after a colon and the label adds the full stop,
  // so reasons are written without one.
  certified.with_demoted([](std::optional<std::string>& reason) { reason = "its sample kernel erred"; });
  EXPECT_EQ(certified.label(), base + " The host demoted it to uncertified: its sample kernel erred.");
}

TEST(LandscapeMember, MeterReadingsCombineOnlyWhenAlike) {
  const auto reading = [](std::uint64_t joules, std::uint64_t window, json::Json class_, std::optional<std::string> scope) {
    return std::optional<Metered>(Metered{joules, window, std::move(class_), std::move(scope)});
  };
  const json::Json board = {{"kind", "board"}};
  EXPECT_EQ(Metered::and_(reading(1, 2, board, "chip"), reading(3, 4, board, std::nullopt)), std::nullopt);
  EXPECT_EQ(Metered::and_(reading(1, 2, board, "chip"), std::nullopt), std::nullopt);
  EXPECT_EQ(Metered::and_(reading(1, 2, board, std::nullopt), reading(3, 4, json::Json{{"kind", "rail"}}, std::nullopt)),
            std::nullopt);
  // The energy sum stays at the maximum and does not wrap round to 2, while the windows still add
  // up to 6.
  EXPECT_EQ(Metered::and_(reading(UINT64_MAX, 2, board, "chip"), reading(3, 4, board, "chip")),
            reading(UINT64_MAX, 6, board, "chip"));

  // The classes differ only in their uncertainty, which does not stop the readings from combining.
  // The expected result keeps 20 and not the fractional 35.5, and the uncertainty's windows, 5 and
  // 7, become 12 separately from the reading's own 2 + 4 = 6.
  const json::Json a = {{"kind", "board"}, {"energy_uncertainty", {{"relative_ppm", 20}, {"window_us", 5}}}};
  const json::Json b = {{"kind", "board"}, {"energy_uncertainty", {{"relative_ppm", 35.5}, {"window_us", 7}}}};
  const auto both = Metered::and_(reading(1, 2, a, std::nullopt), reading(3, 4, b, std::nullopt));
  ASSERT_TRUE(both);
  EXPECT_EQ(both->json().dump(),
            R"({"joules_micro":4,"window_us":6,"class":{"kind":"board","energy_uncertainty":{"relative_ppm":20,)"
            R"("window_us":12}},"scope":null})");
  // When only one reading carries an uncertainty, no merging takes place and the first reading's
  // class is kept unchanged.
  EXPECT_EQ(Metered::and_(reading(1, 2, a, std::nullopt), reading(3, 4, board, std::nullopt))->class_, a);
}

TEST(LandscapeMember, CheckChainRefusesWhatTheScheduleCannotGive) {
  const settle::Workload w = chain_workload();
  const std::vector<double> schedule = {1.0, 0.5, 0.0};
  const settle::Outcome good = sample::anneal_with(w, settle::State{0, 0, 0}, schedule, 11);
  // The unspoiled outcome has to pass first, otherwise a message below could come from the outcome
  // itself and not from the one field each case changes.
  ASSERT_EQ(check_chain(good, w, schedule), std::nullopt);
  struct Case {
    void (*spoil)(settle::Outcome&);
    std::string message;
  };
  // Each case breaks one field of a fresh copy. The schedule has three sweeps, so 4 is one too
  // many, and one extra draw turns the expected 6 into 7. The last case swaps at rest and not at
  // rest, so it is wrong whichever ending the good run reached. The lambdas capture nothing, which
  // lets them convert to plain function pointers.
  const std::vector<Case> cases = {
      {[](settle::Outcome& o) { o.state = {2, 0}; }, "the member returned 2 cells for 3 variables"},
      {[](settle::Outcome& o) { o.state[1] = -2; }, "the member returned a cell that is not \u2212" "1, 0 or +1"},
      {[](settle::Outcome& o) { o.sweeps = 4; }, "the member ran 4 sweeps of a chain, and the job asks for 3"},
      {[](settle::Outcome& o) { o.draws += 1; }, "the member reported 12 accumulates and 7 draws, and that schedule is 12 and 6"},
      {[](settle::Outcome& o) { o.ending = settle::Ending::TwoCycle; }, "the member reported an ending its state does not have"},
      {[](settle::Outcome& o) { o.ending = o.ending == settle::Ending::AtRest ? settle::Ending::NotAtRest : settle::Ending::AtRest; },
       "the member reported an ending its state does not have"},
  };
  for (const Case& c : cases) {
    settle::Outcome spoiled = good;
    c.spoil(spoiled);
    EXPECT_EQ(check_chain(spoiled, w, schedule), c.message);
  }
}

// The outer call holds the cell while its lambda asks for the same member's demotion, which needs
// that cell again. The fault ends the process, so the death assertion runs the statement in a
// child process and matches the text it prints to standard error.
TEST(LandscapeMemberDeathTest, ReadingTheDemotionWhileSettingItStopsTheProgram) {
  Demotions store;
  const Certified reference = Certified::reference(store);
  EXPECT_DEATH(reference.with_demoted([&](std::optional<std::string>&) { return reference.demoted(); }), "borrowed twice");
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::member
