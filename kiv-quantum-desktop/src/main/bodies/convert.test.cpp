/*
 * Checks the shape of the convert command's answers, above all that a failure is a full refusal
 * record and not a bare error. Each test sends request text through one helper and looks at the
 * parsed answer. Text that is not JSON gives a record without a code, while text nested too deep
 * gives a coded one.
 */
#include "main/bodies/convert.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json.hpp"
#include "main/bodies/answer.test.hpp"
#include "main/frame/state.hpp"

namespace kiv_zuverur_desktop {
namespace {

using Json = nlohmann::ordered_json;

Json convert_answer(std::string_view request) { return testing::answer_json(convert(request, kDefaultBudgetBytes)); }

std::vector<std::string> member_names(const Json& object) {
  std::vector<std::string> names;
  for (auto it = object.begin(); it != object.end(); ++it) names.push_back(it.key());
  return names;
}

TEST(ConvertCommand, ARequestThatIsNotJsonAnswersAnUncodedRefusalRecord) {
  // The cases are an empty text, an object cut short, bare words, and a complete object with more
  // text after it.
  for (const char* request : {"", "{", "to qir", "{\"to\":\"qir\"} x"}) {
    const Json answer = convert_answer(request);
    EXPECT_EQ(member_names(answer), (std::vector<std::string>{"message", "code", "codes", "outcome", "meaning", "error"}));
    EXPECT_EQ(answer["code"], nullptr);
    EXPECT_EQ(answer["codes"], Json::array());
    EXPECT_EQ(answer["outcome"], "failed");
    EXPECT_EQ(answer["meaning"], "");
    EXPECT_EQ(answer["error"], answer["message"]);
    EXPECT_EQ(answer["error"].get<std::string>().rfind("the request is not JSON: ", 0), 0u) << answer.dump();
  }
}

TEST(ConvertCommand, NestingPastTheArgumentBoundIsNotJson) {
  // Every bracket is closed, so the text is well-formed JSON and its depth alone is the reason for
  // the refusal: 200 arrays inside the object.
  const std::string deep = R"({"to":"qir","x":)" + std::string(200, '[') + std::string(200, ']') + "}";
  const Json answer = convert_answer(deep);
  EXPECT_EQ(answer["error"].get<std::string>().rfind("the request is not JSON: ", 0), 0u);
  EXPECT_EQ(answer["code"], "J003") << answer.dump();
}

// Whatever the engine answers, the command never answers the plain failure
// answer: a refusal carries its code and meaning.
TEST(ConvertCommand, AConversionAnswersItsRecordOrACodedRefusal) {
  const Json answer = convert_answer(R"({"to":"qir","program":"OPENQASM 3.0;\nqubit q;\n"})");
  // Either a conversion record or a J003 refusal passes; a bare error answer has neither "format"
  // nor "code".
  if (answer.contains("format")) {
    EXPECT_EQ(answer["format"], "kiv.zuverur.convert/1");
  } else {
    EXPECT_EQ(answer["code"], "J003") << answer.dump();
    EXPECT_EQ(answer["outcome"], "refused");
    EXPECT_EQ(answer["error"], answer["message"]);
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop
