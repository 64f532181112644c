/*
 * Exercises the dispatcher through call alone, as its users do. The helpers failure and answered
 * run an operation that must be refused or must succeed, and hand back the message or the JSON.
 * The main test takes one sealed answer through evaluation, signing and verification, then changes
 * the text, the expected signer and the named statement in turn to see each rejected in its own
 * way.
 */
#include "engine/answer/eval.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/answer/answer_fixture.test.hpp"
#include "engine/job/job.hpp"
#include "hash.hpp"

namespace kiv_zuverur::engine::answer::eval {
namespace {

using json::Json;

// A budget of 2^30 bytes, and a key made from the same seed on each call, so that a marker signed
// in one call can be matched with an identity derived in another.
Context test_context() { return Context{1u << 30, sig::SigningKey::from_seed({})}; }

std::string failure(std::string_view name, const Json& arguments) {
  auto result = call(name, arguments, test_context());
  EXPECT_FALSE(result.ok()) << name;
  // On an unexpected success the empty string also fails the caller's comparison, without touching
  // an error that is not there.
  return result.ok() ? std::string() : result.error().message;
}

TEST(AnswerEval, RefusesWhatItCannotCall) {
  struct Case {
    const char* name;
    Json arguments;
    const char* message;
  };
  // The cases also fix the order of checks: marker without statement or text complains of the
  // statement first, and a marker line of another kind does not count as a receipt.
  const Case cases[] = {
      {"Parse", Json::object(), "no answer call Parse: parse, snapshot, value, evaluate, verify, marker or prompt"},
      {"", Json::object(), "no answer call : parse, snapshot, value, evaluate, verify, marker or prompt"},
      {"parse", Json::object(), "give \"text\": the answer's text [J001]"},
      {"evaluate", Json{{"text", 3}}, "give \"text\": the answer's text [J001]"},
      {"value", Json{{"text", "a"}}, "give \"name\": the statement's name [J001]"},
      {"marker", Json{{"sealed", Json::object()}}, "give \"statement\": the seal's name [J001]"},
      {"verify", Json{{"text", "x = 1\n]]>kiv:other {}\n"}}, "the answer carries no receipt marker (]]>kiv:receipt {...})"},
      {"marker", Json{{"statement", "seal"}}, "give \"text\": the answer's text [J001]"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.name, c.arguments), c.message) << c.name;
}

// kBellFence is an inline variable defined earlier in this translation unit, so it is initialised
// before it is copied here. The tampering step below needs "100" to occur first as the sample
// count.
const std::string kSealed = "root = Answer([counts, seal])\n" + testing::kBellFence +
                            "counts = Histogram(@Sample(bell, 100))\n"
                            "seal = Receipt(@Seal([bell, counts]))\n";

Json answered(std::string_view name, const Json& arguments) {
  auto result = call(name, arguments, test_context());
  // The streamed message is evaluated only when the check fails, so error() is not called on a
  // good result.
  EXPECT_TRUE(result.ok()) << name << ": " << result.error().message;
  return result.ok() ? *result : Json();
}

TEST(AnswerEval, OnlyTheSaveActionSigns) {
  // Evaluating a seal gives its value unsigned, whoever wrote the text.
  const Json outcome = answered("value", Json{{"text", kSealed}, {"name", "seal"}, {"complete", true}});
  // Must stop the test on failure: indexing a const Json with a missing key is undefined.
  ASSERT_EQ(outcome["ok"], true) << outcome.dump();
  EXPECT_EQ(outcome["value"]["request"]["sealed"], Json::array({"bell", "counts"}));
  EXPECT_FALSE(outcome["value"]["result"].contains("receipt"));
  const Json evaluated = answered("evaluate", Json{{"text", kSealed}});
  EXPECT_FALSE(evaluated["results"]["seal"]["value"]["result"].contains("receipt"));
  // bell is a program, which evaluate skips.
  EXPECT_FALSE(evaluated["results"].contains("bell"));

  // The marker comes without a line end, so the checks below add one when they append it to the
  // text.
  const std::string line = answered("marker", Json{{"text", kSealed}, {"statement", "seal"}})["marker"];
  EXPECT_TRUE(line.starts_with("]]>kiv:receipt {\"statement\":\"seal\",\"receipt\":{\"alg\":\"ed25519\""));
  // Derives the identity from the public key separately, to compare with the signer that verify
  // reports.
  const std::string did = *job::did_of(hash::hex(sig::SigningKey::from_seed({}).public_key()));

  const Json valid = answered("verify", Json{{"text", kSealed + line + "\n"}});
  EXPECT_EQ(valid["valid"], true);
  EXPECT_EQ(valid["signer"], did);
  EXPECT_EQ(valid["statement"], "seal");
  EXPECT_EQ(valid["sealed"], Json::array({"bell", "counts"}));
  EXPECT_EQ(answered("verify", Json{{"text", kSealed + line + "\n"}, {"signer", did}})["valid"], true);

  std::string changed = kSealed;
  // Changes the shots from 100 to 101 and leaves the text's length and lines as they were. The
  // receipt no longer fits, which is a normal result with valid false.
  changed.replace(changed.find("100"), 3, "101");
  EXPECT_EQ(answered("verify", Json{{"text", changed + line + "\n"}})["valid"], false);

  // An unexpected signer, by contrast, makes the call itself fail, even though the receipt matches
  // the text.
  auto other = call("verify", Json{{"text", kSealed + line + "\n"}, {"signer", "did:key:zOther"}}, test_context());
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error().message, "the receipt is signed by " + did + ", not by the expected did:key:zOther");

  // counts is ready to run but is a histogram, so there is no seal to sign.
  auto histogram = call("marker", Json{{"text", kSealed}, {"statement", "counts"}}, test_context());
  ASSERT_FALSE(histogram.ok());
  EXPECT_EQ(histogram.error().message, "the receipt names counts, which is not a seal the answer can run (ready)");
}

TEST(AnswerEval, ReadsTheAnswerAsAWholeOrAsASnapshot) {
  const Json whole = answered("parse", Json{{"text", "x = [1,"}});
  EXPECT_EQ(whole["complete"], true);
  // The list is never closed: an error in a finished answer, but not yet one in a snapshot.
  EXPECT_EQ(whole["diagnostics"][0]["code"], "J108");
  const Json partial = answered("snapshot", Json{{"text", "x = [1,"}});
  EXPECT_EQ(partial["complete"], false);
  EXPECT_EQ(partial["diagnostics"], Json::array());
  // Only the JSON value true reads an answer whole.
  const Json pending = answered("value", Json{{"text", "c = Circuit(bell)\n"}, {"name", "c"}, {"complete", "true"}});
  EXPECT_EQ(pending["error"], "c is pending: nothing to run");
  // An unknown statement name does not fail the call; the failure is told in the outcome document.
  const Json missing = answered("value", Json{{"text", ""}, {"name", "nothing"}});
  EXPECT_EQ(missing["outcome"], "failed");
  EXPECT_EQ(missing["ok"], false);
}

TEST(AnswerEval, PromptAnswersOnlyThePrompt) {
  auto prompt = call("prompt", Json::object(), test_context());
  ASSERT_TRUE(prompt.ok());
  ASSERT_TRUE(prompt->is_object());
  // Exactly one member, so an addition to the reply has to be made here too.
  EXPECT_EQ(prompt->size(), 1u);
  EXPECT_TRUE((*prompt)["prompt"].is_string());
}

}  // namespace
}  // namespace kiv_zuverur::engine::answer::eval
