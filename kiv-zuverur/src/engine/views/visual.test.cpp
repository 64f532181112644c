/*
 * Runs whole edits on small programs and compares the resulting text, change, gate index and
 * summary, or the exact refusal. Two helpers parse the request and report an outcome of the wrong
 * kind as a failure, so the tests state only what they expect. The smallest-change function is
 * tested by itself at the end. Expected line numbers and offsets depend on the common head and on
 * each program's exact spacing.
 */
#include "engine/views/visual.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace kiv_zuverur::engine::visual {
namespace {

using json::Json;

const std::string kVisualHead = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";

// Two gates, the second indented, then measurements.
const std::string kVisualTwo = kVisualHead + "qubit[2] q;\nbit[2] c;\nh q[0];\n  cx q[0], q[1];\nc = measure q;\n";

// Uses ADD_FAILURE because gtest's FAIL can only be used in a function that returns void; a null
// value is returned after the failure is recorded.
Json visual_edited(const std::string& text, const std::string& request) {
  auto done = edit(text, Json::parse(request));
  if (!done) {
    ADD_FAILURE() << done.error().message << "\n" << request;
    return Json();
  }
  return *done;
}

// The mirror of the helper above: here an edit that succeeds is the failure, and its answer is
// printed to show what was accepted.
std::string visual_refusal(const std::string& text, const std::string& request) {
  auto done = edit(text, Json::parse(request));
  if (done) {
    ADD_FAILURE() << "not refused: " << done->dump() << "\n" << request;
    return "";
  }
  return done.error().message;
}

TEST(VisualEdit, InsertGoesAfterTheLastGateLineWithItsIndentation) {
  const Json answer = visual_edited(kVisualTwo, R"({"op": "insert", "name": "rz", "params": ["pi/4"], "qubits": [1]})");
  // The measurement is not counted as a gate, so the new line goes after the cx line and before
  // this offset, not at the end of the text.
  const std::size_t at = kVisualTwo.find("c = measure");
  // Comparing the dumps also fixes the order of the members. Nothing is removed, so from and to
  // are equal.
  EXPECT_EQ(answer.dump(), Json({{"ok", true},
                                 {"qasm", kVisualTwo.substr(0, at) + "  rz(pi/4) q[1];\n" + kVisualTwo.substr(at)},
                                 {"edit", {{"from", at}, {"to", at}, {"insert", "  rz(pi/4) q[1];\n"},
                                           {"from_utf16", at}, {"to_utf16", at}}},
                                 {"gate", 2},
                                 {"summary", "put rz(pi/4) q[1]; on the circuit"}})
                               .dump());
  // Before a gate: at the start of its line, with that line's indentation;
  // numbers are written in their shortest form.
  const Json before = visual_edited(kVisualTwo, R"({"op": "insert", "name": "u", "params": [0.5, 2, "pi"], "qubits": [0], "before": 1})");
  EXPECT_NE(before["qasm"].get<std::string>().find("h q[0];\n  u(0.5, 2, pi) q[0];\n  cx q[0], q[1];\n"), std::string::npos);
  // The new gate takes index 1 and the cx moves up to 2.
  EXPECT_EQ(before["gate"], 1);
  const Json after = visual_edited(kVisualTwo, R"({"op": "insert", "name": "x", "qubits": [1], "after": 0})");
  // The indentation is that of the h line, which has none, although the cx line below is indented.
  EXPECT_NE(after["qasm"].get<std::string>().find("h q[0];\nx q[1];\n  cx"), std::string::npos);
}

TEST(VisualEdit, InsertIntoATextWithoutGatesAppendsAfterALineBreak) {
  // The text has neither a gate to follow nor a final line break, so the inserted text must bring
  // its own break first.
  const std::string bare = kVisualHead + "qubit[1] a;";
  const Json answer = visual_edited(bare, R"({"op": "insert", "name": "h", "qubits": [0]})");
  // The register holds one qubit but is declared with brackets, so the wire is written a[0] and
  // not a.
  EXPECT_EQ(answer["qasm"], bare + "\nh a[0];\n");
  EXPECT_EQ(answer["edit"]["from"], bare.size());
  EXPECT_EQ(answer["edit"]["to"], bare.size());
  EXPECT_EQ(answer["gate"], 0);
  // A register of one qubit without brackets is named bare.
  const std::string plain = kVisualHead + "qubit a;\nqreg b[1];\nqubit[2] r;\n";
  // Qubits are numbered through the registers in order: a is 0, b is 1, r[0] is 2 and r[1] is 3,
  // so [3, 0, 1] becomes r[1], a, b. The brackets of "qreg b[1]" come after the name, and b is
  // written bare.
  EXPECT_EQ(visual_edited(plain, R"({"op": "insert", "name": "ccx", "qubits": [3, 0, 1]})")["qasm"],
            plain + "ccx r[1], a, b;\n");
}

TEST(VisualEdit, TheFirstMatchingLineNamesTheGate) {
  const std::string text = kVisualHead + "qubit[2] q;\nx q[1];\nh q[0];\n";
  EXPECT_EQ(visual_edited(text, R"({"op": "insert", "name": "x", "qubits": [1]})")["gate"], 0);
}

TEST(VisualEdit, MoveRewritesArgumentsInPlaceOrMovesTheLine) {
  const std::string text = kVisualHead + "qubit[2] a;\nh a[0];\ncx a[0], a[1]; // keep\n";
  // Only wires are given, so the line keeps its place and its comment.
  const Json swapped = visual_edited(text, R"({"op": "move", "gate": 1, "qubits": [1, 0]})");
  EXPECT_EQ(swapped["qasm"], kVisualHead + "qubit[2] a;\nh a[0];\ncx a[1], a[0]; // keep\n");
  // The gate is labelled with the wires it had before the move, then the new ones are listed.
  EXPECT_EQ(swapped["summary"], "moved cx q0, q1 onto q1, q0");
  EXPECT_EQ(swapped["gate"], 1);
  // The first differing byte is the digit in the first operand, at offset 63, and the last is the
  // digit in the second. The change therefore covers the seven bytes "0], a[1" and not the whole
  // statement.
  EXPECT_EQ(swapped["edit"].dump(), R"({"from":63,"to":70,"insert":"1], a[0","from_utf16":63,"to_utf16":70})");
  // Both kinds of move at once: the wire is rewritten and the line goes below gate 1. The comment
  // stays with the cx, because the new place is the start of the next line.
  const Json moved = visual_edited(text, R"({"op": "move", "gate": 0, "qubits": [1], "after": 1})");
  EXPECT_EQ(moved["qasm"], kVisualHead + "qubit[2] a;\ncx a[0], a[1]; // keep\nh a[1];\n");
  EXPECT_EQ(moved["summary"], "moved h q0 onto q1 and after cx q0, q1");
  EXPECT_EQ(moved["gate"], 1);
  // Before or after itself, alone on its line: the same text.
  const std::string indented = kVisualHead + "qubit[2] a;\n  h a[0];\n\tx a[1];";
  // The two requests name the two ends of the gate's own line, which are the allowed limits of the
  // cut, so taking the line out and putting it back gives the same bytes.
  for (const char* request : {R"({"op": "move", "gate": 0, "before": 0})", R"({"op": "move", "gate": 0, "after": 0})"}) {
    EXPECT_EQ(visual_edited(indented, request)["qasm"], indented) << request;
  }
  // After a last line without a line break, the moved line starts its own.
  EXPECT_EQ(visual_edited(indented, R"({"op": "move", "gate": 0, "after": 1})")["qasm"],
            kVisualHead + "qubit[2] a;\n\tx a[1];\n\th a[0];\n");
}

TEST(VisualEdit, DeleteCutsTheLineOrTheStatementAlone) {
  const std::string text = kVisualHead + "qubit[2] q;\nbit b;\n    h q[0];\nx q[1]; // flip\ncx q[0],\n  q[1];\nb = measure q[0];\n";
  const Json whole_line = visual_edited(text, R"({"op": "delete", "gate": 0})");
  // The four spaces before the h and its line break go with it, so no empty line is left.
  EXPECT_EQ(whole_line["qasm"], kVisualHead + "qubit[2] q;\nbit b;\nx q[1]; // flip\ncx q[0],\n  q[1];\nb = measure q[0];\n");
  EXPECT_EQ(whole_line["summary"], "deleted h q0 (line 5)");
  EXPECT_TRUE(whole_line["gate"].is_null());
  // The blank after the semicolon is cut too, so the comment now begins its line.
  EXPECT_EQ(visual_edited(text, R"({"op": "delete", "gate": 1})")["qasm"],
            kVisualHead + "qubit[2] q;\nbit b;\n    h q[0];\n// flip\ncx q[0],\n  q[1];\nb = measure q[0];\n");
  // Written across two lines: the statement alone goes.
  EXPECT_EQ(visual_edited(text, R"({"op": "delete", "gate": 2})")["qasm"],
            kVisualHead + "qubit[2] q;\nbit b;\n    h q[0];\nx q[1]; // flip\n\nb = measure q[0];\n");
}

TEST(VisualEdit, OffsetsInUtf16CountCharactersNotBytes) {
  // π is two bytes and one UTF-16 unit; the emoji four bytes and two units.
  const std::string text = kVisualHead + "// π 😀\nqubit[1] q;\nh q[0];\n";
  const Json answer = visual_edited(text, R"({"op": "delete", "gate": 0})");
  // The comment with the wide characters stands before the gate, so byte and UTF-16 offsets
  // already differ at this point.
  const std::size_t from = text.find("h q[0]");
  EXPECT_EQ(answer["edit"]["from"], from);
  // The deleted line is the last one and its line break goes too, so the change runs to the end of
  // the old text.
  EXPECT_EQ(answer["edit"]["to"], text.size());
  EXPECT_EQ(answer["edit"]["from_utf16"], from - 1 - 2);
  EXPECT_EQ(answer["edit"]["to_utf16"], text.size() - 3);
}

TEST(VisualEdit, RefusalsSayWhatToDoInstead) {
  const std::string broadcast = kVisualHead + "qubit[3] q;\nh q;\n";
  const std::string twice = kVisualHead + "qubit[2] q;\nh q[0]; x q[1];\n";
  const std::string hollow = kVisualHead + "gate g a { }\nqubit[2] q;\ng q[0]; h q[1];\n";
  const std::string spread = kVisualHead + "qubit[3] q;\ncx q[0],\n  q[1]; h q[2];\n";
  // Each case is a program, a request and the whole message, with the code at its end where there
  // is one. Several requests differ from a valid one in a single member, which shows which check
  // answers.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {kVisualTwo, R"([])", R"(give "op": insert, move or delete [J001])"},
      {kVisualTwo, R"({"op": 1})", R"(give "op": insert, move or delete [J001])"},
      {kVisualTwo, R"({"op": "swap"})", "swap: an edit is insert, move or delete"},
      {kVisualTwo, R"({"op": "insert", "qubits": [0]})", R"(give "name": the gate's name, as h or cx [J001])"},
      {kVisualTwo, R"({"op": "insert", "name": "my-gate", "qubits": [0]})", "my-gate: a gate's name is letters, digits and _"},
      {kVisualTwo, R"({"op": "insert", "name": "", "qubits": [0]})", ": a gate's name is letters, digits and _"},
      {kVisualTwo, R"({"op": "insert", "name": "h"})", R"(give "qubits": the wires it goes on [J001])"},
      {kVisualTwo, R"({"op": "insert", "name": "h", "qubits": 0})", R"("qubits" is a list of qubit numbers)"},
      {kVisualTwo, R"({"op": "insert", "name": "h", "qubits": [-1]})", R"("qubits" is a list of qubit numbers)"},
      {kVisualTwo, R"({"op": "insert", "name": "h", "qubits": [2]})", "qubit 2 of a 2-qubit program"},
      {kVisualTwo, R"({"op": "insert", "name": "cx", "qubits": [0, 0]})", "a gate's qubits are distinct, one at least"},
      {kVisualTwo, R"({"op": "insert", "name": "h", "qubits": []})", "a gate's qubits are distinct, one at least"},
      {kVisualTwo, R"({"op": "insert", "name": "rz", "qubits": [0], "params": "pi"})", R"("params" is a list of angles, as "pi/4")"},
      {kVisualTwo, R"({"op": "insert", "name": "rz", "qubits": [0], "params": ["pi; x q[1]"]})", "an angle is an expression, as pi/4"},
      {kVisualTwo, R"({"op": "insert", "name": "h", "qubits": [0], "before": 0, "after": 1})", R"(give "before" or "after", not both [J003])"},
      {kVisualTwo, R"({"op": "insert", "name": "h", "qubits": [0], "after": "last"})",
       R"("after" is a gate's index [J003])"},
      {kVisualTwo, R"({"op": "insert", "name": "h", "qubits": [0], "before": -1})",
       R"("before" is a gate's index [J003])"},
      {kVisualTwo, R"({"op": "move", "gate": 0, "after": 0.5})", R"("after" is a gate's index [J003])"},
      // A whole number past what every JSON reader reads alike is coded as a
      // job's request codes it.
      {kVisualTwo, R"({"op": "insert", "name": "h", "qubits": [0], "before": 1e20})",
       R"("before" is a gate's index [J005])"},
      {kVisualTwo, R"({"op": "insert", "name": "h", "qubits": [0], "after": -9007199254740992})",
       R"("after" is a gate's index [J005])"},
      {kVisualTwo, R"({"op": "insert", "name": "h", "qubits": [0], "before": 2})", "the program has 2 gates; there is no gate 2"},
      {kVisualTwo, R"({"op": "delete"})", R"(give "gate": the gate's index [J001])"},
      {kVisualTwo, R"({"op": "delete", "gate": 1.5})", R"(give "gate": the gate's index [J001])"},
      {kVisualTwo, R"({"op": "move", "gate": 7})", "the program has 2 gates; there is no gate 7"},
      {kVisualTwo, R"({"op": "move", "gate": 1, "qubits": [1]})", "cx q0, q1 acts on 2 qubits"},
      {kVisualTwo, R"({"op": "move", "gate": 1})", R"(give "qubits", "before" or "after": where the gate goes [J001])"},
      {broadcast, R"({"op": "delete", "gate": 1})",
       "h q1 comes from line 4, which makes 3 gates (a broadcast over a register, a gate the program defines, or a loop): "
       "change that line in the text"},
      {twice, R"({"op": "move", "gate": 0, "qubits": [1]})",
       "h q0 comes from line 4, which makes 2 gates (a broadcast over a register, a gate the program defines, or a loop): "
       "change that line in the text"},
      {hollow, R"({"op": "delete", "gate": 0})", "line 5 holds 2 gate calls: change it in the text"},
      {spread, R"({"op": "move", "gate": 0, "before": 1})", "a gate cannot go inside its own statement"},
      {kVisualHead + "input int n;\nqubit[2] q;\nh q[0];\n", R"({"op": "delete", "gate": 0})",
       "this program is a generator, and its circuit depends on its inputs: edit its text"},
      {kVisualHead + "const uint n = 2;\nqubit[n] q;\nh q[0];\n", R"({"op": "delete", "gate": 0})",
       "the register q has the size n, not a number: change its gates in the text"},
  };
  // The request is printed with a mismatch, since it tells most of the cases apart.
  for (const auto& [text, request, message] : cases) EXPECT_EQ(visual_refusal(text, request), message) << request;
  // A well-formed name that names no gate is refused when the text is read again.
  EXPECT_TRUE(visual_refusal(kVisualTwo, R"({"op": "insert", "name": "nothing", "qubits": [0]})")
                  .starts_with("the edit does not read: line "));
  // The reader's own refusal comes back as it is.
  EXPECT_TRUE(visual_refusal(kVisualHead + "qubit q;\nh q\n", R"({"op": "delete", "gate": 0})").starts_with("line "));
}

TEST(VisualChange, SmallestChangeOnCharacterBoundaries) {
  // Equal texts share all three bytes as prefix, so the empty change sits at the end and not at 0.
  EXPECT_EQ(change("abc", "abc"), (Change{3, 3, "", 3, 3}));
  // The first bytes differ, so the prefix is empty, and the suffix is the whole old text. The
  // change is then a pure insertion at 0.
  EXPECT_EQ(change("h q;\n", "x q;\nh q;\n"), (Change{0, 0, "x q;\n", 0, 0}));
  // "π" (CF 80) and "ρ" (CF 81) share their first byte: the change takes the whole character.
  EXPECT_EQ(change("aπb", "aρb"), (Change{1, 3, "ρ", 1, 2}));
}

}  // namespace
}  // namespace kiv_zuverur::engine::visual
