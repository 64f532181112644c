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
  // A request that does not read is told before the operation is looked at.
  EXPECT_EQ(landscape("nothing", "{nope", landscape_key()).rfind(R"({"error":"the job is not JSON: )", 0), 0u);
}

}  // namespace
}  // namespace kiv_zuverur_desktop
