#include "main/bodies/landscape_command.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <string>

#include "engine/job/job.hpp"
#include "hash.hpp"
#include "main/bodies/verify.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur_desktop {
namespace {

using Json = nlohmann::ordered_json;

const kiv_zuverur::sig::SigningKey& landscape_key() {
  static const auto key = kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{5});
  return key;
}

TEST(LandscapeCommandAnswer, RunsTheJobAndSealsItWithThePersonsKey) {
  const std::string request = R"({"program":"vars 2\nfield 0 1\nminimize\n","seed":3})";
  const std::string text = landscape("run", request, landscape_key());
  const Json answer = Json::parse(text);
  ASSERT_TRUE(answer.contains("result")) << text;
  EXPECT_EQ(answer["request"], Json::parse(request));
  EXPECT_EQ(answer["result"]["schema"], "kiv.zuverur.landscape/1");
  // The answer is compact JSON, as the page takes it.
  EXPECT_EQ(text, answer.dump());

  // The verifier takes the sealed answer and names the person as its signer.
  const Json verdict = Json::parse(verify(text));
  EXPECT_EQ(verdict["valid"], true) << verdict.dump();
  EXPECT_EQ(verdict["signer"],
            *kiv_zuverur::engine::job::did_of(kiv_zuverur::hash::hex(landscape_key().public_key())));
  Json changed = answer;
  changed["result"]["state"] = "-0";
  EXPECT_EQ(Json::parse(verify(changed.dump()))["valid"], false);
}

// A whole number however written is the number: the seed 3e0 is the seed 3.
TEST(LandscapeCommandAnswer, AWholeNumberHoweverWrittenRunsAsItself) {
  const Json plain = Json::parse(landscape("run", R"({"program":"vars 2\nfield 0 1\nminimize\n","seed":3})",
                                           landscape_key()));
  const Json spelled = Json::parse(landscape("run", R"({"program":"vars 2\nfield 0 1\nminimize\n","seed":3e0})",
                                             landscape_key()));
  ASSERT_TRUE(spelled.contains("result")) << spelled.dump();
  EXPECT_EQ(spelled["request"], plain["request"]);
  EXPECT_EQ(spelled["result"]["receipt"]["digest"], plain["result"]["receipt"]["digest"]);
}

TEST(LandscapeCommandAnswer, FailuresAnswerTheError) {
  const struct {
    const char* op;
    const char* request;
    const char* answer;
  } cases[] = {
      {"examples", "{}", R"({"error":"examples is not an operation here: run, sweep, compare and replay are"})"},
      {"run ", "{}", R"({"error":"run  is not an operation here: run, sweep, compare and replay are"})"},
      {"sweep", R"({"program":7})", R"({"error":"A job gives its program as text, under `program`."})"},
  };
  for (const auto& c : cases) EXPECT_EQ(landscape(c.op, c.request, landscape_key()), c.answer) << c.op;
  // The sealed request's numbers read alike in every reader: one past the
  // bound is refused where it stands, as it was written.
  EXPECT_EQ(
      landscape("run", R"({"program":"vars 2\nfield 0 1\nminimize\n","seed":9007199254740993.0})", landscape_key()),
      R"({"error":"`seed`: a number here must be within ±9007199254740991 (2^53 − 1), so that every )"
      R"(JSON reader reads it alike and the receipt binds it; it is written 9007199254740993.0 [J005]"})");
  // A request that does not read is told before the operation is looked at.
  EXPECT_EQ(landscape("nothing", "{nope", landscape_key()).rfind(R"({"error":"the job is not JSON: )", 0), 0u);
}

}  // namespace
}  // namespace kiv_zuverur_desktop
