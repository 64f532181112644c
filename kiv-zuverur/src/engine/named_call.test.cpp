#include "engine/named_call.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace kiv_zuverur::engine::named_call {
namespace {

using Json = nlohmann::ordered_json;

std::string read_of(const Result<qasm::Inputs>& read) {
  if (!read.ok()) return read.error().message;
  std::string out = "(reads)";
  for (const auto& [name, value] : read.value()) out += " " + name + "=" + std::to_string(value);
  return out;
}

// The reader keeps its words and its bound (signed 64 bits, as written); each
// fault gains the code of what is wrong with the first value it refuses.
TEST(StoredInputs, KeepTheirWordsAndBoundAndCodeEveryFault) {
  const struct {
    const char* inputs;
    std::string want;
  } cases[] = {
      {R"({"n": 3})", "(reads) n=3"},
      {R"({"n": 9007199254740993})", "(reads) n=9007199254740993"},
      {R"({"n": -9223372036854775808})", "(reads) n=-9223372036854775808"},
      {R"({"n": "3"})", R"(p: invalid type: string "3", expected i64 [J003])"},
      {R"({"n": 1.5})", "p: invalid type: floating point `1.5`, expected i64 [J003]"},
      {R"({"m": 1, "n": true})", "p: invalid type: boolean `true`, expected i64 [J003]"},
      {R"({"n": [3]})", "p: invalid type: sequence, expected i64 [J003]"},
      {R"({"n": 9223372036854775808})", "p: invalid value: integer `9223372036854775808`, expected i64 [J005]"},
      {R"({"n": -9223372036854775809})",
       "p: invalid type: floating point `-9.223372036854776e+18`, expected i64 [J005]"},
      // The first value refused decides the code, not the worst one.
      {R"({"a": "x", "b": 1e300})", R"(p: invalid type: string "x", expected i64 [J003])"},
      {R"({"a": 1e300, "b": "x"})", "p: invalid type: floating point `1e+300`, expected i64 [J005]"},
      {"[3]", "p: invalid type: sequence, expected a map [J003]"},
      {"null", "p: invalid type: null, expected a map [J003]"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_of(stored_inputs(Json::parse(c.inputs), "p: ")), c.want) << c.inputs;
}

TEST(InputsCode, PastTheBoundIsJ005AndEveryOtherFaultJ003) {
  const struct {
    const char* value;
    std::string_view code;
  } cases[] = {
      {"9007199254740991", "J003"},  {"-9007199254740991", "J003"}, {"9007199254740992", "J005"},
      {"-9007199254740992", "J005"}, {"18446744073709551615", "J005"}, {"1e300", "J005"},
      {"-1e19", "J005"},             {"3.0", "J003"},               {"1.5", "J003"},
      {"\"3\"", "J003"},             {"null", "J003"},              {"[1]", "J003"},
  };
  for (const auto& c : cases) EXPECT_EQ(inputs_code(Json::parse(c.value)), c.code) << c.value;
}

}  // namespace
}  // namespace kiv_zuverur::engine::named_call
