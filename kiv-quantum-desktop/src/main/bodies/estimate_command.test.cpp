/*
 * Produces real sealed estimates, changes them one place at a time, and checks which of the
 * verification's findings turns false. The helpers carry a shared program and a fixed key through
 * estimate and estimate_verify as text, the way a saved answer would travel. Since each kind of
 * edit touches a different set of findings, the tests pin down what each layer covers. The last
 * tests look at bodies and requests that are refused outright.
 */
#include "main/bodies/estimate_command.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/receipt.hpp"
#include "json.hpp"
#include "signing/sig.hpp"
#include "signing/zuverur_receipt.hpp"

namespace kiv_zuverur_desktop {
namespace {

using Json = nlohmann::ordered_json;

const kiv_zuverur::sig::SigningKey& person() {
  // The seed is the bytes 4 and 2 followed by 30 zeros, so signatures and signer are the same in
  // each run.
  static const auto key = kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{4, 2});
  return key;
}

// A small program that mixes a T gate, a doubly controlled X, a rotation by 0.3 and a measurement.
const std::string kEstimatedProgram =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nbit[1] c;\n"
    "t q[0];\nccx q[0], q[1], q[2];\nrz(0.3) q[1];\nmeasure q[0] -> c[0];\n";

Json sealed_answer(Json settings) {
  // `settings` is the test's own copy; the program is added here, so a test names only the
  // settings it cares about.
  settings["qasm"] = kEstimatedProgram;
  const Json answer = Json::parse(estimate(settings.dump(), person()));
  EXPECT_TRUE(answer.contains("result")) << answer.dump();
  return answer;
}

// Goes through the text form, so the checks on the raw body run too.
Json verified(const Json& answer) { return Json::parse(estimate_verify(answer.dump())); }

TEST(EstimateCommand, AnUnchangedAnswerVerifies) {
  const Json answer = sealed_answer(Json{{"qubit", "meas-e4"}, {"max_slowdown", 64}});
  const Json& result = answer["result"];
  EXPECT_EQ(result["schema"], "kiv.zuverur.estimate/1");
  EXPECT_TRUE(result["estimate"]["receipt"].is_object());
  const Json check = verified(answer);
  EXPECT_EQ(check["valid"], true) << check.dump();
  EXPECT_EQ(check["signed"], true);
  EXPECT_EQ(check["receipts"], true);
  EXPECT_EQ(check["reproduced"], true);
  EXPECT_EQ(check["rerun_error"], nullptr);
  EXPECT_EQ(check["estimates"], result["frontier"].size());
  EXPECT_EQ(check["signer"], kiv_zuverur::zuverur_receipt::did_key(person().public_key()));
}

TEST(EstimateCommand, OnePointFrontierHasOneReceipt) {
  // With this setting the frontier has a single point, which is the headline; its receipt sits
  // under "estimate" and there is nothing to hang below it.
  const Json answer = sealed_answer(Json{{"max_slowdown", 1}});
  const Json& frontier = answer["result"]["frontier"];
  ASSERT_EQ(frontier.size(), 1u);
  EXPECT_EQ(frontier[0]["headline"], true);
  EXPECT_FALSE(frontier[0].contains("receipt"));
  EXPECT_TRUE(answer["result"]["estimate"].contains("receipt"));
  EXPECT_EQ(verified(answer)["valid"], true);
}

TEST(EstimateCommand, EditsAreFound) {
  const Json answer = sealed_answer(Json{{"qubit", "meas-e4"}, {"max_slowdown", 64}});
  const Json& frontier = answer["result"]["frontier"];
  // Three entries leave two besides the headline, which the swap below needs.
  ASSERT_GE(frontier.size(), 3u);
  std::size_t headline = 0;
  while (!frontier[headline].contains("headline")) ++headline;
  // Picks two different entries that are not the headline. With three entries, a headline at 0
  // gives 1 and 2, at 1 gives 0 and 2, and at 2 gives 0 and 1.
  const std::size_t other = headline == 0 ? 1 : 0;
  const std::size_t third = headline == frontier.size() - 1 ? frontier.size() - 2 : frontier.size() - 1;

  Json figure = answer;
  figure["result"]["frontier"][other]["steps"] = figure["result"]["frontier"][other]["steps"].get<std::uint64_t>() + 1;
  const Json edited = verified(figure);
  EXPECT_EQ(edited["reproduced"], false);
  EXPECT_EQ(edited["signed"], false);
  // Resource receipts are held against the new run and not against the figures printed beside
  // them, so they still hold after this edit.
  EXPECT_EQ(edited["receipts"], true);

  Json swapped = answer;
  // Both receipts stay genuine and keep the right parent; they fail because neither matches the
  // job at its new index.
  std::swap(swapped["result"]["frontier"][other]["receipt"], swapped["result"]["frontier"][third]["receipt"]);
  if (other != third) {
    EXPECT_EQ(verified(swapped)["receipts"], false);
  }

  Json dropped = answer;
  // The remaining receipts are untouched, but the list is now one entry shorter than the new run's
  // frontier.
  dropped["result"]["frontier"].erase(dropped["result"]["frontier"].size() - 1);
  EXPECT_EQ(verified(dropped)["receipts"], false);

  Json unmarked = answer;
  // The mark has to be true, so a false one fails the receipts even though the member is still
  // there.
  unmarked["result"]["frontier"][headline]["headline"] = false;
  EXPECT_EQ(verified(unmarked)["receipts"], false);

  Json people = answer;
  // The resource receipt still holds with this member changed, and the comparison of figures
  // leaves receipts out. Only the job receipt, which covers the whole result, notices it.
  people["result"]["frontier"][other]["receipt"]["runtime_s"] = 1;
  const Json readable = verified(people);
  EXPECT_EQ(readable["receipts"], true);
  EXPECT_EQ(readable["reproduced"], true);
  EXPECT_EQ(readable["signed"], false);
}

TEST(EstimateCommand, ARequestThatNoLongerEvaluates) {
  Json answer = sealed_answer(Json::object());
  // A budget must lie strictly between 0 and 1, so the new run is refused before there is a
  // frontier to count.
  answer["request"]["budget"] = 2;
  const Json check = verified(answer);
  EXPECT_EQ(check["valid"], false);
  EXPECT_EQ(check["estimates"], 0);
  EXPECT_EQ(check["rerun_error"],
            "\"budget\" is the probability the run may fail, between 0 and 1 (exclusive) [QE08]");
}

// A sealed request the estimate would refuse as it arrives verifies invalid
// with the estimate's own refusal (a number past 2^53 − 1 once answered
// with the range of "max_slowdown" instead), re-sealed with a fresh key or not.
TEST(EstimateCommand, ARequestTheEstimateRefusesAsItArrives) {
  const auto other = kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{9});
  Json answer = sealed_answer(Json::object());
  // This is 2^53 + 1, which a double cannot hold: it would round to 9007199254740992.
  answer["request"]["max_slowdown"] = 9007199254740993ULL;
  Json result = answer["result"];
  // The old receipt is removed first, so the new seal is made over the bare result as the first
  // one was.
  result.erase("receipt");
  kiv_zuverur::engine::receipt::seal_into(other, answer["request"], result);
  answer["result"] = result;
  const Json past = verified(answer);
  EXPECT_EQ(past["valid"], false);
  EXPECT_NE(past["rerun_error"].get<std::string>().find("[J005]"), std::string::npos) << past.dump();

  // A member written twice: which of the two a seal covers depends on the
  // reader, so nothing is checked and the refusal is said.
  const Json sealed = sealed_answer(Json{{"max_slowdown", 2}});
  // The edit is made on the text because a Json object cannot hold one name twice.
  std::string text = sealed.dump();
  // dump() writes no spaces, so this matches exactly. "request" comes before "result" in the
  // answer, so the first match is the request's own member, which becomes
  // "max_slowdown":2,"max_slowdown":4.
  const std::string member = "\"max_slowdown\":2";
  ASSERT_NE(text.find(member), std::string::npos);
  text.replace(text.find(member), member.size(), member + ",\"max_slowdown\":4");
  const Json doubled = Json::parse(estimate_verify(text));
  EXPECT_EQ(doubled["valid"], false);
  EXPECT_EQ(doubled["rerun_error"], kiv_zuverur::json::written_twice("max_slowdown") + " [J003]");
  EXPECT_EQ(doubled["estimates"], 0);
}

TEST(EstimateCommand, BodiesThatAreNotEstimates) {
  const Json lone = Json::parse(estimate_verify("{"));
  ASSERT_TRUE(lone["error"].is_string());
  EXPECT_EQ(lone["error"].get<std::string>().rfind("not JSON: ", 0), 0u);

  const Json request = {{"qasm", kEstimatedProgram}};
  Json result = {{"format", "kiv.zuverur.job-result/1"}};
  // The job is properly sealed, so the refusal concerns what kind of result it holds and not its
  // signature.
  kiv_zuverur::engine::receipt::seal_into(person(), request, result);
  const Json job = {{"request", request}, {"result", result}};
  EXPECT_EQ(Json::parse(estimate_verify(job.dump())),
            Json::parse(R"({"error": "not an estimate: its result's format is not kiv.zuverur.estimate/1"})"));
}

TEST(EstimateCommand, RefusalsAreErrors) {
  EXPECT_EQ(Json::parse(estimate(R"({"qasm": 42})", person()))["error"], "\"qasm\" is the program's text [QE08]");
  // The program text "x" plays no part here: the number is refused before the evaluation would
  // read the program.
  const Json inexact = Json::parse(estimate(R"({"qasm": "x", "max_slowdown": 9007199254740993})", person()));
  EXPECT_NE(inexact["error"].get<std::string>().find("[J005]"), std::string::npos) << inexact.dump();
}

}  // namespace
}  // namespace kiv_zuverur_desktop
