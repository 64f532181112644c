#include "main/bodies/answer_command.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "main/bodies/answer.test.hpp"
#include "main/frame/dispatch.hpp"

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
  // The marker is the save action's seal: made here with the person's key,
  // never copied from a receipt the caller hands in.
  EXPECT_EQ(answer("marker", R"({"statement":"s","sealed":{"result":{"receipt":7}}})", state),
            error_json("give \"text\": the answer's text [J001]"));
  const auto marker = testing::answer_json(
      answer("marker", R"({"statement":"s","text":"```qasm p\nOPENQASM 3.0;\nqubit q;\n```\ns = @Seal([p])\n"})", state));
  EXPECT_TRUE(marker["marker"].get<std::string>().starts_with(R"(]]>kiv:receipt {"statement":"s","receipt":{"alg":"ed25519")"))
      << marker;
}

}  // namespace
}  // namespace kiv_zuverur_desktop
