/*
 * Checks the probe list, the scoring of OpenQASM answers through the real evaluator, and the
 * rounding rule alone. Tests of whole answers go through scored, which unwraps the result, while
 * the rounding test builds evaluations with judged and hands them straight to probe_score. Most of
 * the worked figures rest on the tidy probe, whose reference has six gates at a cost of 1 each.
 */
#include "engine/study/probe.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kiv_zuverur::engine::study {
namespace {

// The tidy probe's circuit with a body of the test's own.
std::string tidy_answer(const std::string& body) { return "OPENQASM 3.0;\nqubit[2] q;\n" + body; }

Json scored(std::string_view probe, std::string_view qasm) {
  // ADD_FAILURE is used because gtest's ASSERT macros return without a value and so cannot stand
  // in a function that returns one. The null answered after a failure makes the caller's next
  // lookup by name throw, which ends that test.
  Result<Json> answer = score_probe(probe, qasm);
  if (!answer.ok()) ADD_FAILURE() << answer.error().message;
  return answer.ok() ? std::move(answer).value() : Json();
}

TEST(Probes, ListsTheFourInOrderWithTheirTasks) {
  const std::vector<Probe> all = probes();
  ASSERT_EQ(all.size(), 4u);
  const std::vector<std::string> ids = {"ghz4", "bell_cz", "swap", "tidy"};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(all[i].id, ids[i]);
    EXPECT_EQ(all[i].spec["name"], "probe " + ids[i]);
  }
  EXPECT_EQ(all[0].task, "Prepare (|0000\u27e9 + |1111\u27e9)/\u221a2 on four qubits with h and cx, as shallow as you can.");
  EXPECT_EQ(all[0].spec["cost"], (Json{{"depth", 1.0}, {"two_qubit", 0.1}}));
  EXPECT_FALSE(all[3].spec.contains("gates"));
  EXPECT_EQ(all[2].spec["gates"], Json::array({"cx"}));
}

TEST(ScoreProbe, IdsAreMatchedExactly) {
  for (const char* id : {"GHZ4", "", "ghz4 "}) {
    // An empty id is looked up like any other, so its message begins with the colon.
    Result<Json> answer = score_probe(id, "OPENQASM 3.0;\n");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message, std::string(id) + ": no such probe");
  }
}

TEST(ScoreProbe, EveryReferenceScoresOne) {
  for (const Probe& probe : probes()) {
    SCOPED_TRACE(probe.id);
    // Feeding each reference back as an answer also proves that the four specifications are read
    // and that their references verify.
    const Json answer = scored(probe.id, probe.spec["reference"].get<std::string>());
    EXPECT_EQ(answer["probe"], probe.id);
    EXPECT_EQ(answer["task"], probe.task);
    EXPECT_EQ(answer["verified"], true);
    EXPECT_EQ(answer["cost"], answer["reference_cost"]);
    EXPECT_EQ(answer["score"], 1.0);
    EXPECT_TRUE(answer["failure"].is_null());
  }
}

struct ScoreCase {
  std::string what;
  std::string probe;
  std::string qasm;
  bool verified;
  double score;
};

TEST(ScoreProbe, TheScoreIsTheReferenceCostOverTheAnswers) {
  const std::string reference_lines = "h q[0];\nx q[1];\nx q[1];\ncx q[0], q[1];\nrz(0.25) q[0];\nrz(0.5) q[0];\n";
  // The costs are gate counts: 6/7 rounds to 0.857, 6/3 gives 2 and 6/12 gives 0.5. Leaving out
  // the rotations makes a different circuit. The swap gate is the right circuit for its probe but
  // is not in the allowed list, so it is refused all the same.
  const std::vector<ScoreCase> cases = {
      {"seven gates against six", "tidy",
       tidy_answer("h q[0];\nx q[1];\nx q[1];\ncx q[0], q[1];\nrz(0.125) q[0];\nrz(0.125) q[0];\nrz(0.5) q[0];\n"), true,
       0.857},
      {"half the cost", "tidy", tidy_answer("h q[0];\ncx q[0], q[1];\nrz(0.75) q[0];\n"), true, 2},
      {"twice the cost", "tidy", tidy_answer(reference_lines + "x q[1];\nx q[1];\nx q[1];\nx q[1];\nx q[1];\nx q[1];\n"),
       true, 0.5},
      {"another circuit", "tidy", tidy_answer("h q[0];\ncx q[0], q[1];\n"), false, 0},
      {"not OpenQASM", "swap", "swap them please", false, 0},
      {"a gate the probe forbids", "swap", tidy_answer("swap q[0], q[1];\n"), false, 0},
  };
  for (const ScoreCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Json answer = scored(c.probe, c.qasm);
    EXPECT_EQ(answer["verified"], c.verified);
    EXPECT_EQ(answer["score"], c.score);
    // A refused answer is still a successful call: it carries a failure text and a null cost
    // instead of an error.
    EXPECT_EQ(answer["failure"].is_string(), !c.verified);
    EXPECT_EQ(answer["cost"].is_null(), !c.verified);
  }
}

TEST(ScoreProbe, AnswersItsMembersInOrder) {
  const Json answer =
      scored("tidy", tidy_answer("h q[0];\nx q[1];\nx q[1];\ncx q[0], q[1];\nrz(0.125) q[0];\nrz(0.125) q[0];\nrz(0.5) q[0];\n"));
  std::vector<std::string> names;
  // ordered_json walks its members in the order they were inserted, so this pins the order in
  // which score_probe writes them.
  for (const auto& [name, value] : answer.items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"probe", "task", "verified", "cost", "reference_cost", "score", "failure"}));
  EXPECT_EQ(answer["cost"], 7.0);
  EXPECT_EQ(answer["reference_cost"], 6.0);
}

// Builds an evaluation by hand, which allows pairs such as an unverified answer with a cost, to
// show that probe_score needs both conditions.
discover::Evaluation judged(bool verified, std::optional<double> cost) {
  discover::Evaluation evaluation;
  evaluation.verified = verified;
  evaluation.cost = cost;
  return evaluation;
}

TEST(ProbeScore, RoundsToThousandthsHalfAwayFromZero) {
  struct Case {
    double reference;
    discover::Evaluation answer;
    double score;
  };
  const std::vector<Case> cases = {
      {6, judged(true, 7), 0.857},      {6, judged(true, 3), 2},     {6, judged(true, 12), 0.5},
      {6, judged(true, 0), 1},          {6, judged(false, 3), 0},    {6, judged(true, std::nullopt), 0},
      {1, judged(true, 2000), 0.001},  // exactly half a thousandth rounds up
      {1, judged(true, 4000), 0},      // a quarter rounds to none
  };
  for (const Case& c : cases) {
    // The -1 only labels the trace of the case without a cost; it never reaches probe_score.
    SCOPED_TRACE(std::to_string(c.reference) + " / " + std::to_string(c.answer.cost.value_or(-1)));
    EXPECT_EQ(probe_score(c.reference, c.answer), c.score);
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::study
