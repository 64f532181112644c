/*
 * Checks measure against small records built in memory. Histories are made by really committing
 * steps, turned into JSON and wrapped in a record, so that reading, verifying and measuring all
 * run as they would on a stored one; some tests then alter that JSON to break a parent, a maker or
 * the expected signer. Many expectations compare the dumped text, which pins the order of members
 * and the rounding as well as the values.
 */
#include "engine/study/measure.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/study/record.hpp"
#include "engine/study/study.test.hpp"
#include "engine/versions/history.hpp"
#include "engine/versions/versions.test.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::study {
namespace {

using versions::History;
using versions::Kind;

// Declares two qubits and precedes every step's body, so a body that names q[9] does not read.
const std::string kHeader = "OPENQASM 3.0;\nqubit[2] q;\n";

// A history recorded from (parent, hand, body) steps under one key: the first
// starts it, every other is an edit of its parent.
struct Step {
  // Ids run v0, v1 and so on in the order of the steps. The first step's parent is never looked at
  // and is left empty.
  std::string parent;
  Kind kind;
  std::string body;
};

// Needs at least one step, as at(0) throws on an empty list. The key can be replaced, but by
// default it is the one the signer test later names as the participant's.
History recorded(const std::vector<Step>& steps, const sig::SigningKey& key = versions::testing::key()) {
  History history = History::start(kHeader + steps.at(0).body, versions::By{steps[0].kind, std::nullopt},
                                   std::nullopt, 1, key)
                        .value();
  for (std::size_t k = 1; k < steps.size(); ++k) {
    // The last number before the key grows with each step: 1 for the start, then 2, 3 and onwards.
    const auto made = history.commit(steps[k].parent, kHeader + steps[k].body, versions::By{steps[k].kind, std::nullopt},
                                     std::nullopt, k + 1, key);
    // An EXPECT and not an ASSERT, because fatal assertions can only be used in functions that
    // return void.
    EXPECT_TRUE(made.ok()) << k << ": " << (made.ok() ? "" : made.error().message);
  }
  return history;
}

// Runs measure where success is expected. A failure is reported with its message and then answers
// null, so the caller's comparisons fail too instead of reading a value that is not there.
Json measured(const Json& record) {
  Result<Json> answer = measure(record);
  EXPECT_TRUE(answer.ok()) << (answer.ok() ? "" : answer.error().message);
  return answer.ok() ? std::move(answer).value() : Json();
}

Json with_history(const History& history) { return Json{{"history", history.to_json()}}; }

TEST(StudyMeasure, ARecordWithoutMembersAnswersTheEmptyMeasures) {
  // Without a history there is no "quality", "diversity", "novelty", "authorship" or "convergence"
  // at all, while the parts read from the record itself are present with zero counts and nulls.
  const std::string empty =
      R"({"participant":null,"condition":null,"selection":{"choices":0,"best_taken":0,"rate":null,"chance":null},)"
      R"("calibration":{"predictions":0,"top_right":0,"mean_off":null,"slope":null,"intercept":null},)"
      R"("unassisted":{"probes":0,"mean":null,"trend":null,"by_probe":{}},)"
      R"("ownership":{"answers":0,"mean":null,"latest":null}})";
  // Three records that are not objects, an empty one, and one whose members are explicitly null
  // must all answer the same text.
  for (const Json& record : {Json(nullptr), Json::array({1, 2}), Json::object(), Json("text"),
                             Json{{"history", nullptr}, {"inputs", nullptr}}}) {
    const Json answer = measured(record);
    EXPECT_EQ(json::dump(answer), empty) << record.dump();
    // Every measure is null here, so none has a value to offer.
    EXPECT_TRUE(scalars(answer).empty());
  }
}

TEST(StudyMeasure, FailsOnlyForInputsOrAHistoryThatDoNotRead) {
  // 2.5 is a number but not an integer, so the inputs are refused.
  const Result<Json> fraction = measure(Json{{"inputs", {{"n", 2.5}}}});
  ASSERT_FALSE(fraction.ok());
  EXPECT_TRUE(fraction.error().message.starts_with("inputs: ")) << fraction.error().message;
  // Something must follow the prefix, so the reader's reason is not lost.
  EXPECT_GT(fraction.error().message.size(), std::string("inputs: ").size());
  const Result<Json> history = measure(Json{{"history", {{"versions", 3}}}});
  ASSERT_FALSE(history.ok());
  EXPECT_TRUE(history.error().message.starts_with("not a history: ")) << history.error().message;
}

TEST(StudyMeasure, AFirstVersionAloneIsOneDesignAndNoEdit) {
  // The lone version has no parent, so it is a design but not an edit, and one design is too few
  // for "vendi".
  const Json answer = measured(with_history(recorded({{"", Kind::person, "h q[0];\ncx q[0], q[1];\n"}})));
  EXPECT_EQ(json::dump(answer["quality"]),
            R"({"edits":0,"improved":0,"worsened":0,"share":null,"trend":null,"mean_saving":{}})");
  EXPECT_EQ(json::dump(answer["diversity"]), R"({"designs":1,"vendi":null})");
  EXPECT_EQ(answer["authorship"], 1.0);
  std::vector<std::string> names;
  for (const auto& [name, value] : answer.items()) names.push_back(name);
  // The exact list also shows that "unverified" is missing when the history verifies.
  EXPECT_EQ(names, (std::vector<std::string>{"participant", "condition", "quality", "diversity", "novelty",
                                             "authorship", "convergence", "selection", "calibration", "unassisted",
                                             "ownership"}));

  // An empty list of versions is a valid history. It has no head, so "authorship" is absent rather
  // than null.
  const Json empty = measured(Json{{"history", {{"versions", Json::array()}}}});
  EXPECT_EQ(empty["diversity"]["designs"], 0);
  EXPECT_EQ(empty["novelty"]["designs"], 0);
  EXPECT_EQ(empty["novelty"]["mean"], nullptr);
  EXPECT_FALSE(empty.contains("authorship"));
}

// Each edit keeps the program (pairs of self-inverse gates come and go):
// dearer (−1), the same counts (0), cheaper (+1), cheaper (+1).
const std::vector<Step> kFourEdits = {
    {"", Kind::person, "h q[0];\ncx q[0], q[1];\nx q[1];\nx q[1];\n"},
    {"v0", Kind::person, "h q[0];\ncx q[0], q[1];\nx q[1];\nx q[1];\nz q[1];\nz q[1];\n"},
    {"v1", Kind::person, "h q[0];\ncx q[0], q[1];\nx q[1];\nx q[1];\ny q[1];\ny q[1];\n"},
    {"v2", Kind::person, "h q[0];\ncx q[0], q[1];\ny q[1];\ny q[1];\n"},
    {"v3", Kind::person, "h q[0];\ncx q[0], q[1];\n"},
};

TEST(StudyMeasure, QualityScoresProvedEditsAndTheirTrend) {
  // Gate savings are −2, 0, 2 and 2, a mean of 0.5. Two of four edits improved, and the halves
  // average −0.5 and 1, hence the trend of 1.5.
  const Json four = measured(with_history(recorded(kFourEdits)))["quality"];
  EXPECT_EQ(json::dump(four), R"({"edits":4,"improved":2,"worsened":1,"share":0.5,"trend":1.5,)"
                              R"("mean_saving":{"depth":0.5,"gates":0.5,"t_count":0.0,"two_qubit":0.0}})");

  // Four versions make three edits, one short of what a trend needs. Only the third improves, so
  // the share is 1/3.
  const std::vector<Step> three(kFourEdits.begin(), kFourEdits.begin() + 4);
  const Json fewer = measured(with_history(recorded(three)))["quality"];
  EXPECT_EQ(fewer["edits"], 3);
  EXPECT_EQ(fewer["share"], 0.333);
  EXPECT_EQ(fewer["trend"], nullptr);
}

// Each case changes one condition of counting: the direction of the saving, mixed savings, the
// hand that made the edit, and whether the program stays the same.
TEST(StudyMeasure, OnlyAPersonsProvedEditOfAKnownParentCounts) {
  struct Case {
    // Printed when an expectation fails, to tell which case it was.
    const char* what;
    std::vector<Step> steps;
    unsigned edits;
    unsigned improved;
    unsigned worsened;
  };
  // In the first case the edits drop two z gates, add two y gates, then drop the four x and y
  // gates: better, worse, better. In the last one the added x changes the program, so the edit is
  // not counted at all.
  const std::vector<Case> cases = {
      {"two of three improved",
       {{"", Kind::person, "h q[0];\nx q[1];\nx q[1];\nz q[0];\nz q[0];\n"},
        {"v0", Kind::person, "h q[0];\nx q[1];\nx q[1];\n"},
        {"v1", Kind::person, "h q[0];\nx q[1];\nx q[1];\ny q[1];\ny q[1];\n"},
        {"v2", Kind::person, "h q[0];\n"}},
       3, 2, 1},
      // One fewer two-qubit gate but one more T gate: counted, neither better nor worse.
      {"cheaper on one count, dearer on another",
       {{"", Kind::person, "h q[0];\ncx q[0], q[1];\ncx q[0], q[1];\n"},
        {"v0", Kind::person, "h q[0];\nt q[1];\ntdg q[1];\n"}},
       1, 0, 0},
      {"an assistant's edit", {{"", Kind::person, "h q[0];\nx q[1];\nx q[1];\n"}, {"v0", Kind::assistant, "h q[0];\n"}},
       0, 0, 0},
      {"an edit that changes the program",
       {{"", Kind::person, "h q[0];\n"}, {"v0", Kind::person, "h q[0];\nx q[1];\n"}}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Json quality = measured(with_history(recorded(c.steps)))["quality"];
    EXPECT_EQ(quality["edits"], c.edits) << c.what;
    EXPECT_EQ(quality["improved"], c.improved) << c.what;
    EXPECT_EQ(quality["worsened"], c.worsened) << c.what;
  }
  // 2 of 3 improved, rounded to three decimals.
  EXPECT_EQ(measured(with_history(recorded(cases[0].steps)))["quality"]["share"], 0.667);

  // A parent that names no version of the history.
  Json orphan = with_history(recorded(cases[0].steps));
  // The altered version is v1, so only its own edit loses its parent; the edits from v1 to v2 and
  // from v2 to v3 still count. Quality does not ask for a history that verifies.
  orphan["history"]["versions"][1]["parents"] = Json::array({"v9"});
  EXPECT_EQ(measured(orphan)["quality"]["edits"], 2);
}

TEST(StudyMeasure, DesignsAreThePersonsDistinctTextsThatRead) {
  // Only v0 and v3 remain: v1 repeats v0 once trimmed, v2 is the assistant's, and v4 names a qubit
  // that does not exist.
  const Json answer = measured(with_history(recorded({
      {"", Kind::person, "h q[0];\n"},
      {"v0", Kind::person, "h q[0];\n\n  "},  // the same text up to white space at its end
      {"v1", Kind::assistant, "x q[0];\n"},
      {"v2", Kind::person, "h q[0];\ncx q[0], q[1];\n"},
      {"v3", Kind::person, "h q[0];\ncx q[0], q[9];\n"},  // does not read
  })));
  EXPECT_EQ(answer["diversity"]["designs"], 2);
  // Two designs are the fewest that give a number; its value is not pinned here.
  EXPECT_TRUE(answer["diversity"]["vendi"].is_number());
  EXPECT_EQ(answer["novelty"]["designs"], 2);
  EXPECT_TRUE(answer["novelty"]["mean"].is_number());
}

TEST(StudyMeasure, AuthorshipCountsAReworkedGateHalf) {
  // Six gates by the person, four by the assistant of which the person
  // reworked two: (6 + 0.5 × 2) ÷ 10.
  const std::string own = "x q[0];\ny q[0];\nz q[0];\nx q[1];\ny q[1];\nz q[1];\n";
  // In the last step the person moves the h and the s to the other qubit, which makes those two
  // the reworked gates. The cx and the t stay as the assistant left them and earn the person
  // nothing.
  const History history = recorded({
      {"", Kind::person, own},
      {"v0", Kind::assistant, own + "h q[0];\ncx q[0], q[1];\ns q[0];\nt q[1];\n"},
      {"v1", Kind::person, own + "h q[1];\ncx q[0], q[1];\ns q[1];\nt q[1];\n"},
  });
  const Json answer = measured(with_history(history));
  EXPECT_EQ(answer["authorship"], 0.7);
  const Json& convergence = answer["convergence"];
  std::vector<std::string> names;
  for (const auto& [name, value] : convergence.items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"share", "converging", "organic", "assisted"}));
  // All four gates the assistant introduced count here, 4 of 10, while authorship gives back half
  // of the two reworked ones. The two figures therefore need not add up to 1.
  EXPECT_EQ(convergence["share"], 0.4);  // the model's gates, reworked ones included

  // Two heads: no single program to attribute.
  const History forked = recorded({{"", Kind::person, "h q[0];\n"},
                                   {"v0", Kind::person, "h q[1];\n"},
                                   {"v0", Kind::person, "x q[1];\n"}});
  // v1 and v2 are both edits of v0 and neither has a successor.
  EXPECT_FALSE(measured(with_history(forked)).contains("authorship"));
}

TEST(StudyMeasure, AHistoryThatDoesNotVerifyGivesNoAuthorshipOrConvergence) {
  const History history = recorded({{"", Kind::person, "h q[0];\n"}, {"v0", Kind::assistant, "h q[0];\nx q[1];\n"}});
  Json relabelled = with_history(history);
  // Changes the maker after the version was sealed. The JSON still reads, so it is the
  // verification and not the reader that must notice.
  relabelled["history"]["versions"][1]["by"]["kind"] = "person";
  const Json answer = measured(relabelled);
  EXPECT_EQ(answer["authorship"], nullptr);
  EXPECT_EQ(answer["convergence"], nullptr);
  EXPECT_EQ(answer["unverified"], "v1: its digest does not recompute");
  // A null measure is left out of the scalars instead of being passed on as a number.
  EXPECT_EQ(scalars(answer).count("authorship"), 0u);
  EXPECT_TRUE(answer["quality"].is_object());  // what does not rest on the hands stays

  // Sealed under a key other than the participant's.
  Json other = with_history(history);
  // The history itself is untouched; only the participant's key differs from the one that sealed
  // it.
  other["participant"] = fixtures::did_of_key(fixtures::key_of(9));
  const Json foreign = measured(other);
  EXPECT_EQ(foreign["authorship"], nullptr);
  const std::string why = foreign["unverified"].get<std::string>();
  EXPECT_TRUE(why.starts_with("v0: it is sealed by did:key:")) << why;
  // Both versions carry the other key, so v0 is reported in full and v1 is the one more.
  EXPECT_TRUE(why.ends_with("; and 1 more problem")) << why;
  other["participant"] = fixtures::did_of_key(versions::testing::key());
  // The same record with the matching key is attributed again: of the head's two gates the h is
  // the person's and the x the assistant's.
  EXPECT_EQ(measured(other)["authorship"], 0.5);
}

TEST(StudyMeasure, SelectionCountsWellFormedChoices) {
  // The first three entries count, and the first and third picked the best. The rest fail one rule
  // each: a single option, a k written as 3.0, a pick equal to k, a negative pick, a missing pick,
  // and an element that is no object.
  const Json answer = measured(json::parse(R"({"choices": [
      {"k": 2, "picked": 1, "best": 1}, {"k": 3, "picked": 0, "best": 2}, {"k": 4, "picked": 3, "best": 3},
      {"k": 1, "picked": 0, "best": 0}, {"k": 3.0, "picked": 0, "best": 0}, {"k": 3, "picked": 3, "best": 0},
      {"k": 3, "picked": -1, "best": 0}, {"k": 3, "best": 0}, "choice"]})")
                                   .value());
  EXPECT_EQ(json::dump(answer["selection"]), R"({"choices":3,"best_taken":2,"rate":0.667,"chance":0.361})");
  // The scalar that stands for selection is its rate, not its chance.
  EXPECT_EQ(scalars(answer).at("selection"), 0.667);
}

TEST(StudyMeasure, CalibrationFitsTheRunsShareOnThePrediction) {
  struct Case {
    const char* predictions;
    const char* calibration;
  };
  // The first list loses two entries, one for a share above 1 and one without a result, and its
  // "right": 1 is not true. The second has two equal predictions and the third a single pair;
  // neither allows a line, though the mean distance is still given.
  for (const Case& c : std::vector<Case>{
           {R"([{"share": 0.2, "got": 0.3, "right": true}, {"share": 0.6, "got": 0.5, "right": 1},
               {"share": 1.2, "got": 0.5}, {"share": 0.5}])",
            R"({"predictions":2,"top_right":1,"mean_off":0.1,"slope":0.5,"intercept":0.2})"},
           {R"([{"share": 0.4, "got": 0.3}, {"share": 0.4, "got": 0.5}])",
            R"({"predictions":2,"top_right":0,"mean_off":0.1,"slope":null,"intercept":null})"},
           {R"([{"share": 0.4, "got": 0.3}])",
            R"({"predictions":1,"top_right":0,"mean_off":0.1,"slope":null,"intercept":null})"},
       }) {
    const Json record = Json{{"predictions", json::parse(c.predictions).value()}};
    EXPECT_EQ(json::dump(measured(record)["calibration"]), c.calibration) << c.predictions;
  }
}

TEST(StudyMeasure, UnassistedScoresTheProbeAnswersInOrder) {
  // Three alternating cx gates swap the two qubits, so this body is a correct answer to the probe.
  const std::string cx = "cx q[0], q[1];\ncx q[1], q[0];\ncx q[0], q[1];\n";
  Json probes = Json::array();
  // A wrong answer stays in as 0 and pulls the mean down, unlike the next two entries, which leave
  // no trace in the counts.
  probes.push_back({{"probe", "swap"}, {"source", kHeader + "h q[0];\n"}});  // does not verify: 0
  probes.push_back({{"probe", "nothing"}, {"source", kHeader}});            // scoring fails: left out
  probes.push_back({{"probe", "swap"}, {"source", 3}});                      // no answer: left out
  // Two more cx than the reference's three: 3 ÷ 5.
  probes.push_back({{"probe", "swap"}, {"source", kHeader + cx + "cx q[0], q[1];\ncx q[0], q[1];\n"}});
  probes.push_back({{"probe", "swap"}, {"source", kHeader + cx}});
  const Json unassisted = measured(Json{{"probes", probes}})["unassisted"];
  // The scores are 0, 0.6 and 1, so the mean is 1.6 / 3 = 0.533 and the fitted line rises by 0.5
  // per answer. The unknown probe has no entry under "by_probe".
  EXPECT_EQ(json::dump(unassisted), R"({"probes":3,"mean":0.533,"trend":0.5,"by_probe":{"swap":0.533}})");

  // Without the failed first answer two scores are left, too few for a trend.
  probes.erase(probes.begin());
  EXPECT_EQ(measured(Json{{"probes", probes}})["unassisted"]["trend"], nullptr);
}

TEST(StudyMeasure, OwnershipCountsFiveAnswersOnTheScale) {
  // Two answers pass: the first with mean 7, and the fifth, where dropping "no" leaves five
  // numbers with mean 11 / 5 = 2.2. The others have six numbers, a 0, an 8, or no list of items.
  const Json answer = measured(json::parse(R"({"ownership": [
      {"items": [7, 7, 7, 7, 7]}, {"items": [1, 2, 3, 4, 5, 6]}, {"items": [0, 4, 4, 4, 4]},
      {"items": [4, 4, 4, 4, 8]}, {"items": [2, 2, "no", 2, 2, 3]}, {"items": "7"}, 5]})")
                                   .value());
  EXPECT_EQ(json::dump(answer["ownership"]), R"({"answers":2,"mean":4.6,"latest":2.2})");
}

}  // namespace
}  // namespace kiv_zuverur::engine::study
