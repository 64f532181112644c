#include "engine/job/lint.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::job {
namespace {

// Member names in their written order.
std::vector<std::string> lint_member_names(const json::Json& answer) {
  std::vector<std::string> names;
  for (auto it = answer.begin(); it != answer.end(); ++it) names.push_back(it.key());
  return names;
}

// "ctrl(n) @ x" on q[0] .. q[n]: one whole op whose lowering doubles with
// every control.
std::string lint_many_controls(int controls, const std::string& before) {
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(controls + 1) +
                     "] q;\nbit[1] c;\n" + before + "ctrl(" + std::to_string(controls) + ") @ x ";
  for (int i = 0; i <= controls; ++i) text += (i == 0 ? "q[" : ", q[") + std::to_string(i) + "]";
  return text + ";\n";
}

TEST(JobLint, DeclarationsOnly) {
  // A program that measures nothing is read as measuring every qubit into
  // the bit of its number, so its pairs and bits follow its qubits.
  const json::Json answer = lint_with("OPENQASM 3.0;\nqubit[3] q;\nbit[2] c;\nint x = 4;\n", {});
  EXPECT_EQ(answer.dump(), R"({"ok":true,"qubits":3,"gates":0,"bits":3,"measured":3,"dynamic_steps":null})");
}

TEST(JobLint, PlainProgramCountsItsOps) {
  const json::Json answer = lint_with(
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\n"
      "c[0] = measure q[0];\n",
      {});
  EXPECT_EQ(answer.dump(), R"({"ok":true,"qubits":2,"gates":2,"bits":2,"measured":1,"dynamic_steps":null})");
}

TEST(JobLint, InputsReachTheReader) {
  const std::string text = "OPENQASM 3.0;\ninput int n;\nqubit[n] q;\n";
  EXPECT_EQ(lint_with(text, {{"n", 5}})["qubits"], 5);
  // Without its input the program is refused, and answered.
  EXPECT_EQ(lint_with(text, {})["code"], "Q114");
}

TEST(JobLint, RefusalAtAPlace) {
  const json::Json answer = lint_with("OPENQASM 3.0;\nqubit q;\nfoo q;\n", {});
  EXPECT_EQ(lint_member_names(answer), (std::vector<std::string>{"ok", "error", "line", "code", "column", "length"}));
  EXPECT_EQ(answer["ok"], false);
  EXPECT_EQ(answer["line"], 3);
  EXPECT_EQ(answer["error"].get<std::string>().rfind("line 3: ", 0), 0u) << answer.dump();
  EXPECT_EQ(answer["code"], "Q103");
  EXPECT_EQ(answer["column"], 1);
  EXPECT_EQ(answer["length"], 3);
  EXPECT_EQ(answer["error"], "line 3: unknown gate foo [Q103]");
}

TEST(JobLint, RefusalWithoutAPlace) {
  const json::Json answer = lint_with("OPENQASM 3.0;\nqubit q;\n", {{"n", 1}});
  EXPECT_EQ(answer.dump(),
            R"({"ok":false,"error":"the program declares no `input n` [Q114]","line":null,"code":"Q114"})");
  // A program without qubits is refused where it ends.
  EXPECT_EQ(lint_with("OPENQASM 3.0;\nbit[2] c;\n", {}).dump(),
            R"({"ok":false,"error":"line 2: the program declares no qubits [Q100]","line":2,"code":"Q100",)"
            R"("column":9,"length":1})");
}

TEST(JobLint, StepsOfAProgramThatMeasuresMidway) {
  const json::Json answer = lint_with(
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\n"
      "reset q[0];\nx q[1];\n",
      {});
  // gate, measurement, reset, gate: each 1 while no gate is held whole.
  EXPECT_EQ(answer["dynamic_steps"], 4);
  EXPECT_EQ(answer["gates"], 2);
  EXPECT_FALSE(answer.contains("operations"));
}

TEST(JobLint, WholeGateCountsItsLowering) {
  const std::string text =
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[4] q;\nh q[0];\nctrl(3) @ h q[0], q[1], q[2], q[3];\n"
      "x q[1];\n";
  const json::Json answer = lint_with(text, {});
  EXPECT_EQ(lint_member_names(answer),
            (std::vector<std::string>{"ok", "qubits", "gates", "bits", "measured", "dynamic_steps", "operations"}));
  EXPECT_EQ(answer["operations"], 3);
  // H under three controls is 31 standard gates, plus one for each other op.
  EXPECT_EQ(answer["gates"], 33);
  // The ordinary reading writes that gate out: the same count, gate by gate.
  const auto lowered = qasm::read(text);
  ASSERT_TRUE(lowered.ok());
  EXPECT_EQ(answer["gates"], lowered->program.ops.size());
}

TEST(JobLint, CountsStopAtTheLargestExactDouble) {
  const json::Json plain = lint_with(lint_many_controls(60, ""), {});
  EXPECT_EQ(plain["gates"], 9007199254740991u) << plain.dump();
  EXPECT_EQ(plain["operations"], 1);
  EXPECT_TRUE(plain["dynamic_steps"].is_null());

  const json::Json dynamic = lint_with(lint_many_controls(60, "c[0] = measure q[0];\nreset q[0];\n"), {});
  EXPECT_EQ(dynamic["dynamic_steps"], 9007199254740991u) << dynamic.dump();
  EXPECT_EQ(dynamic["gates"], 9007199254740991u);
}

TEST(JobLint, NotesComeLast) {
  const json::Json answer = lint_with("OPENQASM 3.0;\ninclude \"other.inc\";\nqubit q;\npragma foo;\n", {});
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(lint_member_names(answer).back(), "diagnostics");
  const json::Json& notes = answer["diagnostics"];
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0]["code"], "Q011");
  EXPECT_EQ(notes[0]["outcome"], "warned");
  EXPECT_EQ(notes[0]["line"], 2);
  EXPECT_EQ(notes[1]["code"], "Q013");
}

TEST(JobLint, AnyTextIsAnswered) {
  for (const std::string& text : {std::string(), std::string("\xff\xfe"), std::string("OPENQASM 3.0;\nqubit[")}) {
    const json::Json answer = lint_with(text, {});
    EXPECT_EQ(answer["ok"], false);
    EXPECT_TRUE(answer["error"].is_string());
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::job
