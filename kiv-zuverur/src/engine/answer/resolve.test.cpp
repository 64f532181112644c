/*
 * Feeds short answer texts to `parse` or `snapshot` and compares the diagnostics, statuses and
 * drawing order that come back. The two entry points are set against each other on purpose: a
 * snapshot keeps a statement waiting where a whole answer drops it with a diagnostic. Expected
 * diagnostics are full strings of line, code and message, so a change of wording in the resolver
 * or in the signature checks shows up here. The line numbers in them depend on the Bell program
 * taking eight lines.
 */
#include "engine/answer/resolve.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/answer/answer_fixture.test.hpp"

namespace kiv_zuverur::engine::answer {
namespace {

using Names = std::vector<std::string>;

const std::string& kBell = testing::kBellFence;

const std::string kExample = "root = Answer([note, circuit, counts, check, seal])\n"
                             "note = Text(\"A Bell pair: q0 in superposition, copied onto q1.\")\n" +
                             testing::kBellFence +
                             "circuit = Circuit(bell)\n"
                             "counts = Histogram(@Sample(bell, 1000))\n"
                             "check = Verdict(@Check(bell, {\"00\": 0.5, \"11\": 0.5}))\n"
                             "seal = Receipt(@Seal([bell, counts, check]))\n";

// Each diagnostic as "line code message".
Names diagnostics(const Answer& a) {
  Names out;
  for (const Diag& d : a.diagnostics) out.push_back(std::to_string(d.line) + " " + d.code + " " + d.message);
  return out;
}

// A name that is not found fails the test through EXPECT_NE, which lets the test run on; the
// Dropped returned then only avoids reading a null pointer.
Status status_of(const Answer& a, std::string_view name) {
  const Checked* c = a.find(name);
  EXPECT_NE(c, nullptr) << name;
  return c == nullptr ? Status::Dropped : c->status;
}

TEST(AnswerResolve, ResolvesTheExampleAnswer) {
  const Answer a = parse(kExample);
  EXPECT_EQ(diagnostics(a), Names{});
  EXPECT_EQ(a.root, "root");
  EXPECT_EQ(a.order, (Names{"note", "circuit", "counts", "check", "seal"}));
  // The fenced program counts as one statement: root, note, bell, circuit, counts, check and seal
  // make seven.
  ASSERT_EQ(a.statements.size(), 7u);
  for (const Checked& c : a.statements) EXPECT_EQ(c.status, Status::Ready) << c.name;
  const Checked* seal = a.find("seal");
  EXPECT_EQ(seal->view, "Receipt");
  EXPECT_EQ(seal->call, "Seal");
  // The names come from the list inside the view's inner call, so `Receipt(@Seal([...]))` depends
  // on them just as a bare call would.
  EXPECT_EQ(seal->deps, (Names{"bell", "counts", "check"}));
  EXPECT_EQ(a.find("bell")->kind, Kind::Program);
  EXPECT_EQ(a.find("bell")->line, 3u);
}

TEST(AnswerResolve, WaitsInASnapshotForNamesNotYetWritten) {
  const std::string text = "s = @Sample(ghz, 100)\ncounts = Histogram(s)\n";
  const Answer partial = snapshot(text);
  EXPECT_EQ(diagnostics(partial), Names{});
  EXPECT_EQ(status_of(partial, "s"), Status::Pending);
  EXPECT_EQ(status_of(partial, "counts"), Status::Pending);
  // A pending view keeps its place in the order, while s, a bare engine call, is not something to
  // draw.
  EXPECT_EQ(partial.order, (Names{"counts"}));

  const Answer whole = parse(text);
  EXPECT_EQ(diagnostics(whole), (Names{
                                    "1 J106 s names ghz, which no statement declares",
                                    "1 J107 no root = Answer([...]): the views are drawn in the order they are written",
                                    "2 J106 counts names s, which is left out",
                                }));
  EXPECT_EQ(status_of(whole, "counts"), Status::Dropped);
  EXPECT_EQ(whole.order, Names{});

  EXPECT_EQ(diagnostics(parse("")),
            Names{"1 J107 no root = Answer([...]): the views are drawn in the order they are written"});
  EXPECT_EQ(diagnostics(snapshot("")), Names{});
}

TEST(AnswerResolve, DropsWhatTheAnswerCannotDraw) {
  struct Case {
    std::string text;
    Names diagnostics;
    Names order;
  };
  const std::string bell = kBell;  // lines 1 to 8
  // In the third case a and b use each other and are dropped, but the root stands and draws
  // nothing. In the case of x declared three times, the last declaration counts: it hands Text the
  // view y where a string belongs, so x is dropped and y alone is drawn. The page case shows that
  // c, reached both directly and through page, is drawn once, at its first place.
  const Case cases[] = {
      {bell + "root = Circuit(bell)\nc = Circuit(bell)\n",
       {"9 J104 root is the answer's layout: root = Answer([...])"},
       {"root", "c"}},
      {"a = Histogram(b)\nb = Histogram(a)\n",
       {"1 J104 Histogram's sample takes @Sample(...), not b, which is not @Sample(...)",
        "1 J107 no root = Answer([...]): the views are drawn in the order they are written",
        "2 J104 Histogram's sample takes @Sample(...), not a, which is not @Sample(...)"},
       {}},
      {"root = Answer([a])\na = Answer([b])\nb = Answer([a])\n",
       {"1 J106 root lists a, which is left out: drawn without", "2 J109 a names itself through the statements it uses",
        "3 J109 b names itself through the statements it uses"},
       {}},
      {bell + "root = Answer([note, x, y])\nnote = Text(\"hi\")\n",
       {"1 J112 the root does not reach bell: it is not drawn", "9 J106 root lists x, y, which are left out: drawn without"},
       {"note"}},
      {bell + "root = Answer([page, c])\npage = Answer([c, d])\nc = Circuit(bell)\nd = Circuit(bell)\n",
       {},
       {"c", "d"}},
      {"```qasm p\nOPENQASM 3.0;\nqubit q;\nnot a statement;\n```\ncircuit = Circuit(p)\n",
       {"6 J106 circuit names p, which is left out"},
       {}},
      {"x = 1\ny = Text(\"y\")\nx = Text(\"x\")\nx = Text(y)\n",
       {"3 J110 x is declared again (it was on line 1): this declaration stands",
        "4 J110 x is declared again (it was on line 3): this declaration stands",
        "4 J104 Text's text takes a string, not y, which is not a value"},
       {"y"}},
      {"x = [1,", {"1 J108 the answer ends inside a statement: the statement ends before its expression"}, {}},
      {"```qasm bell\nOPENQASM 3.0;\n", {"1 J108 the program bell is not closed by a ``` line before the answer ends"}, {}},
  };
  for (const Case& c : cases) {
    const Answer a = parse(c.text);
    Names got = diagnostics(a);
    // The J107 of an answer without a root is beside the point in most cases,
    // and a program the reader refuses speaks through its own Q code.
    std::erase_if(got, [&](const std::string& d) {
      // A new case that expects J107 must therefore have a Histogram in its text, or the filter
      // removes it.
      return (d.find("J107") != std::string::npos && c.text.find("Histogram") == std::string::npos) ||
             d.find(" Q") != std::string::npos;
    });
    EXPECT_EQ(got, c.diagnostics) << c.text;
    EXPECT_EQ(a.order, c.order) << c.text;
  }
}

TEST(AnswerResolve, WarnsOfNumbersWrittenInProse) {
  struct Case {
    const char* text;
    const char* stated;  // empty: none
  };
  // Single digits, digits joined to ASCII letters or an underscore, and an index in brackets pass;
  // é does not shield the 12 after it. A text with two numbers, 1000 and 20, yields one
  // diagnostic, for the first.
  const Case cases[] = {
      {"A Bell pair: q0 in superposition, copied onto q1.", ""},
      {"2 qubits", ""},
      {"a 2D grid", ""},
      {"the 3rd qubit", ""},
      {"c[12]", ""},
      {"about 50% of shots", "50%"},
      {"p = 0.5", "0.5"},
      {"1000 shots, then 20", "1000"},
      {"x_12 and é12", "12"},
  };
  for (const Case& c : cases) {
    // A snapshot, because `parse` would add a J107 for the missing root to each case.
    const Answer a = snapshot("t = Text(\"" + std::string(c.text) + "\")\n");
    if (*c.stated == '\0') {
      EXPECT_EQ(diagnostics(a), Names{}) << c.text;
      continue;
    }
    ASSERT_EQ(a.diagnostics.size(), 1u) << c.text;
    EXPECT_EQ(a.diagnostics[0].message,
              "the text states " + std::string(c.stated) + ", which no engine call gave: let a view show it");
    EXPECT_EQ(a.diagnostics[0].code, "J111");
    // Columns count from 1: `t = Text(` fills nine, so 10 is the opening quote of the string, not
    // the place of the number inside it.
    EXPECT_EQ(a.diagnostics[0].column, 10u);
  }
}

TEST(AnswerResolve, FollowsLongChainsWithoutRecursion) {
  // Ten thousand layouts, each listing the next, and seals over seals: the
  // cycle search and the reach walk visit them all on the heap.
  constexpr int kChain = 10000;
  std::string text = "root = Answer([a0])\n";
  for (int i = 0; i < kChain; ++i) {
    text += "a" + std::to_string(i) + " = Answer([a" + std::to_string(i + 1) + ", s" + std::to_string(i) + "])\n";
    text += "s" + std::to_string(i) + " = Receipt(@Seal([s" + std::to_string(i + 1) + "]))\n";
  }
  // Both chains end in declared names, so nothing is missing; an empty seal list is accepted.
  text += "a" + std::to_string(kChain) + " = Text(\"end\")\ns" + std::to_string(kChain) + " = @Seal([])\n";
  const Answer a = parse(text);
  EXPECT_EQ(diagnostics(a), Names{});
  for (const Checked& c : a.statements) EXPECT_EQ(c.status, Status::Ready) << c.name;
  // Layouts nested past seventeen levels are not laid out.
  EXPECT_EQ(a.order.size(), 16u);
  // Each layout lists the next one before its own seal, so the deepest seal comes first. The root
  // and a0 to a15 make seventeen levels, which bring in s15 down to s0.
  EXPECT_EQ(a.order.front(), "s15");
  EXPECT_EQ(a.order.back(), "s0");

  // The same chain closed into a loop drops every link of it.
  const Answer loop = parse("a = Answer([b])\nb = Answer([c])\nc = Answer([a])\nroot = Answer([a])\n");
  EXPECT_EQ(status_of(loop, "c"), Status::Dropped);
}

}  // namespace
}  // namespace kiv_zuverur::engine::answer
