/*
 * Checks which verdict a job is answered with and what "sealed" says about it. Jobs are built as
 * JSON, dumped to text and passed to the text form of `verdict`, so parsing is exercised as well.
 * The tests cover malformed jobs, a verdict carried in the result, a new intent, and a job that
 * was refused.
 */
#include "main/bodies/verdict.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/sets/sealed.test.hpp"
#include "json.hpp"
#include "main/frame/dispatch.hpp"

namespace kiv_zuverur_desktop {
namespace {

using kiv_zuverur::engine::testing::doc;
using kiv_zuverur::json::dump;
using Json = nlohmann::ordered_json;

constexpr std::uint64_t kVerdictBudget = 1ull << 30;

// Built with the same `error_json` the command uses, so whole answers can be compared as text.
const std::string kNotAJob = error_json("expected a job: {\"request\": …, \"result\": …} [J001]");

// A verdict as a run leaves it in its result.
const Json kCarried = doc(R"({"schema":"kiv.zuverur.verdict/1","level":"proof","rank":4,"holds":true,)"
                          R"("statement":"Checked as proof.","parsed":{"ok":true,"diagnostics":[]},"executed":null,)"
                          R"("intent":[],"critique":[],"repairs":[]})");

// Wraps a result in a job whose request has a program, so it is not refused for a missing "qasm".
Json job_with(const Json& result) {
  return Json::object({{"request", Json::object({{"qasm", "OPENQASM 3.0; qubit q;"}})}, {"result", result}});
}

// The cases follow the order of the checks: shape of the job, reading of each text, then the
// program in the request. With a request of [1] the new intent cannot be set, and the answer is
// still the plain refusal about "qasm".
TEST(VerdictCommand, WhatIsNoJobIsRefused) {
  struct Case {
    std::string job;
    std::string intent;
    std::string answer;  // exact, or the start of its "error" when it ends with ": "
  };
  for (const Case& c : std::vector<Case>{
           {"[]", "", kNotAJob},
           {"\"job\"", "", kNotAJob},
           {"{}", "", kNotAJob},
           {R"({"request":{},"error":5})", "", kNotAJob},
           {"{", "", "the job is not JSON: "},
           {"{}", "{x", "the intent is not JSON: "},
           {R"({"request":{"shots":1},"result":{}})", "",
            error_json("the job's request carries no \"qasm\" [J001]")},
           {R"({"request":[1],"result":{}})", R"({"distribution":{"0":1}})",
            error_json("the job's request carries no \"qasm\" [J001]")},
       }) {
    const std::string answer = verdict(c.job, c.intent, kVerdictBudget);
    // These messages go on with the parser's own words, so just their beginning is compared.
    if (c.answer.ends_with(": ")) {
      const Json read = doc(answer);
      ASSERT_EQ(read.size(), 1u) << answer;
      EXPECT_TRUE(read["error"].get<std::string>().starts_with(c.answer)) << answer;
    } else {
      EXPECT_EQ(answer, c.answer) << c.job;
    }
  }
}

TEST(VerdictCommand, TheVerdictARunCarriedIsAnsweredAsItIs) {
  struct Case {
    Json result;
    std::string intent;
    bool sealed;
  };
  Json sealed_result = Json::object({{"counts", {{"0", 1}}}, {"verdict", kCarried}, {"receipt", {{"sig", "x"}}}});
  Json plain_result = Json::object({{"verdict", kCarried}});
  Json resealed = kCarried;
  // The carried verdict already says "sealed": false while its result has a receipt, so the answer
  // must overwrite the value with true. The receipt is null here: having the member is what
  // counts.
  resealed["sealed"] = false;
  Json marked_result = Json::object({{"verdict", resealed}, {"receipt", nullptr}});
  for (const Case& c : {Case{sealed_result, "", true}, Case{sealed_result, " \n\t", true},
                        Case{plain_result, "", false}, Case{marked_result, "", true}}) {
    const Json answer = doc(verdict(dump(job_with(c.result)), c.intent, kVerdictBudget));
    Json expected = kCarried;
    expected["sealed"] = c.sealed;
    // Comparing dumps checks the order of members too, with "sealed" last and the rest of the
    // carried verdict unchanged.
    EXPECT_EQ(dump(answer), dump(expected)) << dump(c.result);
  }
}

// The result holds both a verdict and a receipt, which without an intent would be answered as
// sealed. With one, either a new verdict marked unsealed or an error will do, but not the carried
// verdict.
TEST(VerdictCommand, ANewIntentIsNeverAnsweredWithTheSealedVerdict) {
  const Json result = Json::object({{"verdict", kCarried}, {"receipt", Json::object()}});
  const Json answer = doc(verdict(dump(job_with(result)), R"({"distribution":{"0":1}})", kVerdictBudget));
  Json carried = kCarried;
  carried["sealed"] = true;
  EXPECT_NE(dump(answer), dump(carried));
  if (!answer.contains("error")) {
    EXPECT_EQ(answer["sealed"], false) << dump(answer);
  }
}

// The job has an "error" and no "result". The verdict keeps the whole message and also gives the
// code from its closing tag, J012, on its own.
TEST(VerdictCommand, ARefusedJobGetsTheVerdictOfItsRefusal) {
  const std::string message = "no method takes this job [J012]";
  const Json job = Json::object({{"request", Json::object({{"qasm", "OPENQASM 3.0;"}})}, {"error", message}});
  const Json answer = doc(verdict(dump(job), "", kVerdictBudget));
  EXPECT_EQ(answer["schema"], "kiv.zuverur.verdict/1");
  EXPECT_EQ(answer["refusal"]["message"], message);
  EXPECT_EQ(answer["refusal"]["code"], "J012");
  // Stepping back from `end` gives the last member, which must be "sealed"; it is false because a
  // refusal's verdict is made on the spot.
  auto last = answer.end();
  --last;
  EXPECT_EQ(last.key(), "sealed");
  EXPECT_EQ(*last, false);
}

}  // namespace
}  // namespace kiv_zuverur_desktop
