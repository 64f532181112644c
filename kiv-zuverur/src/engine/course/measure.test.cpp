/*
 * Runs short OpenQASM programs through the real parser, critique and estimator, then checks what
 * `constrain`, `measures`, `injected` and `notes` make of them. A gate body is wrapped by
 * `program_of`, turned into `Measured` values by `measure`, and these go to the function under
 * test together with constraints read from inline JSON. Records are compared as data and learner
 * messages as exact English text, so a change of wording, key order or line numbering shows up
 * here. The tests share no mutable state and can run in any order.
 */
#include "engine/course/measure.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/course/mod.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::course {
namespace {

std::string program_of(const std::string& body, int qubits = 3) {
  return "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(qubits) + "] q;\n" + body;
}

std::vector<Measured> measured_alone(const std::string& body) {
  // With no case index the instance stands for an exercise without cases, so item texts carry no
  // "With case ..." prefix and items have no `case_index`.
  return measure({Instance{std::nullopt, "", program_of(body), {}}});
}

// One row of the table below: a constraint and a body go in, a record and at most one item come
// out. An empty `item` marks a constraint that holds, and `pointer` is then not looked at.
struct RuleCase {
  const char* constraints;
  const char* body;
  const char* record;  // the one record expected, without its text
  const char* item;    // the item's text, or "" when the constraint holds
  const char* pointer;
};

// Two kinds of failure appear in the table. A plain excess gives a number, as with two two-qubit
// gates against a maximum of 1. Where a gate leaves the count undefined, `found` is null and
// `holds` is still false: a ccx has no fixed T count, and neither has rz(0.3). Angles are judged
// by value, so rz(pi/2) adds nothing while p(3*pi/4) counts as one T gate, giving 1 in all. The
// qubits row finds 3 although one is used, because the declared register counts.
TEST(CourseConstraints, EachRuleGivesItsRecordAndItem) {
  const RuleCase cases[] = {
      {R"({"counts":{"ry":{"min":1,"max":1}}})", "h q[0];",
       R"({"rule":"count","subject":"ry","holds":false,"found":0})",
       "ry: your program has 0, and the exercise asks for exactly 1.", "Count your ry gates."},
      {R"({"allow":["h","z"]})", "x q[0];\nh q[0];", R"({"rule":"allow","subject":null,"holds":false,"found":["x"]})",
       "x: not among the gates this exercise allows (h, z).", "Build what x does from the gates this exercise allows."},
      {R"({"t_count":{"max":7}})", "ccx q[0], q[1], q[2];",
       R"({"rule":"t_count","subject":null,"holds":false,"found":null})",
       "Your program has a ccx gate, which is neither a Clifford nor a T gate, so its T count is not fixed: the "
       "exercise allows 7 T and T† gates.",
       "Write each ccx with T, T† and Clifford gates."},
      {R"({"t_count":{"max":7}})", "h q[0];\nt q[0];\ncx q[0], q[1];\ntdg q[1];\nt q[2];",
       R"({"rule":"t_count","subject":null,"holds":true,"found":3})", "", ""},
      {R"({"t_count":{"max":0}})", "rz(pi/4) q[0];", R"({"rule":"t_count","subject":null,"holds":false,"found":1})",
       "Your program has 1 T and T† gates, and the exercise allows 0.",
       "Look for T and T† gates that combine into Clifford gates."},
      {R"({"t_count":{"max":0}})", "rz(pi/2) q[0];\np(3*pi/4) q[1];",
       R"({"rule":"t_count","subject":null,"holds":false,"found":1})",
       "Your program has 1 T and T† gates, and the exercise allows 0.",
       "Look for T and T† gates that combine into Clifford gates."},
      {R"({"t_count":{"max":3}})", "t q[0];\nrz(0.3) q[0];", R"({"rule":"t_count","subject":null,"holds":false,"found":null})",
       "Your program has a rz gate, which is neither a Clifford nor a T gate, so its T count is not fixed: the exercise "
       "allows 3 T and T† gates.",
       "Write each rz with T, T† and Clifford gates."},
      {R"({"two_qubit":{"max":4}})", "cx q[0], q[1];\nccx q[0], q[1], q[2];",
       R"({"rule":"two_qubit","subject":null,"holds":false,"found":null})",
       "Your program has a ccx gate, which acts on three qubits, so a count of two-qubit gates does not bound it: the "
       "exercise allows 4 two-qubit gates.",
       "Write each ccx with one- and two-qubit gates."},
      {R"({"two_qubit":{"max":1}})", "cx q[0], q[1];\ncz q[1], q[2];",
       R"({"rule":"two_qubit","subject":null,"holds":false,"found":2})",
       "Your program has 2 two-qubit gates, and the exercise allows 1.", "Look for two-qubit gates you can do without."},
      {R"({"qubits":{"max":2}})", "h q[0];", R"({"rule":"qubits","subject":null,"holds":false,"found":3})",
       "Your program has 3 qubits, and the exercise allows 2.", "Use only the qubits the exercise needs."},
      {R"({"no_smells":["cancels"]})", "h q[0];\nh q[0];",
       R"({"rule":"no_smells","subject":null,"holds":false,"found":["cancels"]})",
       "The critique finds a smell the exercise rules out, at line(s) 4, 5.", "Look at line(s) 4, 5: the critique flags them."},
      {R"({"no_smells":["merges"]})", "h q[0];\nh q[0];", R"({"rule":"no_smells","subject":null,"holds":true,"found":[]})",
       "", ""},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(std::string(c.constraints) + " on " + c.body);
    const Constrained got = constrain(json::read(c.constraints).value(), measured_alone(c.body), "en");
    ASSERT_EQ(got.records.size(), 1u);
    Json record = got.records[0];
    // The text is dropped because the table's expected records leave it out; the rest must match
    // in full, so an extra or missing key fails the row.
    record.erase("text");
    EXPECT_EQ(record, json::read(c.record).value());
    if (std::string(c.item).empty()) {
      EXPECT_TRUE(got.items.empty());
      continue;
    }
    // Asserted rather than expected, since the next checks index the first item and would read
    // past the end of an empty list.
    ASSERT_EQ(got.items.size(), 1u);
    EXPECT_EQ(got.items[0].kind, "constraint");
    EXPECT_EQ(got.items[0].text, c.item);
    EXPECT_EQ(got.items[0].pointer, c.pointer);
    EXPECT_FALSE(got.items[0].case_index.has_value());
  }
}

// The three bodies hold 1, 3 and 4 x gates against a maximum of 2, so cases 1 and 2 both fail. The
// single record and item come from case 1, the first to fail, with 3 found; the larger count of
// case 2 is not reported.
TEST(CourseConstraints, ReportsTheFirstFailingCaseWithItsName) {
  std::vector<Instance> instances;
  const char* bodies[] = {"x q[0];", "x q[0];\nx q[1];\nx q[2];", "x q[0];\nx q[0];\nx q[0];\nx q[0];"};
  for (std::size_t i = 0; i < 3; ++i)
    instances.push_back(Instance{i, "case " + std::to_string(i), program_of(bodies[i]), {}});
  const Constrained got = constrain(json::read(R"({"counts":{"x":{"max":2}}})").value(), measure(instances), "en");
  ASSERT_EQ(got.records.size(), 1u);
  EXPECT_EQ(got.records[0]["found"], 3);
  ASSERT_EQ(got.items.size(), 1u);
  EXPECT_EQ(got.items[0].text, "With case 1: x: your program has 3, and the exercise asks for at most 2.");
  EXPECT_EQ(got.items[0].case_index, 1u);
}

TEST(CourseConstraints, NothingReadMakesNoRecordAndNoMeasures) {
  // `foo` is no gate the program defines or includes, so the text does not read and the instance
  // has no program. Both constraints are then skipped without a record, rather than counted as
  // violated.
  const auto measured = measure({Instance{std::nullopt, "", "OPENQASM 3.0;\nqubit[1] q;\nfoo q[0];\n", {}}});
  EXPECT_TRUE(measures(measured[0]).is_null());
  const Constrained got = constrain(json::read(R"({"allow":["h"],"qubits":{"max":1}})").value(), measured, "en");
  EXPECT_TRUE(got.records.empty());
  EXPECT_TRUE(got.items.empty());
}

TEST(CourseConstraints, MeasuresCopyTheCritiqueInTheirOrder) {
  const Json got = measures(measured_alone("h q[0];\ncx q[0], q[1];")[0]);
  std::vector<std::string> names;
  for (auto it = got.begin(); it != got.end(); ++it) names.push_back(it.key());
  // The key order is part of what is checked: `ordered_json` iterates in insertion order, so the
  // names come out as `measures` wrote them.
  EXPECT_EQ(names, (std::vector<std::string>{"qubits", "gates", "two_qubit", "t_count", "depth", "by_gate"}));
  EXPECT_EQ(got["two_qubit"], 1);
  EXPECT_EQ(got["by_gate"], json::read(R"({"h":1,"cx":1})").value());
}

// The bit-flip exercise's three cases, each with the learner's error lines.
std::vector<Measured> flipped(const std::string& error_lines) {
  std::vector<Instance> instances;
  for (std::int64_t err = 0; err < 3; ++err) {
    std::string lines = error_lines;
    // Each pass replaces one placeholder and searches again from the start. The loop ends because
    // the digits put in can never form a new "ERR".
    for (std::size_t at = lines.find("ERR"); at != std::string::npos; at = lines.find("ERR"))
      lines.replace(at, 3, std::to_string(err));
    // The x before and the h after the learner's lines are the same in all three cases, so the
    // programs can differ only inside those lines. Binding `err` in the inputs is what lets
    // `injected` pair each program with the qubit it should hit.
    instances.push_back(Instance{static_cast<std::size_t>(err), "flip", program_of("x q[0];\n" + lines + "h q[1];\n"),
                                 {{"err", err}}});
  }
  return measure(instances);
}

// The rows separate the outcomes by how the three programs differ. One x that follows `err` holds;
// no difference at all is Unused; using the value a second time, in a z or a measurement, is Read.
// A lone difference that is not that x is Where, be it a y, or a z that follows `err` beside an x
// fixed on qubit 2.
TEST(CourseConstraints, InjectedErrorEntersOnlyAsOneX) {
  struct Case {
    const char* lines;
    Injection expected;
  };
  const Case cases[] = {
      {"x q[ERR];\n", Injection::Holds},
      {"", Injection::Unused},
      {"x q[ERR];\nz q[ERR];\n", Injection::Read},
      {"y q[ERR];\n", Injection::Where},
      {"x q[2];\nz q[ERR];\n", Injection::Where},
      {"bit[1] c;\nx q[ERR];\nc[0] = measure q[ERR];\n", Injection::Read},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(injected(flipped(c.lines), "err"), c.expected);
  }
  // No instance binds `other`, so the answer is Absent even though the programs themselves would
  // pass for `err`.
  EXPECT_EQ(injected(flipped("x q[ERR];\n"), "other"), Injection::Absent);
  // The x does sit on qubit 1, as `err` says, but a single instance has no second program to
  // differ from, so nothing shows that the input was used.
  const auto one = measure({Instance{0, "a", program_of("x q[1];"), {{"err", 1}}}});
  EXPECT_EQ(injected(one, "err"), Injection::Unused);
}

TEST(CourseConstraints, InjectedFailureIsRecordedWithItsWord) {
  const Json constraints = json::read(R"({"inject":"err"})").value();
  const Constrained got = constrain(constraints, flipped("x q[ERR];\nz q[ERR];\n"), "en");
  ASSERT_EQ(got.records.size(), 1u);
  EXPECT_EQ(got.records[0]["subject"], "err");
  EXPECT_EQ(got.records[0]["holds"], false);
  EXPECT_EQ(got.records[0]["found"], "read");
  ASSERT_EQ(got.items.size(), 1u);
  // The instances do have case indexes, yet the item names none: the verdict comes from comparing
  // the cases with each other, not from one of them.
  EXPECT_FALSE(got.items[0].case_index.has_value());
  EXPECT_EQ(got.items[0].pointer, "Look at every line that uses err.");
  const Constrained holds = constrain(constraints, flipped("x q[ERR];\n"), "en");
  // The outcome word is given only on failure; when the constraint holds, `found` is null.
  EXPECT_EQ(holds.records[0]["found"], nullptr);
  EXPECT_TRUE(holds.items.empty());
}

TEST(CourseConstraints, EstimateCountsAgainstItsBound) {
  // Two ccx gates count as two Toffoli gates, one over the bound. The summary is handed back
  // beside the records, with the same count of 2 under `counts`.
  const Constrained got = constrain(json::read(R"({"estimate":{"toffolis":{"max":1}}})").value(),
                                    measured_alone("ccx q[0], q[1], q[2];\nccx q[1], q[2], q[0];"), "en");
  ASSERT_EQ(got.records.size(), 1u);
  EXPECT_EQ(got.records[0]["holds"], false);
  EXPECT_EQ(got.records[0]["found"], 2);
  ASSERT_EQ(got.items.size(), 1u);
  EXPECT_EQ(got.items[0].text, "The resource estimate counts 2 Toffoli gates, and the exercise allows 1.");
  ASSERT_TRUE(got.estimate.has_value());
  EXPECT_EQ((*got.estimate)["counts"]["toffolis"], 2);
  EXPECT_TRUE((*got.estimate)["figures"].get<std::string>().starts_with("On the "));
}

TEST(CourseConstraints, EstimateThatDoesNotRunIsNotChecked) {
  // More distinct rotation angles than an estimate synthesises.
  std::string body;
  // The angles run from 1e-4 to 4097e-4 in equal steps, so no two are the same and none can share
  // a synthesised sequence.
  for (int k = 1; k <= 4097; ++k) body += "rz(" + std::to_string(k) + "e-4) q[0];\n";
  const Constrained got = constrain(json::read(R"({"estimate":{"toffolis":{"max":1}}})").value(), measured_alone(body), "en");
  ASSERT_EQ(got.records.size(), 1u);
  // Null in `holds` means not checked, as distinct from false. The learner still gets an item, so
  // an estimate that did not run is not mistaken for a pass.
  EXPECT_TRUE(got.records[0]["holds"].is_null());
  EXPECT_TRUE(got.records[0]["found"].is_null());
  ASSERT_EQ(got.items.size(), 1u);
  EXPECT_EQ(got.items[0].text, "The resource estimate did not run on your program.");
  EXPECT_EQ(got.items[0].pointer, say(kEnglish, "pointer.unchecked"));
  ASSERT_TRUE(got.estimate.has_value());
  // The estimator's own message travels in `engine`, apart from the localized text, and matches
  // the `error` kept in the summary. That summary then has `error` and `code` but no `counts`, so
  // a reader must test for them first.
  EXPECT_EQ(got.items[0].engine, (*got.estimate)["error"].get<std::string>());
  EXPECT_TRUE((*got.estimate)["code"].is_array());
  EXPECT_FALSE(got.estimate->contains("counts"));
}

TEST(CourseConstraints, NotesLeaveOutRuledOutAndQuietSmells) {
  const std::string text = program_of("h q[0];\nh q[0];\nx q[1];\nx q[1];");
  const auto noted = notes(text, json::read(R"({"no_smells":["merges"]})").value(), "en");
  ASSERT_EQ(noted.size(), 2u);
  EXPECT_EQ(noted[0].kind, "note");
  EXPECT_EQ(noted[0].text, "The critique notes something at line(s) 4, 5.");
  EXPECT_EQ(noted[0].lines, (std::vector<std::int64_t>{4, 5}));
  EXPECT_TRUE(notes(text, json::read(R"({"no_smells":["cancels"]})").value(), "en").empty());
}

}  // namespace
}  // namespace kiv_zuverur::engine::course
