// Programs the language refuses, each refused with its code at the fault,
// whether the faulty code runs or not: every fault of the table is tried in
// a subroutine that is never called, in a branch known false, in a loop
// that runs no pass, in a `case` not taken, behind a `while (false)` and in
// the `else` of a branch known true; the faults a gate's body can hold are
// tried in a gate that is never called too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qasm/elab/read.hpp"

namespace kiv_zuverur::qasm {
namespace {

// One fault: a statement (or a few) that needs a qubit `a` and a plain
// integer `n` in scope, the code it is refused with, and where: the `nth`
// occurrence of `at` in the statement, moved on by `offset` characters.
struct Fault {
  // Used in the failure messages alone, together with the context's own `what`, so that a failed
  // row of the table can be found without a debugger.
  std::string what;
  // Pasted as it stands between a context's `before` and `after`. The text around it has to be
  // valid, since the one error the reader hands back must come from here.
  std::string body;
  std::string code;
  // Looked for in `body` alone, not in the whole program, so names in the context cannot match it.
  // It often carries the characters that follow, to pick the right occurrence: in `cx a, a;` the
  // text `a;` skips the first operand, which a comma follows, and lands on column 7.
  std::string at;
  // Counted from 1. Above 1 where the fault is the repetition: in `int k1; int k1;` the second
  // `k1;` is at column 13, and that is where the refusal is expected, not at the first
  // declaration.
  int nth = 1;
  // Zero in each row of the table, which makes the expected place the first character of `at`.
  std::size_t offset = 0;
  // The rows that set it are gate applications and make no use of `n`, because the gate's body has
  // no such name: a row with `n` would be tried there against a different set of names than it was
  // written for.
  bool in_gate = false;  // a gate's body (qubit `a`, parameter `t`) holds it too
};

// To add a row, keep to the names `a` and `n` and let the body hold one fault. Whatever else it
// declares must not be wrong in any of the contexts, because each row is tried in all of them and
// has to give the same code and the same place within the body.
const std::vector<Fault>& faults() {
  // Built on the first call and kept, so both tests that walk the table share one list and the
  // returned reference stays valid.
  static const std::vector<Fault> list = {
      {"an operand that names nothing", "h nope;", "Q102", "nope", 1, 0, false},
      {"a gate that nothing defines", "nogate a;", "Q103", "nogate", 1, 0, true},
      {"a parameter that names nothing", "rx(undefined_angle) a;", "Q102", "undefined_angle", 1, 0, true},
      {"too few qubits", "cx a;", "Q104", "cx a;", 1, 0, true},
      {"too few parameters", "rx a;", "Q104", "rx a;", 1, 0, true},
      {"too many qubits", "h a, a;", "Q104", "h a, a;", 1, 0, true},
      {"too many parameters", "h(1) a;", "Q104", "h(1) a;", 1, 0, true},
      {"qubits as a parameter", "rx(a) a;", "Q110", "a) a;", 1, 0, true},
      {"a value as an operand", "x n;", "Q110", "n;", 1, 0, false},
      {"a declaration's value that names nothing", "int k = nope2;", "Q102", "nope2", 1, 0, false},
      {"a constant made of a variable", "const int k = n;", "Q110", "n;", 1, 0, false},
      {"a constant made of a variable through a function", "const float k = sin(n);", "Q110", "n)", 1, 0, false},
      {"an assigned value that names nothing", "n = undefined_val;", "Q102", "undefined_val", 1, 0, false},
      {"an assignment to nothing", "undefined_var = 1;", "Q102", "undefined_var", 1, 0, false},
      {"an assignment to a constant", "const int c1 = 1; c1 = 2;", "Q127", "c1 = 2", 1, 0, false},
      {"an assignment to a loop's variable", "for int j in [0:1] { j = 2; }", "Q127", "j = 2", 1, 0, false},
      {"a name declared twice in one block", "int k1; int k1;", "Q101", "k1;", 2, 0, false},
      {"a qubit register below the top level", "qubit r;", "Q105", "qubit r;", 1, 0, false},
      {"a gate below the top level", "gate g2 b { h b; }", "Q105", "gate g2", 1, 0, false},
      {"a subroutine below the top level", "def g3() { }", "Q105", "def g3", 1, 0, false},
      {"a measurement into nothing", "measure a -> nobits;", "Q102", "nobits", 1, 0, false},
      {"a measurement of nothing", "bit b1 = measure nope3;", "Q102", "nope3", 1, 0, false},
      {"a reset of nothing", "reset nope4;", "Q102", "nope4", 1, 0, false},
      {"a barrier on nothing", "barrier nope5;", "Q102", "nope5", 1, 0, false},
      {"a delay on nothing", "delay[10ns] nope6;", "Q102", "nope6", 1, 0, false},
      {"a delay that names nothing", "delay[nope7] a;", "Q102", "nope7", 1, 0, false},
      {"a box holding a fault", "box { h nope8; }", "Q102", "nope8", 1, 0, false},
      {"a condition that names nothing", "if (nope9) { }", "Q102", "nope9", 1, 0, false},
      {"a loop condition that names nothing", "while (nope10) { }", "Q102", "nope10", 1, 0, false},
      {"a loop range that names nothing", "for int j in [0:nope11] { }", "Q102", "nope11", 1, 0, false},
      {"a control without its qubit", "ctrl @ x a;", "Q104", "ctrl @ x a;", 1, 0, true},
      {"a control count of 0", "ctrl(0) @ x a;", "Q207", "ctrl(0)", 1, 0, true},
      {"a power that names nothing", "pow(nope12) @ x a;", "Q102", "nope12", 1, 0, true},
      {"a width that names nothing", "int[nope13] k2;", "Q102", "nope13", 1, 0, false},
      {"a width that is not a constant", "int[n] k3;", "Q110", "n]", 1, 0, false},
      {"a float width that is not a constant", "float[n] k9;", "Q110", "n]", 1, 0, false},
      {"qubits as a value", "float k4 = a;", "Q110", "a;", 1, 0, false},
      {"an alias of nothing", "let al = nope14;", "Q102", "nope14", 1, 0, false},
      {"an alias of a value", "let al2 = n;", "Q110", "n;", 1, 0, false},
      {"a function that nothing defines", "int k5 = nofn(1);", "Q102", "nofn", 1, 0, false},
      {"a function given too many arguments", "float k6 = sin(1, 2);", "Q104", "sin(1, 2)", 1, 0, false},
      {"a gate called as a function", "int k7 = h(1);", "Q110", "h(1)", 1, 0, false},
      {"one qubit indexed", "h a[0][0];", "Q110", "a[0][0]", 1, 0, false},
      {"an index past the register", "h a[5];", "Q107", "5]", 1, 0, false},
      {"a case written twice", "switch (n) { case 1 { } case 1 { } }", "Q101", "1 {", 2, 0, false},
      {"a case that names nothing", "switch (n) { case m1 { } }", "Q102", "m1", 1, 0, false},
      {"a case that is not a constant", "switch (n) { case n { } }", "Q110", "n {", 1, 0, false},
      {"a gate's name assigned", "x = 1;", "Q102", "x = 1", 1, 0, false},
      {"one bit indexed", "bit[2] bb; bb[0][0] = measure a;", "Q110", "bb[0][0]", 1, 0, false},
      {"a measurement as a value", "int k8 = measure a;", "Q128", "measure a;", 1, 0, false},
      {"a global phase of two parameters", "gphase(1, 2);", "Q104", "gphase(1, 2);", 1, 0, true},
      {"U of two parameters", "U(1, 2) a;", "Q104", "U(1, 2) a;", 1, 0, true},
      {"cu of three parameters", "cu(1, 2, 3) a, a;", "Q104", "cu(1, 2, 3)", 1, 0, true},
      {"a register's name called as a gate", "bit bq; bq a;", "Q103", "bq a;", 1, 0, false},
      {"a value's name called as a gate", "n a;", "Q103", "n a;", 1, 0, false},
      {"an operand that names nothing beside a qubit", "cx a, nope15;", "Q102", "nope15", 1, 0, false},
      {"a bit's value that names nothing", "bit b2 = nope16;", "Q102", "nope16", 1, 0, false},
      {"a cast to a width that is not a constant", "int k10 = int[n](1);", "Q110", "n](1)", 1, 0, false},
      {"an array below the top level", "array[int, 2] ar;", "Q105", "array[int, 2] ar;", 1, 0, false},
      {"an input below the top level", "input int in1;", "Q105", "input int in1;", 1, 0, false},
      {"an output below the top level", "output int out1;", "Q105", "output int out1;", 1, 0, false},
      {"a name of the language declared", "int pi;", "Q106", "pi;", 1, 0, false},
      {"a measurement into a value", "n = measure a;", "Q128", "measure a;", 1, 0, false},
      {"a qubit assigned", "a = 1;", "Q110", "a = 1", 1, 0, false},
      {"a condition on qubits", "if (a) { }", "Q110", "a) {", 1, 0, false},
      {"a gate call whose duration names nothing", "x[nope17] a;", "Q102", "nope17", 1, 0, false},
      {"one qubit twice in one gate", "cx a, a;", "Q109", "a;", 1, 0, true},
      {"one indexed qubit twice in one gate", "cx a[0], a[0];", "Q109", "a[0];", 1, 0, false},
  };
  return list;
}

// The places a fault is tried in; `{}` stands for the fault.
struct Context {
  std::string what;
  // Its length is taken as the offset at which the fault starts. It leaves a block open and ends
  // with a newline, so the fault begins at column 1 of a line of its own.
  std::string before;  // the program up to the fault
  // Closes what `before` opened, then adds one valid gate call at the top level. The context with
  // the `switch` has two braces to close, the case's and the switch's.
  std::string after;
};

// Each context has to bring `a` and `n` into scope: the subroutine does it with its parameters,
// the others with a qubit and an `int` at the top level. A new context must do the same, or rows
// would be refused for an undefined name instead of their own fault. The range `[0:-1]` is empty
// because it counts up from 0 and its end already lies below that.
const std::vector<Context>& contexts() {
  static const std::vector<Context> list = {
      {"a subroutine never called", "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\ndef f(qubit a, int n) {\n",
       "\n}\nh q;\n"},
      {"a branch known false",
       "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit a;\nint n = 1;\nif (false) {\n", "\n}\nh a;\n"},
      {"a loop of no pass",
       "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit a;\nint n = 1;\nfor int i in [0:-1] {\n", "\n}\nh a;\n"},
      {"a case not taken",
       "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit a;\nint n = 1;\nswitch (1) { case 1 { } case 2 {\n",
       "\n} }\nh a;\n"},
      {"a while never entered",
       "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit a;\nint n = 1;\nwhile (false) {\n", "\n}\nh a;\n"},
      {"the else of a branch known true",
       "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit a;\nint n = 1;\nif (true) { h a; } else {\n",
       "\n}\nh a;\n"},
  };
  return list;
}

// Kept apart from the list of contexts because it offers `a` and `t` but no `n`, so just the rows
// marked `in_gate` fit into it.
const Context kGate{"a gate never called", "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\ngate g(t) a {\n",
                    "\n}\nh q;\n"};

// Line and column (from 1) of the nth occurrence of `at` in `text`.
std::pair<std::uint32_t, std::uint32_t> place_of(const std::string& text, const std::string& at, int nth,
                                                 std::size_t offset) {
  // `nth` has to be at least 1: with 0 the search below would not run and `p` would hold no
  // position. `p` plus `offset` is also expected to stay within the text.
  std::size_t p = std::string::npos;
  std::size_t from = 0;
  for (int i = 0; i < nth; ++i) {
    p = text.find(at, from);
    // Lines and columns count from 1, so {0, 0} cannot be mistaken for a found place. For a fault
    // whose `at` does not occur in its body, the caller then expects column 0, and a mistyped row
    // shows up as a failed comparison.
    if (p == std::string::npos) return {0, 0};
    // The search resumes one character after the start of the match, not after its end, so
    // overlapping occurrences are counted too.
    from = p + 1;
  }
  p += offset;
  std::uint32_t line = 1;
  std::size_t line_start = 0;
  // Stops before `p`, so a newline standing at `p` itself still belongs to the line it ends.
  for (std::size_t i = 0; i < p; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return {line, static_cast<std::uint32_t>(p - line_start + 1)};
}

// The expected place is put together from two: where the fault's text starts in the program, and
// where `at` stands inside that text. As a void function it can use ASSERT, which leaves this one
// call and lets the loops of the tests go on with the next program.
void expect_refused_at(const std::string& src, std::size_t fault_start, const Fault& f, const std::string& where) {
  // The occurrence is counted within the fault's own text, which starts a line.
  const auto in_body = place_of(f.body, f.at, f.nth, f.offset);
  const auto head = place_of(src.substr(0, fault_start) + "\x01", "\x01", 1, 0);
  // Both places count from 1, hence the minus 1 when they are added. With the head at {5, 1} and
  // the second `k1;` at {1, 13} the sum is {5, 13}. The head's column matters only to the body's
  // first line; on a later line the column is already counted from that line's start.
  const std::pair<std::uint32_t, std::uint32_t> want{head.first + in_body.first - 1,
                                                      in_body.first == 1 ? head.second + in_body.second - 1
                                                                         : in_body.second};
  auto r = read(src);
  // Has to stop here rather than go on, as the lines below take the error out of the result. The
  // program is printed because it exists nowhere as a whole in the tables.
  ASSERT_FALSE(r.ok()) << f.what << " in " << where << " was read:\n" << src;
  const diag::Diagnostic& d = r.error();
  EXPECT_EQ(d.code(), f.code) << f.what << " in " << where << ": " << d.to_string() << "\n" << src;
  // Checked before the location is dereferenced in the two comparisons that follow.
  ASSERT_TRUE(d.location().has_value()) << f.what << " in " << where << ": " << d.to_string();
  EXPECT_EQ(d.location()->line, want.first) << f.what << " in " << where << ": " << d.to_string() << "\n" << src;
  EXPECT_EQ(d.location()->column, want.second) << f.what << " in " << where << ": " << d.to_string() << "\n" << src;
}

// Tries the full product of rows and contexts, one program per pair, so a fault that is found only
// when its code runs fails here in the contexts that skip it.
TEST(ElabCheck, EveryFaultIsRefusedAtTheFaultWhereverItStands) {
  for (const Fault& f : faults()) {
    for (const Context& c : contexts()) {
      const std::string src = c.before + f.body + c.after;
      expect_refused_at(src, c.before.size(), f, c.what);
    }
  }
}

TEST(ElabCheck, GateBodyFaultsAreRefusedInAGateNeverCalled) {
  for (const Fault& f : faults()) {
    if (!f.in_gate) continue;
    const std::string src = kGate.before + f.body + kGate.after;
    expect_refused_at(src, kGate.before.size(), f, kGate.what);
  }
}

// Faults that belong to one kind of place: what a gate's body does not
// hold, `return` and `break` where no subroutine or loop is, and the faults
// of code that runs.
TEST(ElabCheck, FaultsOfOnePlace) {
  // Unlike a `Fault`, a row here is a whole program, and its place is written out as an absolute
  // line and column instead of being searched for. Changing a row's text means counting them
  // again.
  struct Case {
    std::string what;
    std::string src;
    std::string code;
    std::uint32_t line;
    std::uint32_t column;
  };
  const std::string v3 = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";
  // Some rows are told apart by their codes. In a subroutine a global qubit is not found at all
  // (Q102), while a global variable is known but may not be changed (Q127); reading it is among
  // the valid programs below. Case values are compared by value, not by spelling: `1 + 1` and `2`
  // clash, and the refusal points at the later one, column 34.
  const Case cases[] = {
      {"a parameter as a qubit", v3 + "gate g(t) a { h t; }\n", "Q102", 3, 17},
      {"a measurement in a gate", v3 + "gate g a { measure a; }\n", "Q212", 3, 12},
      {"a reset in a gate", v3 + "gate g a { reset a; }\n", "Q212", 3, 12},
      {"a return in a gate", v3 + "gate g a { return; }\n", "Q212", 3, 12},
      {"a declaration in a gate", v3 + "gate g a { int k; }\n", "Q212", 3, 12},
      {"an indexed gate qubit", v3 + "gate g a { h a[0]; }\n", "Q110", 3, 14},
      {"a value returned without a result", v3 + "qubit q;\ndef f() { return 1; }\n", "Q110", 4, 18},
      {"no value returned from a result", v3 + "qubit q;\ndef f() -> int { return; }\n", "Q110", 4, 18},
      {"a global qubit in a subroutine", v3 + "qubit q;\ndef f() { h q; }\n", "Q102", 4, 13},
      {"a global variable changed in a subroutine", v3 + "qubit q;\nint k = 2;\ndef f() { k = 3; }\n", "Q127", 5,
       11},
      {"a global register measured into in a subroutine",
       v3 + "qubit q;\nbit[2] c;\ndef f(qubit a) { c[0] = measure a; }\n", "Q127", 5, 18},
      {"a global qubit measured in a subroutine", v3 + "qubit q;\ndef f() -> bit { return measure q; }\n", "Q102",
       4, 33},
      {"a subroutine that calls nothing", v3 + "qubit q;\ndef f() { g(); }\n", "Q102", 4, 11},
      {"a subroutine called with too many arguments", v3 + "qubit q;\ndef g(int x) { }\ndef f() { g(1, 2); }\n",
       "Q104", 5, 11},
      {"a subroutine called later defined", v3 + "qubit q;\ndef f() { g(); }\ndef g() { }\n", "Q102", 4, 11},
      {"a break in a subroutine outside a loop", v3 + "qubit q;\ndef f() { break; }\n", "Q314", 4, 11},
      {"a continue in a branch known false", v3 + "qubit q;\nif (false) { continue; }\n", "Q314", 4, 14},
      {"a return in a branch known false", v3 + "qubit q;\nif (false) { return; }\n", "Q314", 4, 14},
      {"a constant made of a plain integer", v3 + "qubit q;\nint[8] k = 3;\nconst int n = k;\n", "Q110", 5, 15},
      {"a constant made of a loop's variable", v3 + "qubit q;\nfor int i in [0:1] { const int n = i; }\n", "Q110", 4,
       36},
      {"a register size that is not a constant", v3 + "int k = 2;\nqubit[k] q;\n", "Q110", 4, 7},
      {"a register named like a gate, called", v3 + "qubit[2] q;\nqubit ccx;\nccx q[0], q[1], ccx;\n", "Q103", 5,
       1},
      {"a case written twice that runs", v3 + "qubit q;\nint k = 0;\nswitch (k) { case 0 { } case 0 { x q; } }\n",
       "Q101", 5, 30},
      {"equal case values written apart", v3 + "qubit q;\nint k = 0;\nswitch (k) { case 1 + 1 { } case 2 { } }\n",
       "Q101", 5, 34},
      {"a bit indexed twice", v3 + "qubit q;\nbit[2] c;\nc[0][0] = measure q;\n", "Q110", 5, 1},
      {"a branch skipped on every pass", v3 + "qubit q;\nfor int i in [0:3] { if (i < 0) { h nope; } }\n", "Q102", 4,
       37},
      {"a qubit indexed twice", v3 + "qubit[2] q;\nh q[0][0];\n", "Q110", 4, 3},
      {"an extern of a width the reader does not take", v3 + "qubit q;\nextern e(float[128]) -> bit;\n", "Q122", 4,
       16},
      {"an extern of a width that is not a constant", v3 + "qubit q;\nint k = 8;\nextern e(int[k]) -> bit;\n", "Q110",
       5, 14},
  };
  for (const Case& c : cases) {
    auto r = read(c.src);
    // Stands in the test's own body, so a row that is read without an error, or one whose error
    // has no location, ends the test and the rows after it are not tried.
    ASSERT_FALSE(r.ok()) << c.what << " was read:\n" << c.src;
    const diag::Diagnostic& d = r.error();
    EXPECT_EQ(d.code(), c.code) << c.what << ": " << d.to_string();
    ASSERT_TRUE(d.location().has_value()) << c.what << ": " << d.to_string();
    EXPECT_EQ(d.location()->line, c.line) << c.what << ": " << d.to_string();
    EXPECT_EQ(d.location()->column, c.column) << c.what << ": " << d.to_string();
  }
}

// What the language takes stays read: the same places with valid code.
TEST(ElabCheck, ValidCodeInThesePlacesStillReads) {
  const std::string v3 = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";
  // Several of these are close neighbours of refused programs: a `break` in a loop of no pass, a
  // constant used as a register's size, a branch known false that declares and uses its own
  // variable. The recursive ones end by their own condition: `f(q, 2)` goes down to n = 0, and
  // `g(0.5)` calls itself once, with -0.5, where `t > 0` no longer holds.
  const std::string programs[] = {
      v3 + "qubit q;\ndef f(qubit a, int n) -> int { if (n > 0) { h a; return f(a, n - 1); } return 0; }\n"
           "int r = f(q, 2);\n",
      v3 + "const int n = 2;\nconst float half = n / 4.0;\nqubit[n] q;\nrx(half) q[n - 1];\n",
      v3 + "qubit q;\nint n = 1;\nif (false) { int k = n + 1; rx(k) q; } else { h q; }\n",
      v3 + "qubit q;\nfor int i in [0:-1] { rx(i) q; break; }\n",
      v3 + "qubit q;\nswitch (2) { case 1 { x q; } case 2, 3 { h q; } default { y q; } }\n",
      v3 + "gate g(t) a { rx(t) a; if (t > 0) { g(t - 1) a; } }\nqubit q;\ng(0.5) q;\n",
      v3 + "bit[2] s;\nqubit[2] q;\nh q;\ns = measure q;\n",
      "OPENQASM 2.0;\ninclude \"qelib1.inc\";\ngate swap a, b { cx a, b; cx b, a; cx a, b; }\nqreg q[2];\nswap q[0], q[1];\n",
      "OPENQASM 2.0;\ngate h a { u2(0, pi) a; }\nqreg q[1];\nh q[0];\n",
      // A program's own gate of a standard name, whatever it includes: its
      // calls are compared with the standard gate.
      v3 + "gate h a { x a; }\nqubit q;\nh q;\n",

      v3 + "qubit q;\nconst int k = 3;\ndef f() -> int { return k; }\nint r = f();\n",
      // The program's variables are read in a subroutine, as they stand at the call.
      v3 + "qubit q;\nint k = 3;\ndef f() -> int { return k + 1; }\nint r = f();\n",
      v3 + "qubit[2] q;\nbit[2] c;\nc = measure q;\nif (c[0]) { x q[1]; }\n",
      v3 + "qubit q;\narray[int, 3] ar = {1, 2, 3};\nconst int n = sizeof(ar);\nrx(n) q;\n",
  };
  for (const std::string& src : programs) {
    auto r = read(src);
    // An EXPECT, so one program that is refused does not keep the others from being tried.
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().to_string()) << "\n" << src;
  }
  // Inputs are given before the program is read: they size what it declares.
  auto sized = read_with("OPENQASM 3.0;\ninput int n;\nqubit[n] q;\nconst int m = n + 1;\nbit[m] c;\n", {{"n", 2}});
  // With n = 2 the program declares two qubits and, through m = 3, three bits. It also shows that
  // an input given a value may stand in a constant's value and in a register's size, where a plain
  // `int` variable is refused with Q110.
  EXPECT_TRUE(sized.ok()) << (sized.ok() ? "" : sized.error().to_string());
}

}  // namespace
}  // namespace kiv_zuverur::qasm
