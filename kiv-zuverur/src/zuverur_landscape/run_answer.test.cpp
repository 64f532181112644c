/*
 * Checks the answer document key by key and sentence by sentence. Most tests build a job from
 * program text, with truths supplied by hand, pair it with a hand-made run result and read the
 * document back as JSON. Since answer_of takes plan, truth and result as given, a test can set up
 * combinations that a real run would seldom or never produce. One test runs the actual settle
 * instead, and two compare the digest and the price with direct calls to the functions that make
 * them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "hash.hpp"
#include "zuverur_landscape/demotions.hpp"
#include "zuverur_landscape/fake_member.test.hpp"
#include "zuverur_landscape/job.hpp"
#include "zuverur_landscape/price.hpp"
#include "zuverur_landscape/run.hpp"

namespace kiv_zuverur::zuverur_landscape::run {
namespace {

using Mode = Plan::Mode;
using Source = Plan::Source;

program::Program read_program(const std::string& text) {
  auto program = program::read(text);
  EXPECT_TRUE(program.ok()) << (program.ok() ? "" : program.error().plain());
  return std::move(program).value();
}

// No truth is computed here. A test that leaves one out gets a job whose lowest energy is unknown,
// whatever the number of variables.
Job job_of(const std::string& text, std::optional<truth::Truth> truth = std::nullopt,
           std::optional<truth::Truth> weights_truth = std::nullopt) {
  return Job(read_program(text), std::move(truth), std::move(weights_truth));
}

// The reverse of state_text: '+' is 1, '-' is -1 and any other character is 0.
settle::State cells(std::string_view text) {
  settle::State out;
  for (const char c : text) out.push_back(c == '+' ? 1 : (c == '-' ? -1 : 0));
  return out;
}

// The energy is computed from the landscape, so it always fits the state. The work figures are
// fixed and differ from one another, so a swap of sweeps, accumulates and draws in the document
// would show.
Found found_of(const Job& job, std::string_view state, std::uint8_t ending = Found::kEverySweepRun) {
  Found found;
  found.arrangement = cells(state);
  found.energy = job.program.landscape.energy(found.arrangement);
  found.sweeps = 7;
  found.accumulates = 42;
  found.draws = 3;
  found.ending = ending;
  return found;
}

// Uses the reference member, which needs no device. The store is declared first, so it is
// destroyed after the member built on it.
json::Json answer(const Job& job, const Plan& plan, const Found& found, std::uint64_t seed = 1) {
  member::Demotions store;
  const member::Certified reference = member::Certified::reference(store);
  auto out = answer_of(reference, job, plan, seed, found);
  EXPECT_TRUE(out.ok());
  return std::move(out).value();
}

// Three variables, each pulled towards +1: "+++" alone has the lowest energy, -3.
const std::string kTrio = "vars 3\nfield 0 1\nfield 1 1\nfield 2 1\n";
// Passed straight to answer_of, so it applies even to programs whose own request would give
// another plan.
const Plan kSampled{Mode::sample, 8, 40, 2.0, Source::program};

// Minus has no name in this program, which shows that an unnamed value forms no group.
TEST(LandscapeRunAnswer, WritesEveryMemberInOrderWithTheSeedAsDigitsAndTheSettlesFixedFields) {
  const Job job = job_of("#! title Three\n#! plus on\n#! zero off\n" + kTrio + "minimize steps=5\n");
  const Plan plan = Plan::of(job.program, std::nullopt).value();
  // Stops the test at once if the plan is no settle, because the fixed fields checked below belong
  // to that mode.
  ASSERT_EQ(plan.mode, Mode::settle);
  // The ending 0 is AtRest, and the largest 64-bit seed is one that a double cannot hold exactly.
  const json::Json out = answer(job, plan, found_of(job, "+-0", 0), std::numeric_limits<std::uint64_t>::max());

  std::vector<std::string> keys;
  // Collects the keys in document order, so a key that is added, lost or moved fails the
  // comparison.
  for (const auto& item : out.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "protocol", "label",       "member",   "program_digest", "title",    "about",   "item",
                      "expect",   "variables",   "pairs",    "seed",           "mode",     "mode_words",
                      "temperature", "temperature_from", "restarts", "sweeps", "state",    "groups",  "energy",
                      "truth",    "reached",     "declared", "warnings",       "checks",   "verdict", "summary",
                      "work",     "joules",      "state_hash", "replay"}));
  EXPECT_EQ(out["protocol"], "kiv.zuverur.landscape/1");
  EXPECT_EQ(out["seed"], "18446744073709551615");
  EXPECT_EQ(out["state"], "+-0");
  // FNV-1a 64 of the bytes 2, 0, 1.
  EXPECT_EQ(out["state_hash"], "eaa0071875df2b5a");
  EXPECT_EQ(out["program_digest"], hash::hex(hash::blake3(std::string_view(job.program.text))));
  EXPECT_EQ(out["title"], "Three");
  EXPECT_TRUE(out["about"].is_null());
  EXPECT_EQ(out["member"]["kernel"], "kiv.zuverur.landscape/settle");
  EXPECT_EQ(out["mode_words"],
            "Deterministic (temperature 0): every variable starts at 0, then settles, for at most 5 sweeps.");
  // JSON equality treats 0 and 0.0 as the same number, so the floating-point type needs a check of
  // its own.
  EXPECT_TRUE(out["temperature"].is_number_float());
  EXPECT_EQ(out["temperature"], 0.0);
  EXPECT_TRUE(out["temperature_from"].is_null());
  // The settle is reported as one restart, whatever its plan holds.
  EXPECT_EQ(out["restarts"], 1);
  EXPECT_EQ(out["sweeps"], 5);
  // Variable 1 is at -1 and is therefore listed nowhere.
  EXPECT_EQ(out["groups"], json::Json::parse(R"([{"name":"on","items":[0]},{"name":"off","items":[2]}])"));
  // Each field of 1 contributes the negative of its cell: -1 for '+', 1 for '-' and 0 for '0'.
  EXPECT_EQ(out["energy"], -1 + 1 + 0);
  EXPECT_TRUE(out["truth"].is_null());
  EXPECT_TRUE(out["reached"].is_null());
  EXPECT_TRUE(out["declared"].is_null());
  // "ended" repeats the ending handed in, while "rests" is worked out from the state. The three
  // cells feel the same field but hold three different values, so they cannot all be at rest.
  EXPECT_EQ(out["work"], json::Json::parse(R"({"sweeps":7,"accumulates":42,"cell_updates":21,"draws":3,
                                                "ended":"came to rest","rests":false})"));
  // False selects the deterministic price. The null must be added by hand, because priced() knows
  // nothing of a meter.
  json::Json joules = price::priced(42, false, 7);
  joules["metered"] = nullptr;
  EXPECT_EQ(out["joules"], joules);
  EXPECT_EQ(out["replay"], replay_digest(job.program.text, std::numeric_limits<std::uint64_t>::max(), plan,
                                         cells("+-0"), 0));
}

TEST(LandscapeRunAnswer, RestsOnlyAtAFixedPointOfTheDeterministicUpdate) {
  // The cost of 1 equals the strongest field any of these states produces, so the cases show that
  // a tie does not move a cell away from 0.
  const Job job = job_of("vars 3\nagree 0 1\nfield 2 -1\ncost 1\nsolve\n");
  const struct {
    std::string_view state;
    bool rests;
  } cases[] = {
      {"000", true},   // no field above the cost of 1
      {"++0", false},  // each of 0 and 1 feels 1, not above the cost
      {"00-", false},  // cell 2 feels -1, not below minus the cost
      {"00", false},   // a state of the wrong length never rests
  };
  for (const auto& c : cases) {
    // Built from a state of the right length so that the energy can be computed, after which only
    // the arrangement is replaced. That is how the two-cell case gets through.
    Found found = found_of(job, "000");
    found.arrangement = cells(c.state);
    EXPECT_EQ(answer(job, kSampled, found)["work"]["rests"], c.rests) << c.state;
  }
}

TEST(LandscapeRunAnswer, ASettleOfTheColdConstraintExampleFlipsForEverAndFails) {
  const auto& examples = job::examples();
  const auto example = std::find_if(examples.begin(), examples.end(),
                                    [](const job::Example& e) { return e.name == "cold-constraint"; });
  // The iterator is dereferenced next, so a missing example has to end the test here.
  ASSERT_NE(example, examples.end());
  const Job job = job_of(example->text);
  const Plan plan = Plan::of(job.program, std::nullopt).value();
  ASSERT_EQ(plan.mode, Mode::settle);
  // A real settle from all zeros, so the two-cycle comes from the landscape and not from an ending
  // set by hand.
  const settle::Outcome outcome = job.workload.settle(settle::State(job.workload.n, 0), plan.sweeps);
  // The braces fill the members of Found in their declared order, where draws come before sweeps.
  // Both are counts, so a swap would still compile.
  Found found{outcome.state, std::nullopt, job.program.landscape.energy(outcome.state), outcome.accumulates,
              outcome.draws,  outcome.sweeps, static_cast<std::uint8_t>(outcome.ending)};

  const json::Json out = answer(job, plan, found);
  EXPECT_EQ(out["verdict"], "failed");
  EXPECT_EQ(out["work"]["ended"], "kept flipping between two states");
  const std::string summary = out["summary"];
  // rfind with position 0 tests for a prefix. The summary may go on with the detail of a failing
  // check, which is not fixed here.
  EXPECT_EQ(summary.rfind("It never came to rest: the deterministic mode kept flipping between two states, so this "
                          "answer means nothing. Try a temperature above 0.",
                          0),
            0U)
      << summary;
}

TEST(LandscapeRunAnswer, TheVerdictAndSummaryFollowTheFirstRuleThatApplies) {
  // Three variables have 3 * 3 * 3 = 27 arrangements, and only "+++" reaches -3. The nullopt means
  // that the passing ones were not counted, which switches off the rule about landscapes that do
  // not express the problem.
  const truth::Truth lowest_alone{27, -3.0, 1, std::nullopt, cells("+++")};
  // Asks for variables 0 and 1 to differ, so "+-+" passes while "+++" and "++0" fail. The fields
  // pull both towards +1, so the landscape works against the check.
  const std::string differ = "#! check different 0-1\n";
  std::string seventeen = "vars 17\n";
  // All 17 at +1 give energy -17. Turning one to -1 costs 2, which is the -15 of the last case.
  for (int i = 0; i < 17; ++i) seventeen += "field " + std::to_string(i) + " 1\n";
  // The truths are chosen to trigger one rule each and need not be true of the landscape: one case
  // claims 3,000,000 arrangements for three variables to show how digits are grouped. Where
  // several rules could apply, as in a run at the lowest energy that ran out of sweeps, the case
  // fixes which one wins.
  const struct {
    std::string program;
    std::optional<truth::Truth> truth;
    std::string_view state;
    std::uint8_t ending;
    std::string_view verdict;
    std::string summary;  // "{detail}" stands for the first failing check's detail
  } cases[] = {
      {kTrio + "solve\n", lowest_alone, "+++", Found::kEverySweepRun, "solved",
       "It reached energy -3. That is the lowest possible: all 27 arrangements were checked, and only this "
       "arrangement has it."},
      {kTrio + "solve\n", truth::Truth{3000000, -3.0, 1200, std::nullopt, cells("+++")}, "+++", 0, "solved",
       "It reached energy -3. That is the lowest possible: all 3,000,000 arrangements were checked, and 1,200 of "
       "them share it."},
      {kTrio + "solve\n", lowest_alone, "++0", Found::kEverySweepRun, "missed",
       "It reached energy -2, and the lowest possible is -3: all 27 arrangements were checked. This run missed it."},
      {"vars 3\nsolve\n", truth::Truth{27, 0.0, 27, std::nullopt, cells("000")}, "000", 0, "solved",
       "It reached energy 0. That is the lowest possible: all 27 arrangements were checked, and 27 of them share "
       "it. The answer leaves everything out, so it took no search to find."},
      {differ + kTrio + "solve\n", lowest_alone, "+++", 2, "failed",
       "It ran out of sweeps before coming to rest. {detail}"},
      {kTrio + "solve\n", lowest_alone, "+++", 2, "failed", "It ran out of sweeps before coming to rest."},
      {differ + kTrio + "solve\n", truth::Truth{27, -1.0, 4, 1, cells("+-+")}, "+-+", Found::kEverySweepRun,
       "failed",
       "4 arrangements share the lowest energy, and only 1 of them solves the problem: this landscape does not "
       "express the problem, whatever a run returns. This run's answer is one of those that do, by luck of the "
       "draw."},
      {differ + kTrio + "solve\n", truth::Truth{27, -3.0, 1, 0, cells("+++")}, "+++", Found::kEverySweepRun,
       "failed",
       "Only one arrangement has the lowest energy, and it does not solve the problem: this landscape does not "
       "express the problem, whatever a run returns. {detail}"},
      {differ + kTrio + "solve\n", truth::Truth{27, -3.0, 2, 0, cells("+++")}, "+-+", Found::kEverySweepRun,
       "failed",
       "2 arrangements share the lowest energy, and none of them solves the problem: this landscape does not "
       "express the problem, whatever a run returns. This run's answer passes the check, without the lowest "
       "energy."},
      {differ + kTrio + "solve\n", truth::Truth{27, -3.0, 1, 1, cells("+++")}, "+++", 0, "failed",
       "It reached energy -3, the lowest this landscape has, and that still does not solve the problem. {detail}"},
      {differ + kTrio + "solve\n", std::nullopt, "++0", 0, "failed",
       "It reached energy -2, and that does not solve the problem. {detail}"},
      {seventeen + "solve\n", std::nullopt, "+++++++++++++++++", 0, "unchecked",
       "It reached energy -17. There are too many arrangements to check them all, so nothing here says whether "
       "that is the lowest."},
      {differ + seventeen + "solve\n", std::nullopt, "+-+++++++++++++++", 0, "solved",
       "It reached energy -15, and the answer passes the problem's own check. There are too many arrangements to "
       "check them all, so nothing here says -15 is the lowest."},
  };
  for (const auto& c : cases) {
    const Job job = job_of(c.program, c.truth);
    const json::Json out = answer(job, kSampled, found_of(job, c.state, c.ending));
    std::string want = c.summary;
    // The wording of a check's detail belongs to the grader, so it is taken from the document and
    // not repeated in the table. Cases without the placeholder are compared as they stand.
    if (const auto at = want.find("{detail}"); at != std::string::npos) {
      // Takes the first failing check, the same one that the summary quotes.
      const auto failing = std::find_if(out["checks"].begin(), out["checks"].end(),
                                        [](const json::Json& check) { return !check["passed"].get<bool>(); });
      ASSERT_NE(failing, out["checks"].end()) << c.summary;
      // The 8 is the length of the placeholder.
      want.replace(at, 8, (*failing)["detail"].get<std::string>());
    }
    EXPECT_EQ(out["verdict"], c.verdict) << c.summary;
    EXPECT_EQ(out["summary"], want);
    // Without a truth the expected value is a default-constructed JSON value, which is null.
    EXPECT_EQ(out["reached"], c.truth ? json::Json(out["energy"].get<double>() == c.truth->lowest) : json::Json());
  }
}

TEST(LandscapeRunAnswer, TheTruthRecordAndAFailedPlantedMatchNameTheirEnergies) {
  // The planted "+++" has energy -3, while the state "+-+" reaches only -1, so the match fails and
  // the two energies differ.
  const Job job = job_of("#! check matches +++\n" + kTrio + "solve\n",
                         truth::Truth{27, -3.0, 1, 1, cells("+++")});
  const json::Json out = answer(job, kSampled, found_of(job, "+-+"));
  EXPECT_EQ(out["truth"],
            json::Json::parse(R"({"arrangements":27,"lowest":-3.0,"at_lowest":1,"at_lowest_passing":1,
                                  "example":"+++"})"));
  // -3 and -3.0 compare equal as JSON, so only this line notices a lowest written as an integer.
  EXPECT_TRUE(out["truth"]["lowest"].is_number_float());
  EXPECT_EQ(out["reached"], false);
  ASSERT_EQ(out["checks"].size(), 1U);
  EXPECT_EQ(out["checks"][0]["kind"], "matches");
  EXPECT_EQ(out["checks"][0]["passed"], false);
  const std::string detail = out["checks"][0]["detail"];
  // The sentence is added after the grader's own words, so only the end of the detail is fixed.
  EXPECT_TRUE(detail.ends_with(" The planted answer has energy -3.")) << detail;
  // A passing match says nothing of the planted energy.
  const json::Json flipped = answer(job, kSampled, found_of(job, "---"));
  // "---" is "+++" with every sign turned, and the match accepts it although its energy here is 3
  // and not -3.
  EXPECT_EQ(flipped["checks"][0]["passed"], true);
  EXPECT_EQ(flipped["checks"][0]["detail"].get<std::string>().find("planted answer has energy"), std::string::npos);
}

TEST(LandscapeRunAnswer, TheTemperaturesSourceIsToldButNotHashed) {
  const Job job = job_of(kTrio + "solve\n");
  const Found found = found_of(job, "+++");
  const Plan from_program{Mode::sample, 8, 40, 2.5, Source::program};
  const Plan from_request{Mode::sample, 8, 40, 2.5, Source::request};
  // Differs from the others in restarts and sweeps as well as in source. Those two are hashed,
  // which is why its digest must change.
  const Plan by_default{Mode::sample, 1, 1000, 2.5, Source::default_};
  const json::Json a = answer(job, from_program, found);
  const json::Json b = answer(job, from_request, found);
  const json::Json c = answer(job, by_default, found);
  // Equal digests for two sources let the same run be recognised whether the temperature came from
  // the program or from the request.
  EXPECT_EQ(a["replay"], b["replay"]);
  EXPECT_NE(a["replay"], c["replay"]);
  EXPECT_EQ(a["temperature_from"], "program");
  EXPECT_EQ(b["temperature_from"], "request");
  EXPECT_EQ(c["temperature_from"], "landscape");
  EXPECT_EQ(a["temperature"], 2.5);
  // The sentence about the source stands in the middle of the text and is the part that differs
  // between these plans.
  EXPECT_EQ(b["mode_words"],
            "Sampling (above temperature 0): 8 random starts of 40 sweeps each, cooling from temperature 2.5 to 0. The "
            "request asks for that temperature. The lowest energy found is kept. The randomness is classical, from a "
            "seeded generator.");
  // Also covers the singular "1 random start" and the grouped digits of 1,000.
  EXPECT_EQ(c["mode_words"],
            "Sampling (above temperature 0): 1 random start of 1,000 sweeps each, cooling from temperature 2.5 to 0. "
            "That temperature is the default: the square root of the mean couplings a variable has, and at least 1. "
            "The lowest energy found is kept. The randomness is classical, from a seeded generator.");
  json::Json sampled_price = price::priced(42, true, 7);
  sampled_price["metered"] = nullptr;
  EXPECT_EQ(a["joules"], sampled_price);

  const json::Json quench = answer(job, Plan{Mode::quench, 3, 9, 0.0, Source::program}, found);
  // A quench runs on the sampling kernel but is priced as deterministic, so kernel and price must
  // be checked separately.
  EXPECT_EQ(quench["member"]["kernel"], "kiv.zuverur.landscape/sample");
  EXPECT_EQ(quench["mode_words"],
            "Deterministic (temperature 0): 3 random starts of 9 sweeps each. The lowest energy found is kept.");
  EXPECT_TRUE(quench["temperature_from"].is_null());
  EXPECT_EQ(quench["restarts"], 3);
  json::Json deterministic_price = price::priced(42, false, 7);
  deterministic_price["metered"] = nullptr;
  EXPECT_EQ(quench["joules"], deterministic_price);
  // found_of sets kEverySweepRun by default, a value that has no word of its own among the settle
  // endings.
  EXPECT_EQ(quench["work"]["ended"], "every sweep run");
}

TEST(LandscapeRunAnswer, AMeterReadingJoinsTheLabelAndThePrice) {
  const Job job = job_of(kTrio + "solve\n");
  member::Demotions store;
  member::testing::FakeMember fake;
  // The fake takes the place of the reference member, so its label and id can be told apart in the
  // document.
  const member::Certified member = member::testing::certified_fake(store, fake);
  Found found = found_of(job, "+++");
  // The last value is the scope. Left empty, it makes the label say "this run alone".
  found.meter = member::Metered{1500, 20, json::Json{{"kind", "board"}}, std::nullopt};
  json::Json out = answer_of(member, job, kSampled, 1, found).value();
  EXPECT_EQ(out["label"], member.label() + " Beside the priced figures is a reading of this run alone.");
  EXPECT_EQ(out["joules"]["metered"], found.meter->json());
  EXPECT_EQ(out["member"]["id"], "fake:member");

  // Only the scope changes, so the new label can come from nothing else.
  found.meter->scope = "the whole board";
  out = answer_of(member, job, kSampled, 1, found).value();
  EXPECT_EQ(out["label"], member.label() + " Beside the priced figures is a reading of the whole board.");
}

TEST(LandscapeRunAnswer, DeclaredWeightsAnswerOnTheirOwnTruth) {
  // The weight of 2.5 is run as a coupling of 1, so the same state has one energy on the signs and
  // another on the weights.
  const std::string text = "vars 2\nweight 0 1 2.5\nsolve\n";
  // Two variables have 9 arrangements, and "++" and "--" share the lowest energy of -2.5.
  const truth::Truth weights_lowest{9, -2.5, 2, std::nullopt, cells("++")};
  const Job job = job_of(text, truth::Truth{9, -1.0, 2, std::nullopt, cells("++")}, weights_lowest);
  // "+-" goes against the weight: energy 1 on the signs and 2.5 as declared.
  const json::Json missed = answer(job, kSampled, found_of(job, "+-"));
  EXPECT_EQ(missed["declared"]["energy"], 2.5);
  EXPECT_EQ(missed["declared"]["reached"], false);
  EXPECT_EQ(missed["declared"]["truth"]["at_lowest_passing"], nullptr);
  EXPECT_EQ(missed["declared"]["quantised"]["fits"], true);
  // The run also misses the lowest energy of the signs, but the rule on declared weights comes
  // earlier, so the verdict is "failed" and not "missed".
  EXPECT_EQ(missed["verdict"], "failed");
  EXPECT_EQ(missed["summary"],
            "It reached energy 1 on the signs its couplings could keep. On the weights as you declared them, this "
            "answer has energy 2.5 and the lowest possible is -2.5.");

  // The other lowest state, which is not the example stored in the truth. It counts as reached
  // because energies are compared, not cells.
  const json::Json reached = answer(job, kSampled, found_of(job, "--"));
  EXPECT_EQ(reached["declared"]["reached"], true);
  EXPECT_EQ(reached["verdict"], "solved");

  const Job without_truth = job_of(text);
  // Without a lowest to compare with, "reached" is null and not false, although the declared
  // energy can still be computed.
  EXPECT_TRUE(answer(without_truth, kSampled, found_of(without_truth, "+-"))["declared"]["reached"].is_null());
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::run
