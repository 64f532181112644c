// The dispatcher with the table's own rows: the table holds every command
// once, and each row reads, refuses and answers as its command does.
#include "main/commands/commands.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ijson.hpp"
#include "json.hpp"
#include "main/frame/calls.test.hpp"
#include "main/frame/dispatch.hpp"

namespace kiv_zuverur_desktop {
namespace {

using desktop_testing::call_through_shell;
using desktop_testing::CallOutcome;

Velmora rows_test_state() {
  return Velmora::make(kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{7}), 1ull << 30);
}

TEST(CommandTable, HoldsTheFiftyNineCommandsOnceEach) {
  std::set<std::string_view> names;
  int quick = 0;
  for (const Command& command : command_table()) {
    names.insert(command.name);
    if (command.runs == Runs::Quick) ++quick;
    EXPECT_TRUE(command.body || (command.runs == Runs::Background && command.prepare)) << command.name;
  }
  EXPECT_EQ(names.size(), 59u);
  EXPECT_EQ(command_table().size(), 59u);
  EXPECT_EQ(quick, 38);
}


TEST(Dispatch, NamesMatchExactlyAndShellCommandsAreNotAllowed) {
  const Velmora state = rows_test_state();
  struct Case {
    std::string name;
    std::string rejection;
  };
  for (const Case& c : std::vector<Case>{
           {"run_jobs", "command run_jobs not found"},
           {"Run_job", "command Run_job not found"},
           {"signer ", "command signer  not found"},
           {"", "command  not found"},
           {"plugin:updater|check", "command plugin:updater|check not allowed"},
       }) {
    const CallOutcome outcome = call_through_shell(command_table(), state, c.name, "{}");
    EXPECT_EQ(outcome.rejected, c.rejection);
  }
  EXPECT_TRUE(call_through_shell(command_table(), state, "signer", "{}").answer);
}


TEST(Dispatch, ArgumentsOfTheWrongKindFailTheCallBeforeTheBodyRuns) {
  const Velmora state = rows_test_state();
  struct Case {
    std::string name;
    std::string arguments;
    bool answered;
  };
  for (const Case& c : std::vector<Case>{
           {"plan_job", "{}", false},
           {"plan_job", R"({"request":5})", false},
           {"plan_job", R"({"request":null})", false},
           {"plan_job", "[]", false},
           {"plan_job", R"({"request":"{}","extra":[1,2]})", false},
           {"course_hint", R"({"lesson":"l","qasm":"q","level":-1,"locale":"en"})", false},
           {"course_hint", R"({"lesson":"l","qasm":"q","level":1.5,"locale":"en"})", false},
           {"course_hint", R"({"lesson":"l","qasm":"q","level":4294967296,"locale":"en"})", false},
           {"course_hint", R"({"lesson":"l","qasm":"q","level":"2","locale":"en"})", false},
           {"course_hint", R"({"lesson":"l","qasm":"q","level":4294967295,"locale":"en"})", true},
           {"discover_search", R"({"spec":"{}","archive":"{}","seed":9007199254740991,"evaluations":0})", true},
           {"discover_search", R"({"spec":"{}","archive":"{}","seed":9007199254740991.0,"evaluations":1e3})", true},
           {"discover_search", R"({"spec":"{}","archive":"{}","seed":9007199254740992,"evaluations":0})", false},
           {"discover_search", R"({"spec":"{}","archive":"{}","seed":9007199254740993.0,"evaluations":0})", false},
           {"discover_search", R"({"spec":"{}","archive":"{}","seed":1e19,"evaluations":0})", false},
           {"discover_search", R"({"spec":"{}","archive":"{}","seed":"0x10","evaluations":0})", false},
           {"shortcuts", R"({"qasm":"x","thorough":"true"})", false},
           {"shortcuts", R"({"qasm":"x","thorough":false})", true},
           {"lint", R"({"qasm":"x","inputs":null})", true},
           {"lint", R"({"qasm":"x","inputs":3})", false},
       }) {
    const CallOutcome outcome = call_through_shell(command_table(), state, c.name, c.arguments);
    EXPECT_EQ(outcome.answer.has_value(), c.answered) << c.name << " " << c.arguments;
  }
}


// An argument text that carries a document is read by the dispatcher before
// the body runs: one that does not read answers the call with the command's
// own refusal, once, and the body never runs; one that reads reaches the
// body as its value.
TEST(Dispatch, ADocumentArgumentThatDoesNotReadIsRefusedBeforeTheBody) {
  const Velmora state = rows_test_state();
  std::vector<Command> probes(command_table().begin(), command_table().end());
  int runs = 0;
  for (Command& row : probes) {
    row.body = [&runs](const Velmora&, const Arguments&) {
      ++runs;
      return std::string("{}");
    };
  }
  const std::string object_key =
      "parse error at line 1, column 2: syntax error while parsing object key - unexpected end of input; expected "
      "string literal";
  const std::string invalid_literal =
      "parse error at line 1, column 2: syntax error while parsing value - invalid literal; last read: 'no'";
  struct Case {
    std::string name;
    std::string arguments;
    std::string answer;
  };
  for (const Case& c : std::vector<Case>{
           {"history", R"({"name":"changes","args":"{"})",
            error_json("changes: the arguments are not JSON: " + object_key + " [J001]")},
           {"locks", R"({"name":"check","args":"{"})",
            error_json("check: the arguments are not JSON: " + object_key + " [J001]")},
           {"telemetry", R"({"op":"record","args":"{"})", error_json("not JSON: " + object_key + " [J001]")},
           {"answer", R"({"op":"Parse","args":"{"})", error_json("not JSON: " + object_key + " [J001]")},
           {"estimate_verify", R"({"body":"{"})", error_json("not JSON: " + object_key + " [J001]")},
           {"novelty", R"({"args":"no"})", error_json("the arguments are not JSON: " + invalid_literal + " [J001]")},
           {"visual_edit", R"({"qasm":"OPENQASM 3.0;","edit":"no"})",
            error_json("the edit is not JSON: " + invalid_literal + " [J001]")},
           {"discover_start", R"({"spec":"{"})", error_json("the specification is not JSON: " + object_key)},
           {"discover_search", R"({"spec":"{","archive":"{}","seed":1,"evaluations":1})",
            error_json("the specification is not JSON: " + object_key)},
           {"plan_job", R"({"request":"{"})", error_json("the job is not JSON: " + object_key + " [J001]")},
           {"verdict", R"({"job":"{","intent":"{"})", error_json("the job is not JSON: " + object_key)},
           {"verdict", R"({"job":"{}","intent":" { "})", error_json("the intent is not JSON: " + object_key)},
           {"lint", R"({"qasm":"x","inputs":"[1]"})",
            R"({"ok":false,"error":"inputs: expected an object of input names to integers, found an array at line 1 column 1 [J003]"})"},
           {"critique", R"({"qasm":"x","inputs":"{\"n\":1.5}"})",
            R"({"ok":false,"error":"inputs: \"n\": expected a whole number, found the number 1.5 at line 1 column 6 [J003]"})"},
           {"instantiate", R"({"qasm":"x","inputs":"{"})",
            error_json("inputs: the text ended where a name was expected at line 1 column 1 [J003]")},
       }) {
    // Today's answer, from the real bodies, is the refusal the probes give.
    EXPECT_EQ(call_through_shell(command_table(), state, c.name, c.arguments).answer, c.answer) << c.arguments;
    runs = 0;
    EXPECT_EQ(call_through_shell(probes, state, c.name, c.arguments).answer, c.answer) << c.arguments;
    EXPECT_EQ(runs, 0) << c.name << " " << c.arguments;
  }
  const CallOutcome converted = call_through_shell(command_table(), state, "convert", R"({"request":"{"})");
  ASSERT_TRUE(converted.answer);
  runs = 0;
  EXPECT_EQ(call_through_shell(probes, state, "convert", R"({"request":"{"})").answer, converted.answer);
  EXPECT_EQ(runs, 0);
}


TEST(Dispatch, ADocumentArgumentThatReadsReachesTheBodyAsItsValue) {
  const Velmora state = rows_test_state();
  std::vector<Command> probes(command_table().begin(), command_table().end());
  std::optional<Arguments> seen;
  for (Command& row : probes) {
    row.body = [&seen](const Velmora&, const Arguments& arguments) {
      seen = arguments;
      return std::string("{}");
    };
  }
  ASSERT_EQ(call_through_shell(probes, state, "novelty", R"({"args":" {\"qasm\": 1} "})").answer, "{}");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->json(0), kiv_zuverur::json::Json({{"qasm", 1}}));

  seen.reset();
  ASSERT_EQ(call_through_shell(probes, state, "lint", R"({"qasm":"x","inputs":"{\"n\":2,\"m\":-3}"})").answer, "{}");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->text(0), "x");
  EXPECT_EQ(seen->inputs(1), (kiv_zuverur::qasm::Inputs{{"m", -3}, {"n", 2}}));
  // Inputs that name one twice never reach the body.
  seen.reset();
  EXPECT_NE(call_through_shell(probes, state, "lint", R"({"qasm":"x","inputs":"{\"n\":2,\"n\":-3}"})").answer, "{}");
  EXPECT_FALSE(seen);

  seen.reset();
  ASSERT_EQ(call_through_shell(probes, state, "verdict", R"({"job":"[]","intent":" \n"})").answer, "{}");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->json(0), kiv_zuverur::json::Json::array());
  EXPECT_EQ(seen->optional_json(1), nullptr);

  seen.reset();
  ASSERT_EQ(call_through_shell(probes, state, "repair", R"({"qasm":"x","options":"not json"})").answer, "{}");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->json(1), kiv_zuverur::json::Json(true));
}


TEST(Dispatch, WiredQuickCommandsAnswerWithTheirBodies) {
  const Velmora state = rows_test_state();
  EXPECT_EQ(call_through_shell(command_table(), state, "verify", R"({"job":"{}"})").answer,
            R"({"valid":false,"reasons":["not_a_job"],"key":null,"form":null,"signer":null})");

  kiv_zuverur::json::Json request = kiv_zuverur::json::Json::object();
  request["qasm"] = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
  kiv_zuverur::json::Json arguments = kiv_zuverur::json::Json::object();
  arguments["request"] = kiv_zuverur::json::dump(request);
  const CallOutcome plan = call_through_shell(command_table(), state, "plan_job", kiv_zuverur::json::dump(arguments));
  ASSERT_TRUE(plan.answer);
  auto planned = kiv_zuverur::json::parse(*plan.answer);
  ASSERT_TRUE(planned.ok());
  EXPECT_EQ(kiv_zuverur::json::string_member(planned.value(), "method"), "stabilizer");

  const CallOutcome signer = call_through_shell(command_table(), state, "signer", "{}");
  ASSERT_TRUE(signer.answer);
  EXPECT_TRUE(signer.answer->starts_with(R"({"did":"did:key:z6Mk)")) << *signer.answer;

  EXPECT_EQ(call_through_shell(command_table(), state, "cancel", "{}").answer, R"({"ok":true})");
}


TEST(Dispatch, TheLandscapeRowRunsItsBodyAsATask) {
  const Velmora state = rows_test_state();
  int started = 0;
  std::optional<std::string> answer;
  Reply reply{[&](std::string text) { answer = std::move(text); }, [](std::string) { FAIL(); }};
  call_command(command_table(), state, "landscape", R"({"op":"x","request":"{}"})", reply,
               [&](std::function<void()> task) {
                 ++started;
                 EXPECT_FALSE(answer) << "a background call answers only from its task";
                 task();
               });
  EXPECT_EQ(started, 1);
  EXPECT_EQ(answer, error_json("x is not an operation here: run, sweep, compare and replay are"));
}


TEST(Dispatch, TheModelProxyRowsRunTheirBodies) {
  const Velmora state = rows_test_state();
  const char* refusal = "HTTP://h: a model server's address starts with http:// or https://";
  for (const auto& [name, arguments] : {std::pair{"models", R"({"endpoint":"HTTP://h"})"},
                                        std::pair{"chat", R"({"endpoint":"HTTP://h","body":"{}"})"}}) {
    std::optional<std::string> answer;
    Reply reply{[&](std::string text) { answer = std::move(text); }, [](std::string) { FAIL(); }};
    call_command(command_table(), state, name, arguments, reply, [](std::function<void()> task) { task(); });
    EXPECT_EQ(answer, error_json(refusal)) << name;
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop
