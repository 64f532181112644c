/*
 * Runs the compile command from request text to answer text with a fixed signing key. One test
 * takes a sealed answer apart and checks its receipt again, then changes the result to see the
 * check fail. The other compares refusals with their exact error texts.
 */
#include "main/bodies/compile_command.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <vector>

#include "engine/receipt.hpp"
#include "json.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur_desktop {
namespace {

using Json = nlohmann::ordered_json;

const kiv_zuverur::sig::SigningKey& test_key() {
  // The seed is the byte 5 followed by 31 zeros, so each run signs with the same key.
  static const auto key = kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{5});
  return key;
}

TEST(CompileCommand, AnswersTheRequestAndTheSealedResult) {
  const std::string request =
      R"({"qasm": "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;",)"
      R"( "basis": "standard", "level": 0, "epsilon": 0.001})";
  const Json answer = Json::parse(compile(request, test_key()));
  std::vector<std::string> members;
  // An ordered_json iterates in insertion order, so this comparison covers the order of the two
  // members as well as their names.
  for (const auto& [key, value] : answer.items()) members.push_back(key);
  ASSERT_EQ(members, (std::vector<std::string>{"request", "result"})) << answer.dump();
  EXPECT_EQ(answer["request"], Json::parse(request));
  Json result = answer["result"];
  EXPECT_EQ(result["schema"], "kiv.zuverur.compile-result/1");
  EXPECT_EQ((--result.end()).key(), "receipt");
  const Json receipt = result["receipt"];
  // The receipt signs the result without itself, so it is taken out before the check.
  result.erase("receipt");
  EXPECT_TRUE(kiv_zuverur::engine::receipt::check(answer["request"], result, receipt).empty());
  // A changed result no longer checks.
  result["certificate"]["level"] = 2;
  EXPECT_FALSE(kiv_zuverur::engine::receipt::check(answer["request"], result, receipt).empty());
}

TEST(CompileCommand, FailuresAnswerTheError) {
  const struct {
    const char* request;
    const char* answer;
  } cases[] = {
      {R"({"qasm": 3})", R"({"error":"give \"qasm\": the program [J001]"})"},
      {R"({"qasm": "OPENQASM 3.0; qubit q; x q;", "level": 9})", R"({"error":"\"level\" is 0 to 2 [J006]"})"},
      {R"({"qasm": "OPENQASM 3.0; qubit q; x q;", "epsilon": "0.01"})",
       R"({"error":"\"epsilon\" is a positive number: the most the output may differ from the program [J006]"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(compile(c.request, test_key()), c.answer) << c.request;
  // The reader's own cause follows this prefix, so only the start is compared: rfind from position
  // 0 gives 0 exactly when the text begins with it.
  EXPECT_EQ(compile("{nope", test_key()).rfind(R"({"error":"the job is not JSON: )", 0), 0u);
}

}  // namespace
}  // namespace kiv_zuverur_desktop
