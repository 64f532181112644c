/*
 * Calls the pulse command by name with JSON arguments and checks the answer text it gives back.
 * Refusals are matched against their messages. Successful answers are parsed for their contents,
 * then the same text goes to verify, so the seal is tested along with the result.
 */
#include "main/commands/pulse_command.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <iterator>
#include <optional>
#include <string>

#include "engine/pulse/programs.test.hpp"
#include "engine/pulse/pulse.hpp"
#include "engine/receipt.hpp"
#include "engine/methods/runner.hpp"
#include "engine/sets/sealed.test.hpp"
#include "json.hpp"
#include "main/bodies/verify.hpp"
#include "main/commands/call.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

using kiv_zuverur::json::Json;

std::optional<std::string> pulse_call(std::string_view op, std::string_view args) {
  // The request travels as a JSON string inside JSON, so a broken request such as "{" still
  // arrives in well-formed outer arguments.
  const Json arguments = {{"op", op}, {"args", args}};
  return testing::answer_of(testing::test_state(), "pulse", kiv_zuverur::json::dump(arguments));
}

TEST(PulseCommand, ReadsTheRequestBeforeTheOperation) {
  for (const char* op : {"schedule", "plan"}) {
    const auto answer = pulse_call(op, "{");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->starts_with(R"({"error":"the job is not JSON: )")) << *answer;
  }
  // "{}" parses, so this time the unknown operation is what gets refused; with "{" above, "plan"
  // and "schedule" failed alike.
  EXPECT_EQ(pulse_call("plan", "{}"), error_json("no pulse call plan: schedule or check [J040]"));
  const Json extra = {{"qasm", kiv_zuverur::engine::pulse::testing::on_qubits_01()}, {"shots", 3}};
  EXPECT_EQ(pulse_call("schedule", kiv_zuverur::json::dump(extra)),
            error_json("\"shots\": a schedule takes qasm and pulse [J040]"));
}

TEST(PulseCommand, AScheduleIsSealedAndVerifies) {
  const Json request = {{"qasm", kiv_zuverur::engine::pulse::testing::on_qubits_01()}};
  const auto answer = pulse_call("schedule", kiv_zuverur::json::dump(request));
  ASSERT_TRUE(answer);
  const Json sealed = kiv_zuverur::json::parse(*answer).value();
  ASSERT_FALSE(sealed.contains("error")) << *answer;
  EXPECT_EQ(sealed["request"], request);
  EXPECT_EQ(sealed["result"]["schema"], "kiv.zuverur.pulse/1");
  // "receipt" sorts before "schema", so it can come last only while Json keeps insertion order.
  EXPECT_EQ(std::prev(sealed["result"].end()).key(), "receipt");
  EXPECT_EQ(kiv_zuverur::json::parse(verify(*answer)).value()["valid"], true) << verify(*answer);
}

TEST(PulseCommand, AHostsPulseRunIsCheckedIntoASealedReport) {
  namespace engine = kiv_zuverur::engine;
  const Json request = {{"qasm", engine::pulse::testing::on_qubits_01()}, {"method", "pulse"}, {"shots", 16}};
  const auto planned = engine::pulse::plan(request, std::uint64_t{1} << 32);
  ASSERT_TRUE(planned.ok()) << planned.error().message;
  std::optional<Json> noted;
  Json result = engine::run::run_noting(request, planned.value(), noted).value();
  // Sealing changes the result in place and the job below copies it, so the receipt must be added
  // first.
  engine::receipt::seal_into(engine::testing::key_of(7), request, result);
  const Json job = {{"request", request}, {"result", result}};

  const auto answer = pulse_call("check", kiv_zuverur::json::dump(job));
  ASSERT_TRUE(answer);
  const Json report = kiv_zuverur::json::parse(*answer).value();
  ASSERT_FALSE(report.contains("error")) << *answer;
  // The report's request is the whole job, the host's result and receipt included.
  EXPECT_EQ(report["request"], job);
  EXPECT_EQ(report["result"]["verified"], true) << *answer;
  EXPECT_EQ(kiv_zuverur::json::parse(verify(*answer)).value()["valid"], true) << verify(*answer);

  // Valid JSON without a result is still refused; only the code ending the message is compared, so
  // its wording may change.
  const auto lacking = pulse_call("check", kiv_zuverur::json::dump(Json{{"request", request}}));
  ASSERT_TRUE(lacking);
  EXPECT_TRUE(kiv_zuverur::json::parse(*lacking).value()["error"].get<std::string>().ends_with("[J040]")) << *lacking;
}

}  // namespace
}  // namespace kiv_zuverur_desktop
