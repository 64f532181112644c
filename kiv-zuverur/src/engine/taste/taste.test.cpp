#include "engine/taste/taste.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

#include "engine/taste/features.hpp"
#include "json.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::taste {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kDefaultSummary =
    R"({"name":"mine","choices":0,"parts":{},"leanings":[],"as_made":{"right":0,"of":0},)"
    R"("held_out":{"right":0,"of":0},"unmeasured":0})";

// The call's answer as text, or its message.
std::string answer_of(std::string_view name, std::string_view args) {
  const auto value = json::read(args);
  if (!value.ok()) return value.error().message;
  const auto answer = call(name, *value);
  return answer.ok() ? json::dump(*answer) : answer.error().message;
}

TEST(TasteCall, ChecksThatRunForEveryCall) {
  const struct {
    const char* name;
    std::string call;
    std::string args;
    std::string answer;
  } cases[] = {
      {"an empty object", "summary", "{}", std::string(kDefaultSummary)},
      {"not an object", "summary", "[1]", std::string(kDefaultSummary)},
      {"a null profile and inputs", "summary", R"({"profile":null,"inputs":null})", std::string(kDefaultSummary)},
      {"a name in capitals", "Rank", "{}",
       "Rank: no such call on the taste model; the calls are rank, next, summary, choose and features"},
      {"a profile of form 2", "summary", R"({"profile":{"taste":2,"name":"n","choices":[]}})",
       "a taste profile of form 2; this engine reads form 1"},
      {"a profile without a name, for a call that does not use it", "features",
       R"({"qasm":"qubit q;","profile":{"taste":1,"choices":[]}})",
       "the taste profile is not one: missing field `name`"},
      {"bad inputs before a bad profile", "Rank", R"({"inputs":{"n":"3"},"profile":{"taste":2}})",
       R"(Rank: inputs: invalid type: string "3", expected i64 [J003])"},
      {"an input past 64 bits", "rank", R"({"inputs":{"n":18446744073709551615}})",
       "rank: inputs: invalid value: integer `18446744073709551615`, expected i64 [J005]"},
      {"rank without candidates", "rank", "{}", R"(give "candidates": [{name, qasm, cost?}] [J001])"},
      {"choose without chosen", "choose", R"({"other":"qubit q;"})", R"(choose: give "chosen" [J001])"},
      {"choose without other", "choose", R"({"chosen":"qubit q;"})", R"(choose: give "other" [J001])"},
      {"choose with an empty part", "choose", R"({"chosen":"qubit q; x q;","other":"qubit q;","part":""})",
       ": a part is one of economy, clarity, insight, precision, utility"},
      {"features without qasm", "features", "{}", R"(features: give "qasm" [J001])"},
      {"features of a text that does not read", "features", R"({"qasm":"qubit q; x q"})",
       "it does not read: " + qasm::parse("qubit q; x q").error().message},
  };
  for (const auto& c : cases) EXPECT_EQ(answer_of(c.call, c.args), c.answer) << c.name;
}

TEST(TasteCall, FeaturesAreReadAtTheGivenInputs) {
  const std::string text = "OPENQASM 3.0;\ninput int n;\nqubit[4] q;\nfor int i in [1:n] {\n  x q[0];\n}\n";
  Json args = Json::object();
  args["qasm"] = text;
  args["inputs"] = Json{{"n", 3}};
  const FeatureMap features = features_of(text, qasm::parse_lines_with(text, {{"n", 3}}).value().first);
  const Json want{{"features", features}};
  EXPECT_EQ(answer_of("features", json::dump(args)), json::dump(want));
  EXPECT_EQ(want["features"]["gates"], std::log1p(3.0));
}

TEST(TasteCall, ChooseAnswersTheNewProfileWithItsSummary) {
  const std::string x = "OPENQASM 3.0;\nqubit q;\nx q;\n";
  const std::string x3 = "OPENQASM 3.0;\nqubit q;\nx q;\nx q;\nx q;\n";
  const struct {
    Json at;
    Json part;
    std::uint64_t recorded_at;
    bool has_part;
  } cases[] = {{1.5, nullptr, 0, false}, {-1, 3, 0, false}, {1700000000, "economy", 1700000000, true}};
  for (const auto& c : cases) {
    Json args{{"chosen", x}, {"other", x3}, {"at", c.at}, {"part", c.part}};
    const auto answer = call("choose", args);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ((*answer)["how"], "tableau");
    EXPECT_EQ((*answer)["summary"]["choices"], 1);
    const Json& choice = (*answer)["profile"]["choices"][0];
    EXPECT_EQ(choice["at"], c.recorded_at) << c.at;
    EXPECT_EQ(choice.contains("part"), c.has_part) << c.part;
    // The profile answered reads back as the next call's profile.
    Json again{{"profile", (*answer)["profile"]}};
    EXPECT_EQ(json::dump(*call("summary", again)), json::dump((*answer)["summary"]));
  }
}

TEST(TasteCall, RankAndNextReadTheirCandidatesAndTask) {
  const Json candidates = Json::array({Json{{"name", "x"}, {"qasm", "OPENQASM 3.0;\nqubit q;\nx q;\n"}},
                                       Json{{"name", "x3"}, {"qasm", "OPENQASM 3.0;\nqubit q;\nx q;\nx q;\nx q;\n"}}});
  const std::string ranked = answer_of("rank", json::dump(Json{{"candidates", candidates}, {"dial", 5}}));
  EXPECT_EQ(ranked.rfind(R"({"choices":0,"dial":1.0,"ranked":[)", 0), 0u) << ranked;
  EXPECT_EQ(answer_of("next", json::dump(Json{{"candidates", candidates}})),
            R"({"a":"x","b":"x3","how":"tableau","p_a":0.5})");
  EXPECT_EQ(answer_of("next", json::dump(Json{{"candidates", candidates}, {"task", "prepares"}})),
            R"({"a":"x","b":"x3","how":"state","p_a":0.5})");
}

}  // namespace
}  // namespace kiv_zuverur::engine::taste
