#include "engine/named_call.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "engine/debug/prepare.hpp"
#include "engine/study/converge.hpp"
#include "engine/taste/taste.hpp"
#include "engine/versions/locks.hpp"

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

TEST(StoredInputs, EveryToolThatReadsThemRefusesWithTheCode) {
  const auto fault = [](const Result<Json>& answer) { return answer.ok() ? answer->dump() : answer.error().message; };
  // The rules' check reads its texts before its inputs; the others read
  // their inputs first.
  const Json string_input = Json::parse(R"({"base": "x", "proposed": "y", "inputs": {"n": "3"}})");
  const Json past = Json::parse(R"({"base": "x", "proposed": "y", "inputs": {"n": 18446744073709551615}})");
  const struct {
    const char* tool;
    std::function<std::string(const Json&)> call;
    std::string want_string;
    std::string want_past;
  } cases[] = {
      {"locks", [&](const Json& args) { return fault(locks::call("check", args)); },
       R"(check: inputs: invalid type: string "3", expected i64 [J003])",
       "check: inputs: invalid value: integer `18446744073709551615`, expected i64 [J005]"},
      {"taste", [&](const Json& args) { return fault(taste::call("rank", args)); },
       R"(rank: inputs: invalid type: string "3", expected i64 [J003])",
       "rank: inputs: invalid value: integer `18446744073709551615`, expected i64 [J005]"},
      {"convergence", [&](const Json& args) { return fault(converge::call("history", args)); },
       R"(inputs: invalid type: string "3", expected i64 [J003])",
       "inputs: invalid value: integer `18446744073709551615`, expected i64 [J005]"},
      {"debugger", [&](const Json& args) { return read_of(debug::read_inputs(args)); },
       "inputs: n takes a whole number [J003]", "inputs: n takes a whole number [J005]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(string_input), c.want_string) << c.tool;
    EXPECT_EQ(c.call(past), c.want_past) << c.tool;
  }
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
