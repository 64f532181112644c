#include "engine/repair/rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "qasm/diag.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::repair {
namespace {

// The diagnostic that refuses the text, as the reader gives it.
qasm::diag::Diagnostic refusal_of(const std::string& text) {
  auto read = qasm::read_with(text, qasm::Inputs{});
  EXPECT_FALSE(read.ok()) << text;
  return read.ok() ? qasm::diag::Diagnostic("the text reads", "Q000") : read.error();
}

struct Expected {
  std::string text;                   // the text after the edit; "" for a person's case
  std::set<std::size_t> lines;        // of the rule
  std::string said;                   // the person's reason, or the end of the rule's description
};

void expect_ruling(const std::string& name, const std::variant<Rule, PersonCase>& got, const Expected& want) {
  if (want.text.empty()) {
    ASSERT_TRUE(std::holds_alternative<PersonCase>(got)) << name << ": " << std::get<Rule>(got).text;
    EXPECT_EQ(std::get<PersonCase>(got).reason, want.said) << name;
    return;
  }
  ASSERT_TRUE(std::holds_alternative<Rule>(got)) << name << ": " << std::get<PersonCase>(got).reason;
  const Rule& r = std::get<Rule>(got);
  EXPECT_EQ(r.text, want.text) << name;
  EXPECT_EQ(r.lines, want.lines) << name;
  EXPECT_TRUE(r.description.ends_with(want.said)) << name << ": " << r.description;
}

TEST(RepairRules, EachCodeWithARule) {
  Choices sized;
  sized.sizes["r"] = 8;
  Choices bounded;
  bounded.max_iterations = 100;
  const std::string v3 = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";
  const std::string v2 = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\n";
  const struct {
    const char* name;
    std::string text;
    Choices choices;
    Expected expected;
  } cases[] = {
      {"a `;` missing at the end of line 1", "qubit[1] q\nh q[0];\n", {},
       {"qubit[1] q;\nh q[0];\n", {1, 2}, "a statement that ends its line without `;` gets one"}},
      {"a `;` missing at the end of the text", v3 + "qubit[1] q;\nh q[0]", {},
       {v3 + "qubit[1] q;\nh q[0];", {4}, "gets one"}},
      {"a `;` missing inside a line", v3 + "qubit[1] q;\nh q[0] h q[0];\n", {},
       {"", {},
        "a `;` is missing inside the line, not at its end: where the statement ends is a choice; the message names the "
        "place"}},
      {"an undeclared register, the fewest size", v3 + "qubit[1] q;\ncx r[0], q[0];\nx r[3];\n", {},
       {v3 + "qubit[1] q;\nqubit[4] r;\ncx r[0], q[0];\nx r[3];\n", {4}, "the fewest its indexed uses need"}},
      {"an undeclared register, the size given", v3 + "qubit[1] q;\n  cx r[0], q[0];\nx r[3];\n", sized,
       {v3 + "qubit[1] q;\n  qubit[8] r;\n  cx r[0], q[0];\nx r[3];\n", {4}, "the size given"}},
      {"an undeclared register used whole", v3 + "h r;\n", {},
       {"", {}, "r is used whole or at a computed index, so its size is a choice: give its size (sizes: {\"r\": N}), "
                "or declare it"}},
      {"an undeclared register inside a block", v3 + "qubit[1] q;\nfor int i in [0:1] {\n  x r[0];\n}\n", sized,
       {"", {}, "r is first used inside a block, and a register is declared outside one: declare it before the block"}},
      {"an undeclared bit register of OpenQASM 2", v2 + "qreg q[2];\nmeasure q[1] -> c[1];\n", {},
       {v2 + "qreg q[2];\ncreg c[2];\nmeasure q[1] -> c[1];\n", {4}, "the fewest its indexed uses need"}},
      {"a register declared nowhere, measured with no gate on it",
       v2 + "qreg q[2];\ncreg c[2];\nh q[0];\ncx q[0], q[1];\nmeasure r[0] -> c[0];\nmeasure q[1] -> c[1];\n", {},
       {"", {}, "r is declared nowhere, and declaring it would make the program measure r[0], a qubit no gate acts on: "
                "which register the program means is a choice; declare it, or name the register its gates act on"}},
      {"a register declared nowhere, measured whole", v3 + "qubit[2] q;\nbit[8] c;\nh q;\nx r[1];\nc = measure r;\n",
       sized,
       {"", {}, "r is declared nowhere, and declaring it would make the program measure r, a qubit no gate acts on: "
                "which register the program means is a choice; declare it, or name the register its gates act on"}},
      {"a register declared nowhere whose measured qubits gates act on",
       v3 + "qubit[1] q;\nbit[2] c;\nh r[1];\nreset r[0];\nx r[0];\nc[0] = measure r[0];\nc[1] = measure r[1];\n", {},
       {v3 + "qubit[1] q;\nbit[2] c;\nqubit[2] r;\nh r[1];\nreset r[0];\nx r[0];\nc[0] = measure r[0];\nc[1] = measure r[1];\n",
        {5}, "the fewest its indexed uses need"}},
      {"a measurement without a target", v3 + "qubit[2] q;\nbit[2] c;\nmeasure q[1];\n", {},
       {v3 + "qubit[2] q;\nbit[2] c;\nc[1] = measure q[1];\n", {5},
        "writes the one bit register of its size, c"}},
      {"a whole register measured into a smaller one", v3 + "qubit[2] q;\nbit[3] c;\nmeasure q;\n", {},
       {"", {}, "the measured qubits and c (3 bits) do not match one for one: which bits it writes is a choice"}},
      {"two bit registers", v3 + "qubit[2] q;\nbit[2] c;\nbit[2] d;\nmeasure q[1];\n", {},
       {"", {}, "2 bit registers are declared: which one the measurement writes is a choice; write `c = measure q;`"}},
      {"an unbounded while", v3 + "qubit[1] q;\nbit[1] c;\n  while (c[0] == 0) { c[0] = measure q[0]; }\n", bounded,
       {v3 + "qubit[1] q;\nbit[1] c;\n  @kiv.max_iterations 100\n  while (c[0] == 0) { c[0] = measure q[0]; }\n", {5},
        "the bound the person chose, 100"}},
      {"an unbounded while without a bound", v3 + "qubit[1] q;\nbit[1] c;\nwhile (c[0] == 0) { c[0] = measure q[0]; }\n",
       {},
       {"", {}, "choose a bound: give max_iterations N, and the `while` runs at most N times (the result then carries "
                "Q311, which says so)"}},
  };
  for (const auto& c : cases) expect_ruling(c.name, rule(c.text, refusal_of(c.text), c.choices), c.expected);
}

TEST(RepairRules, AMeasurementInOpenQasm2GetsItsArrow) {
  // The reader of OpenQASM 2 has no measurement without a target, so the
  // diagnostic is made here as the reader of version 3 would place it.
  const std::string text = "OPENQASM 2.0;\nqreg q[2];\ncreg c[2];\nmeasure q[1];\n";
  const qasm::diag::Diagnostic d("`measure` without a target bit while bit registers are declared", "Q320",
                                 qasm::diag::Location{4, 1, 7});
  expect_ruling("version 2", rule(text, d, {}),
                {"OPENQASM 2.0;\nqreg q[2];\ncreg c[2];\nmeasure q[1] -> c[1];\n", {4}, "register of its size, c"});
  // The reader refuses it with that code at that place, so the rule meets it.
  expect_ruling("version 2, as read", rule(text, refusal_of(text), {}),
                {"OPENQASM 2.0;\nqreg q[2];\ncreg c[2];\nmeasure q[1] -> c[1];\n", {4}, "register of its size, c"});
}

TEST(RepairRules, AWhileAfterAnotherStatementIsAPersonsCase) {
  Choices bounded;
  bounded.max_iterations = 3;
  const std::string text = "OPENQASM 3.0;\nqubit[1] q;\nbit[1] c; while (c[0] == 0) { c[0] = measure q[0]; }\n";
  const qasm::diag::Diagnostic d("an unbounded while", "Q310", qasm::diag::Location{3, 11, 5});
  expect_ruling("not first", rule(text, d, bounded),
                {"", {}, "the `while` does not begin its line, so an annotation before it would bind another "
                         "statement: put the `while` on a line of its own"});
}

TEST(RepairRules, EveryOtherCaseGetsTheAdvice) {
  const std::string hinted = "end the statement with `;`; the message says what the reader needs";
  const std::string unhinted =
      "the message says what the reader needs; this code has no mechanical fix, so the change is a person's (or an "
      "agent's proposal, held to the flagged line)";
  EXPECT_EQ(advice("Q004"), hinted);
  EXPECT_EQ(advice("Q999"), unhinted);
  const std::string text = "OPENQASM 3.0;\nqubit q;\nh q\n";
  const struct {
    const char* name;
    qasm::diag::Diagnostic d;
    std::string reason;
  } cases[] = {
      {"another Q004 message", qasm::diag::Diagnostic("expected a name", "Q004", qasm::diag::Location{3, 1, 1}),
       hinted},
      {"no place", qasm::diag::Diagnostic("expected `;`", "Q004"), hinted},
      {"no token at the place", qasm::diag::Diagnostic("expected `;`", "Q004", qasm::diag::Location{9, 9, 1}), hinted},
      {"a code without a rule", qasm::diag::Diagnostic("bad index", "Q107", qasm::diag::Location{3, 1, 1}),
       "index within the register: 0 to its size less one; the message says what the reader needs"},
      {"a code without a hint", qasm::diag::Diagnostic("odd", "Q205", qasm::diag::Location{3, 1, 1}), unhinted},
  };
  for (const auto& c : cases) expect_ruling(c.name, rule(text, c.d, {}), {"", {}, c.reason});
}

}  // namespace
}  // namespace kiv_zuverur::engine::repair
