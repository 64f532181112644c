#include "engine/answer/eval.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kiv_zuverur::engine::answer::eval {
namespace {

using json::Json;

Context test_context() { return Context{1u << 20, sig::SigningKey::from_seed({})}; }

std::string failure(std::string_view name, const Json& arguments) {
  auto result = call(name, arguments, test_context());
  EXPECT_FALSE(result.ok()) << name;
  return result.ok() ? std::string() : result.error().message;
}

TEST(AnswerEval, RefusesWhatItCannotCall) {
  struct Case {
    const char* name;
    Json arguments;
    const char* message;
  };
  const Case cases[] = {
      {"Parse", Json::object(), "no answer call Parse: parse, snapshot, value, evaluate, verify, marker or prompt"},
      {"", Json::object(), "no answer call : parse, snapshot, value, evaluate, verify, marker or prompt"},
      {"parse", Json::object(), "give \"text\": the answer's text"},
      {"evaluate", Json{{"text", 3}}, "give \"text\": the answer's text"},
      {"value", Json{{"text", "a"}}, "give \"name\": the statement's name"},
      {"marker", Json{{"sealed", Json::object()}}, "give \"statement\": the seal's name"},
      {"verify", Json{{"text", "x = 1\n]]>kiv:other {}\n"}}, "the answer carries no receipt marker (]]>kiv:receipt {…})"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.name, c.arguments), c.message) << c.name;
}

TEST(AnswerEval, MarkerCarriesTheSealedReceiptOrNull) {
  const Json sealed = {{"request", {{"a", 1}}}, {"result", {{"value", 2}, {"receipt", {{"sig", "abc"}}}}}};
  auto with = call("marker", Json{{"statement", "s1"}, {"sealed", sealed}}, test_context());
  ASSERT_TRUE(with.ok());
  EXPECT_EQ(json::dump(*with), R"({"marker":"]]>kiv:receipt {\"statement\":\"s1\",\"receipt\":{\"sig\":\"abc\"}}"})");
  auto without = call("marker", Json{{"statement", "s1"}, {"sealed", {{"result", Json::object()}}}}, test_context());
  ASSERT_TRUE(without.ok());
  EXPECT_EQ((*without)["marker"], R"(]]>kiv:receipt {"statement":"s1","receipt":null})");
}

TEST(AnswerEval, PromptAnswersOnlyThePrompt) {
  auto prompt = call("prompt", Json::object(), test_context());
  ASSERT_TRUE(prompt.ok());
  ASSERT_TRUE(prompt->is_object());
  EXPECT_EQ(prompt->size(), 1u);
  EXPECT_TRUE((*prompt)["prompt"].is_string());
}

}  // namespace
}  // namespace kiv_zuverur::engine::answer::eval
