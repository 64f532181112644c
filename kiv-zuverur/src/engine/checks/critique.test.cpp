#include "engine/checks/critique.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::critique {
namespace {

using json::Json;

Json critique_measures_of(const std::string& body) {
  auto read = qasm::parse("OPENQASM 3.0;\ninclude \"stdgates.inc\";\n" + body);
  EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().message);
  return read.ok() ? measures(*read) : Json();
}

// Ops alone: the reader would add the measurements of a program that
// measures nothing, and they weigh in the modelled fidelity.
qasm::Program critique_unmeasured(std::uint32_t qubits, std::vector<qasm::Op> ops) {
  qasm::Program program;
  program.qubit_count = qubits;
  program.ops = std::move(ops);
  return program;
}

TEST(CritiqueMeasures, AnEmptyProgramIsCliffordAndCertain) {
  const Json m = measures(critique_unmeasured(2, {}));
  std::vector<std::string> names;
  for (auto it = m.begin(); it != m.end(); ++it) names.push_back(it.key());
  EXPECT_EQ(names, (std::vector<std::string>{"ok", "qubits", "bits", "gates", "one_qubit", "two_qubit", "three_qubit",
                                             "t_count", "non_clifford", "clifford", "depth", "two_qubit_depth",
                                             "measured", "dynamic", "by_gate", "fidelity_model"}));
  EXPECT_EQ(m["gates"], 0);
  EXPECT_EQ(m["depth"], 0);
  EXPECT_EQ(m["clifford"], true);
  EXPECT_EQ(m["by_gate"], Json::object());
  EXPECT_EQ(m["fidelity_model"]["estimate"], 1.0);
}

TEST(CritiqueMeasures, DepthsCountsAndTheGateHistogram) {
  const Json m = critique_measures_of("qubit[3] q;\nh q[0];\ncx q[0], q[1];\nh q[2];\n");
  EXPECT_EQ(m["depth"], 2);
  EXPECT_EQ(m["two_qubit_depth"], 1);
  EXPECT_EQ(m["one_qubit"], 2);
  EXPECT_EQ(m["two_qubit"], 1);
  EXPECT_EQ(m["by_gate"].dump(), R"({"h":2,"cx":1})");
  const Json d = critique_measures_of("qubit[2] q;\ncx q[0], q[1];\nh q[0];\ncx q[0], q[1];\n");
  EXPECT_EQ(d["two_qubit_depth"], 2);
  EXPECT_EQ(d["depth"], 3);
}

TEST(CritiqueMeasures, NonCliffordGatesAndTheModelledFidelity) {
  for (const char* gate : {"t q[0];", "tdg q[0];"}) {
    const Json m = critique_measures_of(std::string("qubit[1] q;\n") + gate + "\n");
    EXPECT_EQ(m["t_count"], 1) << gate;
    EXPECT_EQ(m["non_clifford"], 1) << gate;
    EXPECT_EQ(m["clifford"], false) << gate;
  }
  EXPECT_EQ(critique_measures_of("qubit[1] q;\nrz(pi/2) q[0];\n")["clifford"], true);
  EXPECT_EQ(critique_measures_of("qubit[1] q;\nrz(0.3) q[0];\n")["non_clifford"], 1);
  const Json toffoli = measures(critique_unmeasured(3, {qasm::Op{qasm::Kind::Ccx, {0, 1, 2}, {}}}));
  EXPECT_EQ(toffoli["three_qubit"], 1);
  EXPECT_EQ(toffoli["non_clifford"], 1);
  EXPECT_EQ(toffoli["fidelity_model"]["estimate"], std::pow(0.995, 6.0));
  const Json measured = critique_measures_of("qubit[3] q;\nbit[3] c;\nc = measure q;\n");
  EXPECT_EQ(measured["measured"], 3);
  EXPECT_EQ(measured["depth"], 0);
  EXPECT_EQ(measured["gates"], 0);
  EXPECT_EQ(measured["fidelity_model"]["estimate"].get<double>(), std::pow(0.99, 3.0));
  EXPECT_EQ(critique_measures_of("qubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\nreset q[0];\nh q[0];\n")["dynamic"], true);
}

TEST(CritiqueLine, TheLineOfAReaderMessage) {
  struct Case {
    const char* message;
    std::optional<std::uint64_t> line;
  };
  for (const Case& c : {Case{"line 7: bad [Q001]", 7}, Case{"line +3: x", 3}, Case{"line 12", 12},
                        Case{"line x: y", std::nullopt}, Case{"line : y", std::nullopt}, Case{"line +: y", std::nullopt},
                        Case{"Line 3: y", std::nullopt}, Case{"no line [Q001]", std::nullopt},
                        Case{"line 18446744073709551615: y", 18446744073709551615ull},
                        Case{"line 18446744073709551616: y", std::nullopt}, Case{"line 3 4: y", std::nullopt}}) {
    EXPECT_EQ(line_of(c.message), c.line) << c.message;
  }
}

TEST(CritiqueDocument, AProgramThatDoesNotReadGivesTheFailureForm) {
  const Json answer = critique("OPENQASM 3.0;\nqubit q;\n\nfoo q;\n");
  ASSERT_EQ(answer["ok"], false);
  const std::string error = answer["error"].get<std::string>();
  EXPECT_EQ(error.rfind("line 4: ", 0), 0u) << error;
  EXPECT_EQ(answer["line"], 4);
  EXPECT_EQ(answer.size(), 3u);
}

TEST(CritiqueDocument, TheMeasuresWithTheSmellsAppended) {
  const Json answer = critique("OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\nh q;\nh q;\n");
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(answer.back().dump(),
            R"([{"kind":"cancels","message":"h on qubit 0 twice in a row (lines 4 and 5): together they do nothing",)"
            R"("lines":[4,5],"ops":[0,1],"qubits":[0],"fixable":true}])");
  const Json clean = critique("OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\nh q;\n");
  std::vector<std::string> names;
  for (auto it = clean.begin(); it != clean.end(); ++it) names.push_back(it.key());
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[names.size() - 2], "fidelity_model");
  EXPECT_EQ(names.back(), "smells");
  EXPECT_EQ(clean["smells"], Json::array());
}

std::vector<std::string> labels_of(const Json& document) {
  std::vector<std::string> out;
  for (const Json& candidate : document["candidates"]) out.push_back(candidate["label"]);
  return out;
}

TEST(CritiqueVariants, EveryFixTogetherAndTheFirstFixesAlone) {
  const std::string head = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\n";
  const Json clean = variants(head + "h q;\n");
  EXPECT_EQ(clean.dump(), Json({{"ok", true}, {"base", critique_measures_of("qubit q;\nh q;\n")}, {"candidates", Json::array()}})
                              .dump());

  // One fix: its variant alone is the same text as every fix taken, and goes.
  const Json one = variants(head + "x q;\nh q;\nh q;\n");
  ASSERT_EQ(one["ok"], true) << one.dump();
  ASSERT_EQ(labels_of(one), std::vector<std::string>{"every simplification"});
  EXPECT_EQ(one["candidates"][0]["qasm"], head + "x q;\n");
  EXPECT_EQ(one["candidates"][0]["changes"],
            Json::array({"h on qubit 0 twice in a row (lines 5 and 6): together they do nothing"}));
  EXPECT_EQ(one["candidates"][0]["measures"], critique_measures_of("qubit q;\nx q;\n"));
  EXPECT_EQ(one["candidates"][0]["equivalence"]["verdict"], "equivalent");

  // The x pair stands together only once the h pair between them is gone.
  const Json nested = variants(head + "x q;\nh q;\nh q;\nx q;\n");
  ASSERT_EQ(labels_of(nested),
            (std::vector<std::string>{"every simplification",
                                      "only: h on qubit 0 twice in a row (lines 5 and 6): together they do nothing"}));
  EXPECT_EQ(nested["candidates"][0]["qasm"], head);
  EXPECT_EQ(nested["candidates"][0]["changes"],
            Json::array({"h on qubit 0 twice in a row (lines 5 and 6): together they do nothing",
                         "x on qubit 0 twice in a row (lines 4 and 5): together they do nothing"}));
  EXPECT_EQ(nested["candidates"][1]["qasm"], head + "x q;\nx q;\n");
}

TEST(CritiqueVariants, AtMostSixFixesAlone) {
  // Ten cancelling pairs, one on each qubit.
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[10] q;\n";
  for (int k = 0; k < 10; ++k) text += "x q[" + std::to_string(k) + "];\nx q[" + std::to_string(k) + "];\n";
  const Json document = variants(text);
  const std::vector<std::string> labels = labels_of(document);
  ASSERT_EQ(labels.size(), 7u) << document.dump();
  EXPECT_EQ(labels[0], "every simplification");
  EXPECT_EQ(document["candidates"][0]["changes"].size(), 10u);
  EXPECT_EQ(labels[6], "only: x on qubit 5 twice in a row (lines 14 and 15): together they do nothing");
}

// Thirty qubits and a T gate: past what the equivalence ladder checks, so a
// merge that changed the program would be listed "unchecked" and not dropped.
TEST(CritiqueVariants, AWideProgramGetsNoMergeThatChangesIt) {
  const std::string head = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";
  const std::string wide = "qubit[30] q;\nh q[0];\nt q[1];\n";
  const std::string squared = head + "gate f(a) r { rz(a*a) r; }\n" + wide + "f(0.5) q[0];\nf(0.7) q[0];\n";
  const Json found = critique(squared)["smells"];
  ASSERT_FALSE(found.empty()) << found.dump();
  EXPECT_EQ(found[0]["kind"], "merges");
  EXPECT_EQ(found[0]["fixable"], false);
  EXPECT_EQ(variants(squared)["candidates"], Json::array());

  // A merge of the angles themselves is still made.
  const Json rz = variants(head + wide + "rz(0.5) q[0];\nrz(0.7) q[0];\n");
  ASSERT_EQ(labels_of(rz), std::vector<std::string>{"every simplification"}) << rz.dump();
  EXPECT_EQ(rz["candidates"][0]["qasm"], head + wide + "rz(0.5 + 0.7) q[0];\n");
  EXPECT_NE(rz["candidates"][0]["equivalence"]["verdict"], "different");
}

TEST(CritiqueVariants, ATextThatDoesNotReadHasNoLine) {
  const std::string text = "OPENQASM 3.0;\nqubit q;\n\nfoo q;\n";
  EXPECT_EQ(variants(text).dump(), Json({{"ok", false}, {"error", qasm::parse(text).error().message}}).dump());
}

TEST(CritiqueDocument, ASmellIsWrittenWithoutItsEdits) {
  const Smell smell{"cancels", "two gates cancel", {3, 4}, {0, 1}, {0}, std::vector<Edit>{{3, std::nullopt}}};
  EXPECT_EQ(smell_json(smell).dump(),
            R"({"kind":"cancels","message":"two gates cancel","lines":[3,4],"ops":[0,1],"qubits":[0],"fixable":true})");
}

TEST(CritiqueEdits, LinesAreRemovedOrReplacedByNumber) {
  using Edits = std::vector<Edit>;
  const struct {
    const char* name;
    std::string source;
    Edits edits;
    std::string expected;
  } cases[] = {
      {"no edits", "a\nb\n", {}, "a\nb\n"},
      {"a removal keeps the final line feed", "a\nb\nc\n", {{2, std::nullopt}}, "a\nc\n"},
      {"a replacement takes the whole line", "  h q[0]; // x\nb", {{1, "s q[0];"}}, "s q[0];\nb"},
      {"a later edit of a line wins", "a\nb\nc", {{2, std::nullopt}, {2, "B"}, {3, "C"}, {3, std::nullopt}}, "a\nB"},
      {"lines outside the text are ignored", "a\nb", {{0, std::nullopt}, {3, "z"}, {99, std::nullopt}}, "a\nb"},
      // The piece after the last line feed is a line of its own.
      {"the empty last line", "a\n", {{2, "z"}}, "a\nz"},
      {"every line removed", "a\nb", {{1, std::nullopt}, {2, std::nullopt}}, ""},
      {"a carriage return stays with its line", "a\r\nb\r\n", {{1, std::nullopt}}, "b\r\n"},
      {"an empty text", "", {{1, "x"}}, "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(critique::apply(c.source, c.edits), c.expected) << c.name;
}

// Priced before any fix is taken: past the job's memory the variants are
// refused, naming the price and the budget, before even a set stop flag is
// looked at; within it, a set flag ends them as cancelled.
TEST(CritiqueVariants, PricedBeforeTheyStartAndEndedByTheStop) {
  const std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\nx q;\nh q;\nh q;\n";
  const std::atomic<bool> stop{true};
  const Json over = variants(text, 1, &stop);
  EXPECT_EQ(over["ok"], false);
  const std::string message = over.value("error", "");
  EXPECT_EQ(message.rfind("variants: making the variants of this program holds about ", 0), 0u) << message;
  EXPECT_TRUE(message.ends_with(" MiB, more than this job was admitted with (1 MiB)")) << message;

  EXPECT_EQ(variants(text, std::uint64_t{1} << 30, &stop).dump(), R"({"ok":false,"error":"cancelled"})");
  const std::atomic<bool> going{false};
  EXPECT_EQ(variants(text, std::uint64_t{1} << 30, &going), variants(text));
}

}  // namespace
}  // namespace kiv_zuverur::engine::critique
