// Every command of the table that reads a document argument, given one
// that does not read.
#include "main/commands/commands.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "main/commands/call.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

// Every command that reads a document argument answers one that does not
// read, or that nests too deep to be read, with its own words and the code
// of a request that is not one; a conversion's is the code of its other
// request faults.
TEST(JsonArgument, AnUnreadableDocumentIsAnsweredWithACode) {
  using kiv_zuverur::json::Json;
  const Velmora state = testing::test_state();
  struct Case {
    const char* command;
    Json arguments;  // all but the document
    const char* document;
    std::string starts, code;
  };
  const std::vector<Case> cases = {
      {"debug", {{"name", "step"}}, "args", "step: the arguments are not JSON: ", "J001"},
      {"history", {{"name", "log"}}, "args", "log: the arguments are not JSON: ", "J001"},
      {"locks", {{"name", "held"}}, "args", "held: the arguments are not JSON: ", "J001"},
      {"taste", {{"name", "summary"}}, "args", "summary: the arguments are not JSON: ", "J001"},
      {"rewrite", {{"name", "options"}}, "args", "options: the arguments are not JSON: ", "J001"},
      {"novelty", Json::object(), "args", "the arguments are not JSON: ", "J001"},
      {"answer", {{"op", "parse"}}, "args", "not JSON: ", "J001"},
      {"telemetry", {{"op", "record"}}, "args", "not JSON: ", "J001"},
      {"estimate_verify", Json::object(), "body", "not JSON: ", "J001"},
      {"visual_edit", {{"qasm", "OPENQASM 3.0; qubit q;"}}, "edit", "the edit is not JSON: ", "J001"},
  };
  for (const Case& c : cases) {
    for (const std::string& document : {std::string("{"), std::string(100000, '[')}) {
      Json arguments = c.arguments;
      arguments[c.document] = document;
      const auto answer = testing::answer_of(state, c.command, arguments.dump());
      ASSERT_TRUE(answer) << c.command;
      const std::string error = Json::parse(*answer).at("error").get<std::string>();
      EXPECT_TRUE(error.starts_with(c.starts)) << c.command << ": " << error;
      EXPECT_TRUE(error.ends_with(" [" + c.code + "]")) << c.command << ": " << error;
    }
  }
  // A conversion request that is not JSON stays uncoded; one nested past
  // the bound is a request that does not read.
  const auto code_of = [&](const std::string& request) {
    const auto answer = testing::answer_of(state, "convert", Json{{"request", request}}.dump());
    return Json::parse(answer.value()).at("code");
  };
  EXPECT_EQ(code_of("{"), nullptr);
  EXPECT_EQ(code_of(std::string(100000, '[') + std::string(100000, ']')), "J003");
}

}  // namespace
}  // namespace kiv_zuverur_desktop
