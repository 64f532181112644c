#include "main/commands/commands.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fake_program.test.hpp"
#include "json.hpp"
#include "main/commands/call.test.hpp"
#include "main/commands/run_job.hpp"
#include "main/frame/calls.test.hpp"
#include "main/frame/job_scripts.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

using desktop_testing::call_through_shell;
using desktop_testing::CallOutcome;
using kiv_zuverur::json::Json;
using kiv_zuverur_qpu::testing::ScopedEnv;
using kiv_zuverur_qpu::testing::TempFolder;

// The most an answer to outside text may hold, however long that text.
constexpr std::size_t kMostAnswerBytes = 4096;

// What the call came to: the answer, or the shell's message.
std::string said(const CallOutcome& outcome) { return outcome.answer.value_or(outcome.rejected.value_or("")); }

// A person with nothing of their own: no saved files, targets, providers or
// credentials, so that no call reaches anything but this folder.
struct EmptyDesk {
  TempFolder home;
  ScopedEnv home_env{"HOME", home.path().c_str()};
  ScopedEnv xdg{"XDG_CONFIG_HOME", (home / "config").c_str()};
  ScopedEnv targets{"KIV_ZUVERUR_TARGETS", nullptr};
  ScopedEnv providers{"KIV_ZUVERUR_PROVIDERS", nullptr};
  ScopedEnv ledger{"KIV_ZUVERUR_PROVIDER_JOBS", nullptr};
  ScopedEnv credentials{"KIV_ZUVERUR_CREDENTIALS", nullptr};
};

// A QIR module whose one instruction names its qubit with `operand`.
std::string qir_with_qubit(std::string_view operand) {
  return "define i64 @main() #0 {\nentry:\n  call void @__quantum__qis__h__body(ptr " + std::string(operand) +
         ")\n  ret i64 0\n}\n\ndeclare void @__quantum__qis__h__body(ptr)\n\n"
         "attributes #0 = { \"entry_point\" \"qir_profiles\"=\"adaptive_profile\" \"required_num_qubits\"=\"1\" "
         "\"required_num_results\"=\"0\" }\n\n!llvm.module.flags = !{!0, !1}\n"
         "!0 = !{i32 1, !\"qir_major_version\", i32 2}\n!1 = !{i32 7, !\"qir_minor_version\", i32 0}\n";
}

// Refusals that once repeated what they were given: each now quotes it as an
// excerpt ("… (N characters)") and stays small.
TEST(CommandAnswers, RefusalsQuoteLongInputAsAnExcerpt) {
  const EmptyDesk desk;
  const Velmora state = testing::test_state();
  const std::string brackets(100000, '[');
  std::string terms = "x = 1";
  for (int i = 0; i < 100000; ++i) terms += "+1";
  std::string words;
  for (int i = 0; i < 880000; ++i) words += "q ";
  struct Case {
    const char* command;
    Json arguments;
  };
  const std::vector<Case> cases = {
      {"taste", {{"name", "summary"}, {"args", Json{{"profile", brackets}}.dump()}}},
      {"history", {{"name", "log"}, {"args", Json{{"history", brackets}}.dump()}}},
      {"answer", {{"op", "parse"}, {"args", Json{{"text", "x = " + std::string(100000, '-')}}.dump()}}},
      {"answer", {{"op", "parse"}, {"args", Json{{"text", terms}}.dump()}}},
      {"answer", {{"op", "value"}, {"args", Json{{"text", "x = 1"}, {"name", brackets}, {"complete", true}}.dump()}}},
      {"convert",
       {{"request", Json{{"to", "qasm"}, {"from", "qir"}, {"program", qir_with_qubit("%" + words)}}.dump()}}},
      {"convert", {{"request", Json{{"to", brackets}, {"program", "OPENQASM 3.0;"}}.dump()}}},
      {"locks", {{"name", brackets}, {"args", "{}"}}},
      {"telemetry", {{"op", brackets}, {"args", "{}"}}},
      {"picture", {{"qasm", "OPENQASM 3.0; qubit q;"}, {"format", brackets}}},
      {"models", {{"endpoint", brackets}}},
      {"chat", {{"endpoint", "http://127.0.0.1:1/" + brackets}, {"body", "{}"}}},
  };
  for (const Case& c : cases) {
    const CallOutcome outcome = call_through_shell(command_table(), state, c.command, c.arguments.dump());
    ASSERT_TRUE(outcome.answer) << c.command << ": " << outcome.rejected.value_or("");
    EXPECT_LT(outcome.answer->size(), kMostAnswerBytes) << c.command << ": " << outcome.answer->substr(0, 400);
    EXPECT_NE(outcome.answer->find(" characters)"), std::string::npos)
        << c.command << ": " << outcome.answer->substr(0, 400);
  }
}

// The answer, less the member that hands the program given back by design
// (a template written out, a repair's program): what is measured against the
// bound.
std::string measured(std::string_view command, const std::string& answer) {
  static const std::vector<std::pair<std::string_view, std::string_view>> kProgramMembers = {{"instantiate", "text"},
                                                                                             {"repair", "qasm"}};
  for (const auto& [name, member] : kProgramMembers) {
    if (name != command) continue;
    Json document = Json::parse(answer, nullptr, false);
    if (!document.is_object()) return answer;
    document.erase(std::string(member));
    return document.dump();
  }
  return answer;
}

// Each argument of each command in turn given a megabyte of junk of several
// kinds, the other arguments plain: the answer (or the shell's refusal) is
// small whatever the junk.
TEST(CommandAnswers, AMegabyteOfJunkInAnyArgumentGetsASmallAnswer) {
  const EmptyDesk desk;
  const Velmora state = testing::test_state();
  // The table as it is, but for run_job's job process: one of this test's
  // own that reads its input and refuses, since this executable is none.
  desktop_testing::JobScripts scripts;
  const std::filesystem::path job_process = scripts.answering(R"({"error":"the job is refused"})");
  std::vector<Command> table(command_table().begin(), command_table().end());
  for (Command& row : table) {
    if (row.name != "run_job") continue;
    row.prepare = [job_process](const Arguments& arguments) {
      return run_job(arguments.text(0),
                     [job_process]() -> kiv_zuverur::Result<std::filesystem::path> { return job_process; });
    };
  }
  constexpr std::size_t kMegabyte = 1 << 20;
  std::string spaced;
  while (spaced.size() < kMegabyte) spaced += "qubit ";
  const std::vector<std::string> junk = {
      std::string(kMegabyte, 'x'),                // one word
      spaced,                                     // many words
      std::string(kMegabyte, '['),                // nesting
      "\"" + std::string(kMegabyte, 'a'),         // a string that does not end
      "\"" + std::string(kMegabyte, 'a') + "\"",  // a string
  };
  // Each junk text written as a JSON string once, and set into the small
  // document of the other arguments in its member's place: the same bytes as
  // writing the whole document for every call, without escaping a megabyte
  // again for each argument of each command.
  std::vector<std::string> junk_written;
  for (const std::string& text : junk) junk_written.push_back(Json(text).dump());
  const std::string kJunkHere = "junk goes here";
  const std::string junk_here_written = Json(kJunkHere).dump();
  for (const Command& command : table) {
    for (std::size_t junk_at = 0; junk_at < command.arguments.size(); ++junk_at) {
      const ArgKind kind = command.arguments[junk_at].kind;
      if (kind != ArgKind::Text && kind != ArgKind::OptionalText) continue;
      Json arguments = Json::object();
      for (std::size_t i = 0; i < command.arguments.size(); ++i) {
        const ArgSpec& spec = command.arguments[i];
        const std::string key(spec.key);
        if (i == junk_at) {
          arguments[key] = kJunkHere;
        } else if (spec.kind == ArgKind::Text || spec.kind == ArgKind::OptionalText) {
          arguments[key] = "{}";
        } else if (spec.kind == ArgKind::Flag) {
          arguments[key] = false;
        } else {
          arguments[key] = 0;
        }
      }
      const std::string others = arguments.dump();
      const std::size_t hole = others.find(junk_here_written);
      ASSERT_NE(hole, std::string::npos) << command.name;
      for (std::size_t j = 0; j < junk.size(); ++j) {
        const std::string& text = junk[j];
        std::string written = others;
        written.replace(hole, junk_here_written.size(), junk_written[j]);
        const CallOutcome outcome = call_through_shell(table, state, command.name, written);
        EXPECT_LT(measured(command.name, said(outcome)).size(), kMostAnswerBytes)
            << command.name << " with junk in \"" << command.arguments[junk_at].key << "\" (" << text.substr(0, 20)
            << "…): " << said(outcome).substr(0, 300);
      }
    }
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop
