#include "main/answer_command.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "main/answer.test.hpp"
#include "main/dispatch.hpp"

namespace kiv_zuverur_desktop {
namespace {

Velmora answer_test_state() { return Velmora::make(kiv_zuverur::sig::SigningKey::from_seed({}), 1u << 30); }

TEST(AnswerCommand, ArgsThatDoNotReadAreRefusedBeforeTheLayer) {
  const std::string refusal = answer("Parse", "{not json", answer_test_state());
  // The layer would have refused the op name; "not JSON" shows it never ran.
  EXPECT_TRUE(testing::answer_json(refusal)["error"].get<std::string>().starts_with("not JSON: ")) << refusal;
}

TEST(AnswerCommand, PassesTheLayersAnswerOrMessageOn) {
  const Velmora state = answer_test_state();
  EXPECT_EQ(answer("Parse", "{}", state),
            error_json("no answer call Parse: parse, snapshot, value, evaluate, verify, marker or prompt"));
  const auto prompt = testing::answer_json(answer("prompt", "{}", state));
  ASSERT_TRUE(prompt.is_object());
  EXPECT_EQ(prompt.size(), 1u);
  EXPECT_TRUE(prompt["prompt"].is_string());
  EXPECT_EQ(answer("marker", R"({"statement":"s","sealed":{"result":{"receipt":7}}})", state),
            R"({"marker":"]]>kiv:receipt {\"statement\":\"s\",\"receipt\":7}"})");
}

}  // namespace
}  // namespace kiv_zuverur_desktop
