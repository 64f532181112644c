/*
 * Sends whole requests through `call_certified` and checks the JSON that comes back. A program of
 * three variables has an exact truth, and one of seventeen has none, which brings out the null
 * fields. Most tests run on the reference member; the last two use a fake one to provoke audits
 * and a demotion. Demotion stores are local to a test or a call, so no demotion carries over into
 * another test.
 */
#include "zuverur_landscape/job_answer.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "hash.hpp"
#include "zuverur_landscape/demotions.hpp"
#include "zuverur_landscape/fake_member.test.hpp"
#include "zuverur_landscape/job.hpp"
#include "zuverur_landscape/job_entry.hpp"

namespace kiv_zuverur::zuverur_landscape::job {
namespace {

// Three variables pulled towards +1: a settle reaches "+++", the one
// arrangement at the lowest energy -3.
const std::string kPulled = "vars 3\nfield 0 1\nfield 1 1\nfield 2 1\nminimize\n";
// Seventeen variables: too many for an exact truth.
const std::string kSeventeen = "vars 17\nagree 0 1\noppose 1 2\nfield 3 1\nsolve restarts=2 steps=6\n";

// A refusal is recorded with its plain text and a null document is returned. EXPECT is used
// because ASSERT returns void and would not compile in a function with a result.
json::Json job_answer(const member::Certified& member, std::string_view op, const json::Json& request) {
  auto out = call_certified(member, op, request);
  EXPECT_TRUE(out.ok()) << (out.ok() ? "" : out.error().plain());
  return out.ok() ? std::move(out).value() : json::Json();
}

// The store is declared first so that it outlives the member built on it.
json::Json on_reference(std::string_view op, const json::Json& request) {
  member::Demotions store;
  return job_answer(member::Certified::reference(store), op, request);
}

// Splits at each single space, so an empty field in the middle of a replay line shows up as an
// empty string and does not vanish.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream words(line);
  while (std::getline(words, field, ' ')) out.push_back(field);
  return out;
}

TEST(LandscapeJobAnswer, ARunAnswersTheRunDocumentOfItsSeed) {
  const json::Json solved = on_reference("run", {{"program", kPulled}, {"seed", 9U}});
  EXPECT_EQ(solved["protocol"], "kiv.zuverur.landscape/1");
  // The request gives the seed as a number, and the document writes it as text.
  EXPECT_EQ(solved["seed"], "9");
  EXPECT_EQ(solved["state"], "+++");
  EXPECT_EQ(solved["verdict"], "solved");
  EXPECT_EQ(solved["reached"], true);
  // Three variables with three values each make 3 * 3 * 3 = 27 arrangements.
  EXPECT_EQ(solved["summary"],
            "It reached energy -3. That is the lowest possible: all 27 arrangements were checked, and only this "
            "arrangement has it.");
  EXPECT_FALSE(solved.contains("audit"));

  const auto& examples = job::examples();
  const auto cold = std::find_if(examples.begin(), examples.end(),
                                 [](const Example& e) { return e.name == "cold-constraint"; });
  // A missing example has to stop the test, since the end iterator must not be dereferenced below.
  ASSERT_NE(cold, examples.end());
  // This program alternates between two states without coming to rest. Its failure is a verdict
  // inside an ordinary document, not a refusal, so `job_answer` still accepts it.
  const json::Json flipping = on_reference("run", {{"program", cold->text}});
  EXPECT_EQ(flipping["mode"], "settle");
  EXPECT_EQ(flipping["verdict"], "failed");
  EXPECT_EQ(flipping["work"]["ended"], "kept flipping between two states");
  EXPECT_TRUE(flipping["summary"].get<std::string>().starts_with("It never came to rest")) << flipping["summary"];
}

TEST(LandscapeJobAnswer, AReplayWritesOneLinePerSeedThatRunsAgainToTheSameBytes) {
  // Three seeds from 5 are 5, 6 and 7.
  const json::Json request{{"program", kSeventeen}, {"seed", 5U}, {"seeds", 3U}, {"temperature", 1.5}};
  const json::Json replay = on_reference("replay", request);
  EXPECT_EQ(replay["seeds"], 3);
  EXPECT_EQ(replay["member"]["kernel"], "kiv.zuverur.landscape/sample");
  const std::string lines = replay["lines"];
  ASSERT_TRUE(lines.ends_with("\n"));
  std::vector<std::string> each;
  std::istringstream text(lines);
  for (std::string line; std::getline(text, line);) each.push_back(line);
  // Stops here on a wrong count, because the second line is read by index below.
  ASSERT_EQ(each.size(), 3U);
  // A second replay must match byte for byte, which holds only while a run depends on nothing but
  // its request.
  EXPECT_EQ(on_reference("replay", request)["lines"], lines);

  // The middle line is seed 6, condensed from the run document of seed 6.
  json::Json single = request;
  // The copied request still says three seeds; a run does not read that member and answers seed 6
  // alone.
  single["seed"] = 6U;
  const json::Json run = on_reference("run", single);
  const auto fields = fields_of(each[1]);
  ASSERT_EQ(fields.size(), 7U) << each[1];
  EXPECT_EQ(fields[0], "6");
  // The line's digest covers the bare run document, so it can match only while the reference's
  // answer carries no `audit` or `refusals`.
  EXPECT_EQ(fields[1], hash::hex(hash::blake3(json::dump(run))).substr(0, 16));
  EXPECT_EQ(fields[2], run["state"]);
  EXPECT_EQ(fields[3], run["energy"].dump());
  EXPECT_EQ(fields[4], run["verdict"]);
  EXPECT_EQ(fields[5], run["work"]["accumulates"].dump());
  EXPECT_EQ(fields[6], run["replay"].get<std::string>().substr(0, 16));
}

TEST(LandscapeJobAnswer, AComparisonWithoutATruthTargetsTheLeastEnergyFound) {
  // No temperature is given, so sampling starts at the program's default of 1, as the first
  // solver's name shows.
  const json::Json compare = on_reference("compare", {{"program", kSeventeen}, {"seeds", 2U}});
  EXPECT_EQ(compare["target_is_exact"], false);
  EXPECT_TRUE(compare["arrangements"].is_null());
  ASSERT_EQ(compare["rows"].size(), 5U);
  std::vector<std::string> solvers;
  // Works out the target a second time from the rows themselves, as the least of their five best
  // energies.
  std::int64_t least = std::numeric_limits<std::int64_t>::max();
  for (const json::Json& row : compare["rows"]) {
    solvers.push_back(row["solver"]);
    EXPECT_EQ(row["runs"], 2);
    // The program states no checks, so the field is null even though every run would pass an empty
    // list.
    EXPECT_TRUE(row["passed_checks"].is_null());
    least = std::min(least, row["best_energy"].get<std::int64_t>());
  }
  EXPECT_EQ(solvers, (std::vector<std::string>{"emulator, sampling, starting at 1", "emulator, deterministic",
                                               "simulated annealing", "tabu search", "greedy descent"}));
  EXPECT_EQ(compare["target"], least);
  EXPECT_EQ(compare["rows"][0]["parity"], "reference");
  // Classical searches do not run on a member, so they have no parity to report.
  EXPECT_TRUE(compare["rows"][2]["parity"].is_null());

  // Here the truth is known, and the target is -3 whether or not a solver reaches it.
  const json::Json exact = on_reference("compare", {{"program", kPulled}, {"seeds", 2U}});
  EXPECT_EQ(exact["target"], -3);
  EXPECT_EQ(exact["target_is_exact"], true);
  EXPECT_EQ(exact["arrangements"], 27);
}

TEST(LandscapeJobAnswer, ASweepWritesOneRowPerTemperature) {
  const json::Json sweep =
      on_reference("sweep", {{"program", kSeventeen}, {"seeds", 2U}, {"temperatures", {0.0, 1.0}}});
  EXPECT_TRUE(sweep["lowest"].is_null());
  EXPECT_EQ(sweep["default_temperature"], 1.0);
  ASSERT_EQ(sweep["rows"].size(), 2U);
  const json::Json& cold = sweep["rows"][0];
  EXPECT_EQ(cold["is_default"], false);
  // At temperature 0 this program is quenched, while the pulled one below settles: the mode
  // depends on the program as well as on the temperature.
  EXPECT_EQ(cold["mode"], "quench");
  EXPECT_TRUE(cold["reached_lowest"].is_null());
  EXPECT_TRUE(cold["passed_checks"].is_null());
  EXPECT_EQ(sweep["rows"][1]["is_default"], true);
  EXPECT_EQ(sweep["rows"][1]["mode"], "sample");
  EXPECT_TRUE(sweep["rows"][1]["priced_per_run"].get<std::string>().starts_with("about "));

  const json::Json exact = on_reference("sweep", {{"program", kPulled}, {"seeds", 4U}, {"temperatures", {0.0}}});
  EXPECT_EQ(exact["lowest"], -3.0);
  EXPECT_EQ(exact["rows"][0]["mode"], "settle");
  // Four seeds were asked for, but this settle is run once. The counts are therefore out of 1, and
  // the mean is -3 / 1 = -3.
  EXPECT_EQ(exact["rows"][0]["runs"], 1);
  EXPECT_EQ(exact["rows"][0]["reached_lowest"], 1);
  EXPECT_EQ(exact["rows"][0]["best_energy"], -3);
  EXPECT_EQ(exact["rows"][0]["mean_energy"], -3.0);
}

TEST(LandscapeJobAnswer, AuditsAreReportedForTheirOwnJobOnly) {
  member::Demotions store;
  const member::Certified audited = member::testing::certified_fake(store);
  const json::Json request{{"program", kPulled}};
  const json::Json first = job_answer(audited, "run", request);
  ASSERT_TRUE(first.contains("audit")) << first.dump();
  // Were the log not emptied between jobs, the second answer would list the first job's audits as
  // well and the two would differ.
  const json::Json second = job_answer(audited, "run", request);
  EXPECT_EQ(second["audit"], first["audit"]);
  // What an earlier job left in the log, had it ended before taking it, is
  // not this job's.
  audited.log_audit(json::Json{{"left", "by an earlier job"}});
  // The planted entry is dropped by the take at the start of `answer`.
  EXPECT_EQ(job_answer(audited, "run", request)["audit"], first["audit"]);
}

TEST(LandscapeJobAnswer, AMemberDemotedDuringTheJobLeavesItToTheReference) {
  member::Demotions store;
  member::testing::FakeMember wrong;
  // The fake now settles wrongly, so the host's audit demotes it while the job is running.
  wrong.wrong_settle = true;
  const member::Certified member = member::testing::certified_fake(store, wrong);
  const json::Json request{{"program", kPulled}};
  const json::Json answered = job_answer(member, "run", request);
  ASSERT_TRUE(member.demoted());
  // The document comes from the second attempt on the reference, so it names that member and has
  // the right state.
  EXPECT_EQ(answered["member"]["id"], "cpu:reference");
  EXPECT_EQ(answered["state"], "+++");
  ASSERT_TRUE(answered.contains("refusals")) << answered.dump();
  // There is one fall-back per job and so a single note, which names the dropped member and gives
  // its refusal as the reason.
  ASSERT_EQ(answered["refusals"].size(), 1U);
  EXPECT_EQ(answered["refusals"][0]["member"], "fake:member");
  EXPECT_TRUE(answered["refusals"][0]["why"].get<std::string>().starts_with(
      "The host's audit found that the member fake:member"));

  // Once demoted, the member's failures are its own answer.
  const auto again = call_certified(member, "run", request);
  // The member was demoted before this call, so `call_certified` passes its refusal on and does
  // not try the reference.
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(again.error().plain().starts_with("The member fake:member refused or failed")) << again.error().plain();
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::job
