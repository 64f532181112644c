/*
 * Pins down how `if` and `switch` turn into a flat list of steps, how the classical state of
 * several paths is merged, and what whole programs read as. The first tests run statements in a
 * fixture whose scopes are filled by hand; the later ones pass source text through `qasm::read`.
 * Both compare exact text: `b[2]==1>2` tests bit 2 and goes to step 2 when the test fails, `j>4`
 * goes to step 4 in any case, and `m0:0` measures qubit 0 into bit 0. Targets are absolute step
 * indices, so one step more or less shifts the targets after it.
 */
#include <gtest/gtest.h>

#include "qasm/elab/elab_steps.test.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using testing_steps::Steps;
using testing_steps::steps_text;

// Measured registers c (bits 0, 1), d (2) and e (3); f (bits 4, 5) that no
// measurement wrote; qubits q; k an integer known on reading, u one not known.
struct Branches : Steps {
  // The order of the `bits` calls fixes the bit numbers that the expected texts name: `c` takes 0
  // and 1, `d` 2, `e` 3, `f` 4 and 5. A register added before `f` would renumber those after it
  // and change what the loop below marks.
  explicit Branches(std::string src) : Steps(std::move(src)) {
    qubits("q", 1);
    bits("c", 2);
    bits("d", 1);
    bits("e", 1);
    bits("f", 2);
    // Bits marked as written keep their conditions as steps. Bits 4 and 5 stay out, so a condition
    // on `f` is folded to a constant on reading.
    for (std::uint32_t b = 0; b < 4; ++b) el->written.insert(b);
    var("k", value::int_val(2), Ty{Ty::Int{}});
    // The two floats separate the cases of `integer()`: 2.5 is refused as a `switch` subject,
    // while 2.0 counts as the integer 2 and picks `case 1, 2`.
    var("half", value::float_val(2.5), Ty{Ty::Float{}});
    var("two", value::float_val(2.0), Ty{Ty::Float{}});
    // Bound without a value; the reason given here is the very text that the Q116 refusal of
    // `switch (u)` prints.
    el->bind("u", Binding{Binding::Variable{std::nullopt, Ty{Ty::Int{}}, "`u` is not known on reading", 0}});
  }
};

// The steps the text's statements leave, or the refusal.
std::string steps_of(const std::string& src) {
  Branches t(src);
  R<Flow> f = t.run();
  if (!f.ok()) return f.error().to_string();
  // Every path that raises the measured depth must lower it again. A leftover depth would not show
  // in the steps, so it is reported as a text that no row expects.
  if (t.el->cond_depth != 0) return "measured depth left raised";
  return steps_text(t.el->steps);
}

// First row, traced: step 0 tests `d` and goes to 2 when it fails, step 1 leaves the taken branch
// for 4, step 2 tests `e` and goes to 4, step 3 jumps to 4. The `else` body is empty, so 4 is also
// the end.
TEST(ElabBranch, LayoutOfIfAndSwitch) {
  struct Case {
    std::string src;
    std::string steps;
  };
  // A last measured branch without an `else` needs no closing jump, since its end is already the
  // join; a `switch` case gets one even when it is last. For `case 2, 3` the first label is tested
  // inverted: `b[0,1]!=2>4` fails when the bits are 2 and so goes straight to the body at step 4,
  // while other values fall through to the test for 3.
  const Case cases[] = {
      {"if (d) { } else if (e) { } else { }", "b[2]==1>2 j>4 b[3]==1>4 j>4"},
      {"if (d) { } else if (e) { }", "b[2]==1>2 j>3 b[3]==1>3"},
      {"if (d) { } else if (false) { }", "b[2]==1>2 j>2"},
      {"if (d) { } else if (true) { if (e) { } } else { if (d) { } }", "b[2]==1>2 j>3 b[3]==1>3"},
      {"if (false) { if (d) { } } else if (true) { if (e) { } }", "b[3]==1>1"},
      {"if (false) { if (d) { } } else { if (e) { } }", "b[3]==1>1"},
      {"if (d) { if (e) { } } else { if (c == 1) { } }", "b[2]==1>3 b[3]==1>2 j>4 b[0,1]==1>4"},
      // Known subjects choose one case and read no other.
      {"switch (k) { case 1 { if (d) { } } case 2 { if (e) { } } }", "b[3]==1>1"},
      {"switch (two) { case 1, 2 { if (e) { } } default { if (d) { } } }", "b[3]==1>1"},
      {"switch (k) { case 1 { if (d) { } } default { if (e) { } } }", "b[3]==1>1"},
      {"switch (k) { case 3 { if (d) { } } }", ""},
      {"switch (k) { case 1 { } case 2 { } case u { } }",
       "line 1: `u` is not a constant, and a `case` value is made of constants (literals, `const` names, inputs and "
       "built-in functions) [Q110]"},
      // Measured subjects: a test and a body per case, then the default.
      {"switch (c) { case 1 { } case 2, 3 { } default { } }", "b[0,1]==1>2 j>5 b[0,1]!=2>4 b[0,1]==3>5 j>5"},
      {"switch (c) { case 1 { if (d) { } } }", "b[0,1]==1>3 b[2]==1>2 j>3"},
      {"switch (c) { case 1 { } }", "b[0,1]==1>2 j>2"},
      // Bits no measurement wrote are decided case by case.
      {"switch (f) { case 1 { if (d) { } } case 0 { if (e) { } } }", "j>3 b[2]==1>2 j>5 b[3]==1>4 j>5"},
      // Refusals.
      {"switch (half) { case 2 { } }", "line 1: a `switch` reads an integer [Q110]"},
      {"switch (q) { case 2 { } }", "line 1: `q` is qubits; a `switch` reads an integer [Q110]"},
      {"switch (u) { case 2 { } }", "line 1: `u` is not known on reading [Q116]"},
      {"switch (c) { case 1 { } case 4 { } }", "line 1: 4 does not fit in 2 bits [Q304]"},
      {"switch (k) { case 1.5 { } }", "line 1: 1.5 is not an integer [Q110]"},
  };
  for (const Case& c : cases) EXPECT_EQ(steps_of(c.src), c.steps) << c.src;
}

// Two bits hold 0 to 3, so 4 passes the check of the `case` values as a constant integer and is
// refused only when it is compared with the bits. By then the first case has left its steps and
// the depth is raised, which makes this the failing counterpart of the depth check in `steps_of`.
TEST(ElabBranch, RefusalsPointAtTheirPart) {
  Branches t("switch (c) {\n  case 1 { }\n  case 4 { }\n}");
  R<Flow> f = t.run();
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.error().location()->line, 3u);
  EXPECT_EQ(f.error().location()->column, 8u);
  EXPECT_EQ(t.el->cond_depth, 0u);
}

// Builds a single scope level of integer-typed variables; `nullopt` stands for a value not known.
// The reasons are left empty, so a reason found after a merge was written by the merge or set by
// the test itself.
Scopes state(std::vector<std::pair<std::string, std::optional<Val>>> vars) {
  Scopes s(1);
  for (auto& [name, value] : vars) {
    s[0][name] = Binding{Binding::Variable{std::move(value), Ty{Ty::Int{}}, "", 0}};
  }
  return s;
}

// The merge starts from the first state and only takes values away. Names missing from a later
// state are left as they are, and so are bindings that are not variables.
TEST(ElabBranch, MergeKeepsWhatEveryPathAgreesOn) {
  Steps t("");
  Scopes first = state({{"same", value::int_val(1)},
                        {"differs", value::int_val(1)},
                        {"unknown_later", value::int_val(1)},
                        {"already", std::nullopt},
                        {"only_here", value::int_val(7)}});
  // A variable already unknown in the first state keeps its first reason, even though both later
  // states know its value.
  std::get<Binding::Variable>(first[0]["already"].v).reason = "why";
  first[0]["reg"] = Binding{Binding::Bits{numbers({0})}};
  // This second level lies above the single one asked for in the merge, as a scope opened inside a
  // path would, and must be cut off.
  first.emplace_back();
  first[1]["inner"] = Binding{Binding::Variable{value::int_val(3), Ty{Ty::Int{}}, "", 0}};
  Scopes second = state({{"same", value::int_val(1)},
                         {"differs", value::int_val(1)},
                         {"unknown_later", value::int_val(1)},
                         {"already", value::int_val(1)}});
  // The disagreement comes only in the third state, so the merge has to look past the second.
  // Integer 1 and float 1.0 count as different values although they are numerically equal.
  Scopes third = state({{"same", value::int_val(1)},
                        {"differs", value::float_val(1.0)},
                        {"unknown_later", std::nullopt},
                        {"already", value::int_val(1)}});

  R<Scopes> merged = t.el->merge({first, second, third}, 1);
  ASSERT_TRUE(merged.ok());
  ASSERT_EQ(merged->size(), 1u);
  const Scope& s = merged->front();
  // `at` and `std::get` throw when the name is missing or is no variable, so a lost binding fails
  // the test instead of being created empty.
  auto var = [&](const std::string& name) { return std::get<Binding::Variable>(s.at(name).v); };
  EXPECT_EQ(var("same").value, value::int_val(1));
  EXPECT_EQ(var("only_here").value, value::int_val(7));
  EXPECT_FALSE(var("differs").value);
  EXPECT_EQ(var("differs").reason, "`differs` is assigned differently on the paths of a condition on measured bits");
  EXPECT_FALSE(var("unknown_later").value);
  EXPECT_EQ(var("already").reason, "why");
  EXPECT_TRUE(std::holds_alternative<Binding::Bits>(s.at("reg").v));

  // Two paths that agree leave the value known; NaN never equals itself.
  R<Scopes> agreed = t.el->merge({state({{"x", value::int_val(4)}}), state({{"x", value::int_val(4)}})}, 1);
  EXPECT_EQ(std::get<Binding::Variable>(agreed->front().at("x").v).value, value::int_val(4));
  // Both states hold the same NaN, yet the comparison fails and the value is dropped: the merge
  // errs toward not known.
  const Val nan = value::float_val(std::numeric_limits<double>::quiet_NaN());
  R<Scopes> nans = t.el->merge({state({{"x", nan}}), state({{"x", nan}})}, 1);
  EXPECT_FALSE(std::get<Binding::Variable>(nans->front().at("x").v).value);
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab

namespace kiv_zuverur::qasm::elab {
namespace {

// The steps of a whole program read from text, or its refusal.
std::string read_steps(const std::string& src) {
  // A refusal comes back as its message and a program as a text that starts with `pairs`, which
  // lets callers tell the two apart by the prefix.
  auto r = qasm::read(src);
  if (!r.ok()) return r.error().to_string();
  const Program& p = r->program;
  std::string out = "pairs";
  for (const Pair& pair : p.pairs) out += " " + std::to_string(pair.first) + ":" + std::to_string(pair.second);
  out += "; bits " + std::to_string(p.bit_count) + "; ";
  // `steps` is empty for programs that their measured pairs describe in full; only the others
  // print a step list.
  out += p.steps ? steps_text(*p.steps) : "no steps";
  return out;
}

TEST(ElabReadSteps, WholePrograms) {
  struct Case {
    std::string src;
    std::string expected;
  };
  // In the loop row, a `break` under a measured bit cannot stop the unrolling, because the outcome
  // is not known on reading. Each of the four turns leaves a test and a jump to 9, the step after
  // the loop: steps 1 and 2, 3 and 4, 5 and 6, 7 and 8. `end` works alike and jumps over the gate
  // at step 3.
  const Case cases[] = {
      {"qubit[3] q; measure q;", "pairs 0:0 1:1 2:2; bits 3; no steps"},
      {"qubit[3] q; bit[2] c; measure q -> c;", "line 1: 3 qubits measured into 2 bits [Q321]"},
      {"qubit[2] q; measure q[1];", "pairs 1:1; bits 2; no steps"},
      {"qubit q; bit c = 1;",
       "line 1: bit 0 of the program holds 1 from a declaration or an assignment and no measurement writes it: the results "
       "carry what measurement writes; measure into it, or give it 0 [Q319]"},
      {"qubit q; bit c = 1; c = 0;", "pairs 0:0; bits 1; no steps"},
      {"qubit q; bit c = 1; c = measure q;", "pairs 0:0; bits 1; no steps"},
      {"qubit q; int[8] k = 100; k += 100;", "(refused)"},
      {"qubit q; const int k = 1; k = 2;", "line 1: `k` is a constant; it cannot be assigned [Q127]"},
      {"qubit[2] q; bit[2] c; c = measure q; if (c == 3) { }", "pairs 0:0 1:1; bits 2; m0:0 m1:1 b[0,1]==3>3"},
      {"qubit[2] q; bit[2] c; c = measure q; if (c == 4) { }", "line 1: 4 does not fit in 2 bits [Q304]"},
      {"qubit[2] q; bit[2] c; c = measure q; if (c) { }",
       "line 1: compare the register `c` with a number, as `c == 3` [Q303]"},
      {"qubit q; bit c; c = measure q; reset q;", "pairs 0:0; bits 1; m0:0 r0"},
      {"qubit q; reset q; bit c; c = measure q;", "pairs 0:0; bits 1; no steps"},
      {"qubit q; bit c; c = measure q; c = 1;",
       "line 1: only measurement results may be assigned to bits that a measurement has written, or under a "
       "condition on measured bits [Q319]"},
      {"qubit q; bit c; c += 1;", "line 1: only measurement results may be assigned to bits [Q319]"},
      {"qubit q; bit[2] c; measure q;", "line 1: `measure` without a target bit while bit registers are declared [Q320]"},
      {"qubit q; bit c; c = measure q; for int i in [0:3] { if (c == 1) { break; } }",
       "pairs 0:0; bits 1; m0:0 b[0]==1>3 j>9 b[0]==1>5 j>9 b[0]==1>7 j>9 b[0]==1>9 j>9"},
      {"qubit q; bit c; c = measure q; if (c == 1) { end; } x q;", "pairs 0:0; bits 1; m0:0 b[0]==1>3 j>4 g0"},
      {"break;", "line 1: `break` outside a loop [Q314]"},
  };
  for (const Case& c : cases) {
    std::string got = read_steps(c.src);
    // Such a row fixes only that the program is refused, not the wording: 100 + 100 is 200, beyond
    // the 127 that `int[8]` holds.
    if (c.expected == "(refused)") {
      EXPECT_NE(got.rfind("pairs", 0), 0u) << c.src << " read as " << got;
    } else {
      EXPECT_EQ(got, c.expected) << c.src;
    }
  }
}

TEST(ElabReadSteps, PathsThatDisagreeLeaveAValueNotKnown) {
  // The measurement must come before the condition; on a bit not yet written the `if` would be
  // decided on reading and no paths would be merged.
  const std::string head = "qubit q; bit c; int x = 0; c = measure q; ";
  const std::string differ = read_steps(head + "if (c == 1) { x = 1; } else { x = 2; } rz(x) q;");
  EXPECT_NE(differ.find("`x` is assigned differently on the paths of a condition on measured bits"), std::string::npos)
      << differ;
  EXPECT_NE(differ.find("[Q116]"), std::string::npos) << differ;
  EXPECT_EQ(read_steps(head + "if (c == 1) { x = 1; } else { x = 1; } rz(x) q;").rfind("pairs", 0), 0u);
  // The path on which the branch does not run counts too. It holds 5 from the assignment before
  // the `if`; without that it would hold 0 and disagree.
  EXPECT_EQ(read_steps(head + "x = 5; if (c == 1) { x = 5; } rz(x) q;").rfind("pairs", 0), 0u);
}

// OpenQASM 2 reads an integer literal as a real number, which holds whole
// numbers exactly only up to 2^53; a condition still compares a 64-bit
// register with the literal as written, for every value it can hold.
TEST(ElabReadSteps, AnOpenQasm2ConditionComparesA64BitRegisterExactly) {
  const std::string head = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[64];\ncreg c[64];\nmeasure q -> c;\n";
  std::string pairs = "pairs", measured, bits;
  for (int i = 0; i < 64; ++i) {
    pairs += " " + std::to_string(i) + ":" + std::to_string(i);
    measured += "m" + std::to_string(i) + ":" + std::to_string(i) + " ";
    bits += (i ? "," : "") + std::to_string(i);
  }
  // The values sit at the edges: 2^63 is one past a signed 64-bit integer, 2^64 − 1 sets all 64
  // bits, and 2^53 + 1 is the first positive whole number a double cannot hold.
  for (const char* value : {"9223372036854775808", "18446744073709551615", "9007199254740993", "5"}) {
    EXPECT_EQ(read_steps(head + "if(c==" + value + ") x q[0];\n"),
              pairs + "; bits 64; " + measured + "b[" + bits + "]==" + value + ">66 g0");
  }
  EXPECT_EQ(read_steps(head + "if(c==18446744073709551616) x q[0];\n"),
            "line 6: 18446744073709551616 does not fit in 64 bits [Q304]");
  // Past 127 bits the literal is still a whole number as written: too wide
  // for the register, or the register too wide for a condition, never "a float".
  const std::string wide = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[65];\ncreg d[65];\nmeasure q -> d;\n";
  // 2^127 is one past the largest signed 128-bit integer and 2^128 − 1 the largest unsigned one.
  // In the last row both register and literal are too wide, and the register's width is the one
  // reported.
  const std::pair<std::string, std::string> cases[] = {
      {head + "if(c==170141183460469231731687303715884105728) x q[0];\n",
       "line 6: 170141183460469231731687303715884105728 does not fit in 64 bits [Q304]"},
      {head + "if(c==340282366920938463463374607431768211455) x q[0];\n",
       "line 6: 340282366920938463463374607431768211455 does not fit in 64 bits [Q304]"},
      {wide + "if(d==340282366920938463463374607431768211455) x q[0];\n",
       "line 6: a condition reads at most 64 bits [Q307]"},
  };
  for (const auto& [program, refusal] : cases) EXPECT_EQ(read_steps(program), refusal);
}

TEST(ElabReadSteps, TeleportationWithFeedForwardInBothVersions) {
  const std::string three =
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nbit c0;\nbit c1;\nbit r;\n"
      "h q[1];\ncx q[1], q[2];\ncx q[0], q[1];\nh q[0];\nc0 = measure q[0];\nc1 = measure q[1];\n"
      "if (c1 == 1) x q[2];\nif (c0 == 1) z q[2];\nr = measure q[2];\n";
  const std::string two =
      "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[3];\ncreg c0[1];\ncreg c1[1];\ncreg r[1];\n"
      "h q[1];\ncx q[1],q[2];\ncx q[0],q[1];\nh q[0];\nmeasure q[0] -> c0[0];\nmeasure q[1] -> c1[0];\n"
      "if (c1 == 1) x q[2];\nif (c0 == 1) z q[2];\nmeasure q[2] -> r[0];\n";
  // One text serves both versions because three single bits and three one-bit registers are
  // numbered alike. The first condition sits at step 6 and its gate at 7, hence the target 8; the
  // second sits at 8 and goes to 10, the last measurement.
  const std::string expected = "pairs 0:0 1:1 2:2; bits 3; g0 g1 g2 g3 m0:0 m1:1 b[1]==1>8 g4 b[0]==1>10 g5 m2:2";
  EXPECT_EQ(read_steps(three), expected);
  EXPECT_EQ(read_steps(two), expected);
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
