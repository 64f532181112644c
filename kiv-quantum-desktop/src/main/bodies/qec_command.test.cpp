#include "main/bodies/qec_command.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <vector>

#include "engine/job/job.hpp"
#include "engine/receipt.hpp"
#include "hash.hpp"
#include "main/bodies/verify.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur_desktop {
namespace {

using Json = nlohmann::ordered_json;

const kiv_zuverur::sig::SigningKey& qec_key() {
  static const auto key = kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{9});
  return key;
}

// The budget of one job these calls run with: the application's default.
constexpr std::uint64_t kJobBytes = std::uint64_t{16} << 30;

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

TEST(QecCommand, DecodesAndSealsOverTheRequestAsRead) {
  const std::string args = R"({"memory": true, "detectors": [3, 1, 3], "decoder": null})";
  const std::string text = qec("decode", args, qec_key(), kJobBytes);
  const Json answer = Json::parse(text);
  ASSERT_EQ(keys_of(answer), (std::vector<std::string>{"request", "result"})) << text;
  EXPECT_EQ(answer["request"], Json::parse(args));
  const Json& result = answer["result"];
  EXPECT_EQ(keys_of(result), (std::vector<std::string>{"decoder", "detectors", "observables", "mechanisms", "fired",
                                                       "predicted", "detail", "engine", "schema", "receipt"}))
      << text;
  EXPECT_EQ(result["fired"], Json::parse("[1, 3]"));
  EXPECT_EQ(result["engine"], Json::parse(R"({"name": "kiv-quantum", "version": "0.9.0"})"));
  EXPECT_EQ(result["schema"], "kiv.zuverur.qec/1");

  // The sealed job checks, and names the person's key as its signer.
  const Json verdict = Json::parse(verify(text));
  EXPECT_EQ(verdict["valid"], true) << verdict.dump();
  EXPECT_EQ(verdict["signer"], *kiv_zuverur::engine::job::did_of(kiv_zuverur::hash::hex(qec_key().public_key())));
  // A changed result no longer checks.
  Json changed = answer;
  changed["result"]["fired"] = Json::parse("[1]");
  EXPECT_EQ(Json::parse(verify(changed.dump()))["valid"], false);
}

TEST(QecCommand, EachOperationIsStamped) {
  for (const auto& [op, args] : {std::pair{"code", R"({"code": "steane", "certify": false})"},
                                 std::pair{"threshold", R"({"family": "toric", "distances": [3], "p": [0.05],
                                                            "shots": 20})"},
                                 std::pair{"decode", R"({"code": "surface:3", "error": [4]})"}}) {
    const Json answer = Json::parse(qec(op, args, qec_key(), kJobBytes));
    ASSERT_TRUE(answer.contains("result")) << op << ": " << answer.dump();
    const Json& result = answer["result"];
    const std::vector<std::string> keys = keys_of(result);
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ((std::vector<std::string>(keys.end() - 3, keys.end())),
              (std::vector<std::string>{"engine", "schema", "receipt"}))
        << op;
    EXPECT_EQ(result["schema"], "kiv.zuverur.qec/1") << op;
  }
}

// A decoding and a sweep hold no more than the job's memory: with a
// mebibyte, both are refused naming it; with the default budget, both run.
TEST(QecCommand, TheJobsMemoryBoundsDecodingsAndSweeps) {
  const std::uint64_t mebibyte = std::uint64_t{1} << 20;
  const std::string bound = "more than the 1048576 bytes a decoding holds here [J009]";
  for (const auto& [op, args] : {std::pair{"decode", R"({"memory": {"distance": 5}, "shots": 10})"},
                                 std::pair{"threshold", R"({"distances": [5], "p": [0.01], "shots": 10})"}}) {
    const Json refused = Json::parse(qec(op, args, qec_key(), mebibyte));
    ASSERT_TRUE(refused.contains("error")) << op << ": " << refused.dump();
    const std::string message = refused["error"];
    ASSERT_GE(message.size(), bound.size()) << message;
    EXPECT_EQ(message.substr(message.size() - bound.size()), bound) << op;
    EXPECT_TRUE(Json::parse(qec(op, args, qec_key(), kJobBytes)).contains("result")) << op;
  }
}

TEST(QecCommand, FailuresAnswerTheError) {
  const struct {
    const char* op;
    const char* args;
    const char* answer;
  } cases[] = {
      {"Decode", "{}", R"({"error":"no error-correction call Decode: code, decode or threshold [J009]"})"},
      {"decode ", "{}", R"({"error":"no error-correction call decode : code, decode or threshold [J009]"})"},
      {"decode", R"({"memory": {"distance": 12}, "shots": 5})",
       R"({"error":"memory: a distance from 2 to 11, rounds from 1 to 50, and p from 0 to 0.5 [J009]"})"},
      {"threshold", R"({"family": "colour"})",
       R"({"error":"threshold family colour: surface (circuit level), or color, toric or surface_capacity )"
       R"((code capacity) [J009]"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(qec(c.op, c.args, qec_key(), kJobBytes), c.answer) << c.op << " " << c.args;

  // Arguments that do not read are answered before the op is looked at, and
  // so is a number no double holds.
  EXPECT_EQ(qec("Decode", "{nope", qec_key(), kJobBytes).rfind(R"({"error":"the job is not JSON: )", 0), 0u);
  const std::string inexact = qec("nothing", R"({"shots": 9007199254740992})", qec_key(), kJobBytes);
  EXPECT_NE(inexact.find("[J005]"), std::string::npos) << inexact;
  EXPECT_EQ(inexact.find("no error-correction call"), std::string::npos) << inexact;
}

// The sweep of distances 5, 7 and 9 at 0.004 to 0.01, 4000 shots, through
// the command: distance helps at 0.004 and 0.006 and not at 0.008 or 0.01,
// and the threshold lies where the points say, between 0.006 and 0.008;
// listing the distances the other way round changes none of it.
TEST(QecCommand, TheThresholdIsWhereTheSweepsCurvesCross) {
  const auto sweep = [](const char* distances) {
    const std::string args =
        std::string(R"({"distances": )") + distances + R"(, "p": [0.004, 0.006, 0.008, 0.01], "shots": 4000})";
    const Json answer = Json::parse(qec("threshold", args, qec_key(), kJobBytes));
    EXPECT_TRUE(answer.contains("result")) << answer.dump();
    return answer.value("result", Json::object());
  };
  const Json rising = sweep("[5, 7, 9]");
  const Json falling = sweep("[9, 7, 5]");
  EXPECT_EQ(rising["below_threshold"], Json::parse(R"([{"p": 0.004, "distance_helps": true},
                                                       {"p": 0.006, "distance_helps": true},
                                                       {"p": 0.008, "distance_helps": false},
                                                       {"p": 0.01, "distance_helps": false}])"))
      << rising.dump();
  const Json& fit = rising["fit"];
  ASSERT_TRUE(fit["threshold"].is_number()) << fit.dump();
  EXPECT_GE(fit["threshold"].get<double>(), 0.006) << fit.dump();
  EXPECT_LT(fit["threshold"].get<double>(), 0.008) << fit.dump();
  EXPECT_EQ(fit["between"], Json::parse("[0.006, 0.008]"));
  EXPECT_EQ(fit["note"],
            "where the curves cross, between 0.006, where every larger distance fails less often, and 0.008, where a "
            "larger one fails more often");
  // The same answer to the bit, and the same points, in their own order.
  EXPECT_EQ(falling["fit"], fit);
  EXPECT_EQ(falling["below_threshold"], rising["below_threshold"]);
  ASSERT_EQ(falling["points"].size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(falling["points"][i], rising["points"][(2 - i / 4) * 4 + i % 4]) << i;
  }
}

// A number the sweep passes over is said in the sealed result.
TEST(QecCommand, NumbersPassedOverAreSaidInTheSealedResult) {
  const std::string text =
      qec("threshold", R"({"distances": [3], "p": [0.001], "shots": 2, "seed": -1, "rounds": 100})", qec_key(),
          kJobBytes);
  const Json answer = Json::parse(text);
  const Json& result = answer["result"];
  EXPECT_EQ(result["seed"], 1) << text;
  EXPECT_EQ(result["points"][0]["rounds"], 50) << text;
  EXPECT_EQ(result["notes"], Json::parse(R"(["seed -1 is below 0: 1 used", "rounds 100 is past 50: 50 used",
      "fit: null, since the sweep measures one distance and the model compares two or more"])"));
  EXPECT_EQ(Json::parse(verify(text))["valid"], true);
}

// A member no error-correction request holds, at any depth, or one written
// twice, is refused naming it, and nothing is sealed; a sealed request the
// engine now refuses does not verify.
TEST(QecCommand, AMisspeltOrDoubledMemberIsRefusedAndDoesNotVerify) {
  const struct {
    const char* op;
    const char* args;
    const char* starts;
  } cases[] = {
      {"threshold", R"({"family": "color", "shotz": 300})", "`shotz` is no member of a threshold sweep"},
      {"decode", R"({"memory": {"distanse": 5}, "shots": 10})",
       "`memory.distanse` is no member of a memory experiment"},
      {"decode", R"({"code": "surface:3", "error": [4], "error": [5]})", "`error` is written twice"},
  };
  for (const auto& c : cases) {
    const Json answer = Json::parse(qec(c.op, c.args, qec_key(), kJobBytes));
    ASSERT_TRUE(answer.contains("error")) << c.args << answer.dump();
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with(c.starts)) << answer.dump();
  }
  // Sealed by a build that ran it with its default, it no longer verifies.
  const Json request = Json::parse(R"({"family": "color", "distances": [3], "p": [0.02], "shotz": 300})");
  Json result = Json::parse(R"({"family": "color", "points": [], "schema": "kiv.zuverur.qec/1"})");
  kiv_zuverur::engine::receipt::seal_into(qec_key(), request, result);
  const Json verified = Json::parse(verify(Json{{"request", request}, {"result", result}}.dump()));
  EXPECT_EQ(verified["valid"], false);
  EXPECT_EQ(verified["reasons"], Json::array({"request_refused"}));
  EXPECT_EQ(verified["request_refused"]["code"], "J009");
}

}  // namespace
}  // namespace kiv_zuverur_desktop
