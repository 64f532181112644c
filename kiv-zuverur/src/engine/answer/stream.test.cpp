/*
 * Feeds written answers to a `Stream` and checks two things: the events that `push` hands back,
 * and the state left on the object (statements, diagnostics, text, receipt, seal). One `Stream`
 * carries its line count, open program and seal from push to push, so a fresh one is built for
 * each answer. Most answers here end in a newline, which completes their last line. Only the test
 * of whole answers calls `end()`, which reads a last line that has no newline and reports a
 * program left open.
 */
#include "engine/answer/stream.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "splitmix.hpp"

namespace kiv_zuverur::engine::answer {
namespace {

using Json = nlohmann::ordered_json;

// Fifteen lines that mix the line classes: a CRLF ending, text beyond ASCII, a program with a bad
// line in it, an indented comment, a broken statement, a refused fence, a marker and a statement
// after the marker. The tests below rely on the exact line numbers, so an added or removed line
// shifts their expectations.
const char* const kAnswer =
    "root = Answer([note, circuit])\r\n"
    "note = Text(\"Une paire de Bell — ψ\")\n"
    "\n"
    "```qasm bell\n"
    "OPENQASM 3.0;\n"
    "qubit[2] q;\n"
    "h q[0];\n"
    "x = 1\n"
    "```\n"
    "circuit = Circuit(bell)\n"
    "   // a comment\n"
    "bad = [1,\n"
    "```QASM ghz\n"
    "]]>kiv:receipt {\"statement\": \"s\", \"receipt\": {}}\n"
    "x = 1\n";

Json events_whole(std::string_view text) {
  Stream s;
  return Json(s.push(text));
}

TEST(AnswerStream, GivesTheSameEventsHoweverTheTextIsSplit) {
  const std::string text = kAnswer;
  const Json whole = events_whole(text);
  ASSERT_EQ(whole.size(), 13u) << whole.dump();
  splitmix::SplitMix64 random(2026);
  for (int round = 0; round < 40; ++round) {
    Stream s;
    Json events = Json::array();
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t take = 1 + random.next() % 9;  // splits inside UTF-8 sequences and CRLF pairs too
      for (Json& e : s.push(std::string_view(text).substr(at, take))) events.push_back(std::move(e));
      at += take;
    }
    EXPECT_EQ(events, whole) << "round " << round;
    EXPECT_TRUE(s.buffer.empty());
  }
  // Without a newline the line is not complete, so no event may come yet.
  Stream partial;
  EXPECT_TRUE(partial.push("x = 1").empty());
}

TEST(AnswerStream, ClassifiesLinesAndCountsEveryOne) {
  Stream s;
  const Json events = s.push(kAnswer);
  const Json expected = Json::parse(R"([
    {"line": 1, "event": "statement", "name": "root"},
    {"line": 2, "event": "statement", "name": "note"},
    {"line": 4, "event": "program_open", "name": "bell"},
    {"line": 5, "event": "program_line", "name": "bell", "text": "OPENQASM 3.0;"},
    {"line": 6, "event": "program_line", "name": "bell", "text": "qubit[2] q;"},
    {"line": 7, "event": "program_line", "name": "bell", "text": "h q[0];"},
    {"line": 8, "event": "program_line", "name": "bell", "text": "x = 1"},
    {"line": 9, "event": "program", "name": "bell", "reads": false},
    {"line": 10, "event": "statement", "name": "circuit"},
    {"line": 12, "event": "diagnostic", "code": "J100"},
    {"line": 13, "event": "diagnostic", "code": "J100"},
    {"line": 14, "event": "marker", "marker": "receipt"},
    {"line": 15, "event": "diagnostic", "code": "J100"}
  ])");
  EXPECT_EQ(Json(events), expected);
  // Four declarations stand: root, note, bell and circuit. The program takes its place when its
  // fence closes, before circuit, and is kept even though its text does not read.
  ASSERT_EQ(s.statements.size(), 4u);
  const Program* bell = s.statements[2].program();
  ASSERT_NE(bell, nullptr);
  EXPECT_EQ(s.statements[2].line, 4u);
  EXPECT_EQ(bell->closing_line, 9u);
  EXPECT_EQ(bell->text, "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\nx = 1\n");
  // The refusal of the program points at its answer line, 4 + 4.
  ASSERT_GE(s.diagnostics.size(), 1u);
  EXPECT_EQ(s.diagnostics[0].line, 8u);
  EXPECT_EQ(s.diagnostics[0].code.front(), 'Q');
  EXPECT_EQ(s.diagnostics[0].statement, "bell");
  EXPECT_EQ(s.diagnostics.back().message, "only markers follow an answer's first marker");
  EXPECT_TRUE(s.text.starts_with("root = Answer([note, circuit])\nnote"));
  EXPECT_TRUE(s.text.ends_with("```QASM ghz\n"));
  EXPECT_EQ(s.receipt, R"({"statement":"s","receipt":{}})");
}

TEST(AnswerStream, OpensProgramsOnlyOnAWellFormedFence) {
  // The fence may be indented, may use either language word, and may separate its words with
  // Unicode white space such as U+3000.
  const char* const opens[] = {"```qasm bell", "```openqasm bell", "  ```  qasm \u3000 bell  "};
  for (const char* fence : opens) {
    Stream s;
    const auto events = s.push(std::string(fence) + "\n");
    ASSERT_EQ(events.size(), 1u) << fence;
    EXPECT_EQ(events[0]["event"], "program_open") << fence;
  }
  // In turn: no language or name, no name, a language word in capitals, a name that starts with a
  // digit, a word too many, another language.
  const char* const refused[] = {"```", "```qasm", "```QASM bell", "```qasm 1bell", "```qasm bell extra", "```text bell"};
  // A refused fence must not open a program, or the `x = 1` after it would be swallowed as program
  // text instead of being declared.
  for (const char* fence : refused) {
    Stream s;
    (void)s.push(std::string(fence) + "\nx = 1\n");
    EXPECT_FALSE(s.open) << fence;
    ASSERT_EQ(s.diagnostics.size(), 1u) << fence;
    EXPECT_EQ(s.diagnostics[0], (Diag{"a program opens with ```qasm NAME, its name on the fence", std::nullopt, "J100", 1, 1}));
    EXPECT_EQ(s.statements.size(), 1u) << fence;
  }
  // Inside an open program only a line of exactly three backticks, white space aside, closes it.
  // Four backticks and a marker line are program text here, so the marker does not seal the
  // answer.
  Stream s;
  (void)s.push("```qasm p\n````\n]]>kiv:receipt {}\n  ```  \n");
  ASSERT_EQ(s.statements.size(), 1u);
  EXPECT_EQ(s.statements[0].program()->text, "````\n]]>kiv:receipt {}\n");
  EXPECT_FALSE(s.sealed);
}

TEST(AnswerStream, ALaterDeclarationStands) {
  Stream s;
  (void)s.push("\nx = 1\ny = 2\n```qasm y\nOPENQASM 3.0;\n```\nx = 3\n");
  ASSERT_EQ(s.statements.size(), 2u);
  EXPECT_EQ(s.statements[0].name, "y");
  EXPECT_NE(s.statements[0].program(), nullptr);
  EXPECT_EQ(s.statements[1].name, "x");
  EXPECT_EQ(s.statements[1].line, 7u);
  // The program's own reader notes are beside the point here.
  std::erase_if(s.diagnostics, [](const Diag& d) { return d.code.starts_with("Q"); });
  const std::vector<Diag> expected{
      {"y is declared again (it was on line 3): this declaration stands", "y", "J110", 4, 1},
      {"x is declared again (it was on line 2): this declaration stands", "x", "J110", 7, 1},
  };
  EXPECT_EQ(s.diagnostics, expected);
}

// A marker seals the answer even when it is refused. Blank and comment lines after it stay silent
// and add nothing to the text, hence one event and an empty `text` in each case.
TEST(AnswerStream, ReadsMarkersAndSealsOnTheFirst) {
  struct Case {
    const char* line;
    bool accepted;
    const char* kind;
  };
  const Case cases[] = {
      {"]]>kiv:receipt {\"statement\": \"seal\", \"receipt\": {\"alg\": \"ed25519\"}}", true, ""},
      {"]]>kiv:receipt {\"statement\": \"seal\", \"receipt\": 3}", false, "receipt"},
      {"]]>kiv:receipt {\"receipt\": {}}", false, "receipt"},
      {"]]>kiv:receipt {nope", false, "receipt"},
      {"]]>kiv:stamp {\"statement\": \"seal\", \"receipt\": {}}", false, "stamp"},
      {"]]>kiv:receipt", false, "receipt"},
  };
  for (const Case& c : cases) {
    Stream s;
    const auto events = s.push(std::string(c.line) + "\n// fine\n\n");
    EXPECT_TRUE(s.sealed) << c.line;
    ASSERT_EQ(events.size(), 1u) << c.line;
    EXPECT_EQ(s.receipt.has_value(), c.accepted) << c.line;
    if (!c.accepted) {
      EXPECT_EQ(s.diagnostics.at(0).message, std::string("a marker this layer does not read: ]]>kiv:") + c.kind);
    }
    EXPECT_EQ(s.text, "");
  }
  // The seal does not stop later markers from being read: the second accepted receipt replaces the
  // first.
  Stream twice;
  (void)twice.push(
      "]]>kiv:receipt {\"statement\": \"a\", \"receipt\": {}}\n]]>kiv:receipt {\"statement\": \"b\", \"receipt\": {}}\n");
  EXPECT_EQ(twice.receipt, R"({"statement":"b","receipt":{}})");
}

TEST(AnswerStream, EndsAWholeAnswer) {
  // The last line waits in the buffer until `end()`. It has seven characters, so the fault lies at
  // column 8, just past them, and gets J108 because the answer stopped there.
  Stream cut;
  (void)cut.push("x = 1\nx = [1,");
  cut.end();
  ASSERT_EQ(cut.diagnostics.size(), 1u);
  EXPECT_EQ(cut.diagnostics[0],
            (Diag{"the answer ends inside a statement: the statement ends before its expression", std::nullopt, "J108", 2, 8}));
  EXPECT_EQ(cut.text, "x = 1\nx = [1,\n");

  // The same fault on a line that its newline completed is an ordinary J100, as the answer did go
  // on.
  Stream newline;
  (void)newline.push("x = [1,\n");
  newline.end();
  EXPECT_EQ(newline.diagnostics.at(0).code, "J100");

  Stream open;
  (void)open.push("\n```qasm bell\nOPENQASM 3.0;\n");
  open.end();
  EXPECT_TRUE(open.statements.empty());
  EXPECT_EQ(open.diagnostics.at(0),
            (Diag{"the program bell is not closed by a ``` line before the answer ends", "bell", "J108", 2, 1}));
}

// A statement's faults quote what it wrote; a run of 100,000 signs or terms
// is quoted as an excerpt, never whole.
TEST(AnswerStream, DiagnosticsQuoteLongRunsAsExcerpts) {
  // Digits and `+` belong to one number run, so the whole sum is quoted as a single word: 1 + 2 ×
  // 100000 = 200001 characters, of which the excerpt keeps 80.
  std::string terms = "1";
  for (int i = 0; i < 100000; ++i) terms += "+1";
  const std::string name(100000, 'n');
  struct Case {
    std::string line, message;
  };
  const std::vector<Case> cases = {
      {"x = " + std::string(100000, '-'),
       "`" + std::string(80, '-') + "\xE2\x80\xA6 (100000 characters)` is not a number"},
      {"x = " + terms, "`" + terms.substr(0, 80) + "\xE2\x80\xA6 (200001 characters)` is not a number"},
      {name + " + 1", "expected `=` after `" + std::string(80, 'n') +
                          "\xE2\x80\xA6 (100000 characters)`: a statement is `" + std::string(80, 'n') +
                          "\xE2\x80\xA6 (100000 characters) = View(...)`"},
  };
  for (const Case& c : cases) {
    Stream s;
    (void)s.push(c.line + "\n");
    ASSERT_EQ(s.diagnostics.size(), 1u);
    EXPECT_EQ(s.diagnostics[0].message, c.message);
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::answer
