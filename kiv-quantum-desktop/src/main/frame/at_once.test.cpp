#include "main/frame/at_once.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.hpp"
#include "main/frame/sized_inputs.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

using kiv_zuverur::json::Json;

// A program's measure: its length before anything is read, then a reading
// held to the bound, whatever the text unrolls into.
TEST(ProgramOver, TellsWhatATextIsOverTheBoundBy) {
  const ProgramBound bound{4'000, 16, 100, 1'000};
  const std::string steps = "the program takes more than the 100 steps it is held to";
  struct Case {
    const char* name;
    std::string qasm;
    std::optional<std::string> over;
  };
  const Case cases[] = {
      {"a Bell pair", "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;", std::nullopt},
      {"84 gates and 16 measurements", sized::written_out(84), std::nullopt},
      {"85 gates and 16 measurements", sized::written_out(85), steps},
      {"a loop of a million gates", sized::unrolled(1'000'000), steps},
      {"a loop of a million statements and no gate",
       sized::kProgramHead + "int x = 0;\nfor int i in [0:999999] { x += 1; }\n",
       "reading the program takes more than the 1000 units of work it is held to"},
      // Not read at all: were it read, its first line would refuse it.
      {"a text one byte too long", "}" + std::string(4'000, ' '), "the program has 4001 bytes"},
      {"17 qubits", "OPENQASM 3.0;\nqubit[17] q;\nh q[16];\n", "the program has 17 qubits"},
      {"a text that does not read", "OPENQASM 3.0; qubit q; h q", std::nullopt},
      {"a text whose steps come after its fault",
       sized::kProgramHead + "h q[99];\nfor int i in [0:999999] { h q[0]; }\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(program_over(c.qasm, {}, bound), c.over) << c.name;

  const std::string template_text = "input int n;\nqubit[4] q;\nfor int i in [0:n - 1] { h q[i % 4]; }\n";
  EXPECT_EQ(program_over(template_text, {{"n", 100}}, bound), std::nullopt);
  EXPECT_EQ(program_over(template_text, {{"n", 1'000'000}}, bound), steps);
}

// A tool's arguments: every program anywhere in them is measured, at the
// inputs they give; words and texts that are not programs cost nothing.
TEST(ArgumentsOver, MeasuresEveryProgramInATextOfArguments) {
  const ProgramBound bound{4'000, 16, 100, 1'000};
  const std::string steps = "the program takes more than the 100 steps it is held to";
  const std::string template_text = "input int n;\nqubit[4] q;\nfor int i in [0:n - 1] { h q[i % 4]; }\n";
  const auto args = [](const Json& value) { return kiv_zuverur::json::dump(value); };
  struct Case {
    const char* name;
    std::string args;
    std::optional<std::string> over;
  };
  const Case cases[] = {
      {"not JSON", "{\"qasm\": ", std::nullopt},
      {"words only", args({{"name", "mine"}, {"choices", {"a", "b"}}}), std::nullopt},
      {"a small program", args({{"qasm", sized::written_out(84)}}), std::nullopt},
      {"a loop deep in a list", args({{"candidates", {{{"name", "a"}, {"qasm", sized::unrolled(1'000'000)}}}}}), steps},
      {"a template at small inputs", args({{"qasm", template_text}, {"inputs", {{"n", 50}}}}), std::nullopt},
      {"a template at large inputs", args({{"qasm", template_text}, {"inputs", {{"n", 1'000'000}}}}), steps},
      {"17 qubits", args({{"a", "OPENQASM 3.0;\nqubit[17] q;\nh q[16];\n"}}), "the program has 17 qubits"},
      {"one byte too many", std::string(4'001, ' '), "the arguments have 4001 bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(arguments_over(c.args, bound), c.over) << c.name;
}

// Programs judged together: Σ (steps × (n + 40) + n²), and with the states
// weighed 2^qubits more a step; every program read no further than what is
// left.
TEST(ProgramsWork, PricesProgramsJudgedTogether) {
  // 84 gates and 16 measurements: 100 steps on 16 qubits.
  const std::string hundred = sized::written_out(84);
  const std::string million = sized::unrolled(1'000'000);
  const std::string broken = "OPENQASM 3.0; qubit q; h q";
  struct Case {
    const char* name;
    std::vector<std::string_view> texts;
    bool states;
    std::uint64_t most;
    std::optional<std::uint64_t> work;
  };
  const Case cases[] = {
      {"none", {}, false, 0, 0},
      {"two of 100 steps at the bound", {hundred, hundred}, false, 8'408, 8'408},
      {"two of 100 steps one unit over", {hundred, hundred}, false, 8'407, std::nullopt},
      {"their states weighed", {hundred, hundred}, true, 20'000'000, 2 * (100 * (2 + 40 + 65'536) + 4)},
      {"a text that does not read writes no step", {broken, broken, broken}, false, 1'000, 27},
      {"a loop of a million gates", {hundred, million}, false, 10'000, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(programs_work(c.texts, {}, c.states, c.most), c.work) << c.name;
}

// A document is priced by its bytes and its shape before anything reads it.
TEST(DocumentOver, HoldsADocumentToItsBytesAndItsReadingWork) {
  // An array of kReadingWorkAtOnce - 1 zeros: as many values as the bound.
  std::string many_values = "[0";
  for (std::uint64_t k = 2; k < kReadingWorkAtOnce; ++k) many_values += ",0";
  EXPECT_FALSE(document_over(many_values + "]")) << "the array and its values";
  EXPECT_TRUE(document_over(many_values + ",0]"));
  // An object of n members costs n(n-1)/2 comparisons of its keys besides.
  std::string members = "{";
  for (int k = 0; k < 300; ++k) members += (k == 0 ? "\"k" : ",\"k") + std::to_string(k) + "\":0";
  EXPECT_TRUE(document_over(members + "}"));
  EXPECT_FALSE(document_over("\"" + std::string(kDocumentBytesAtOnce - 2, 'x') + "\""));
  EXPECT_TRUE(document_over("\"" + std::string(kDocumentBytesAtOnce - 1, 'x') + "\""));
}

}  // namespace
}  // namespace kiv_zuverur_desktop
