/*
 * Exercises leaf statements by reading short programs and comparing the resulting state or the
 * exact text of the refusal. Whole programs go through read_with, while Session exposes the
 * elaborator, so a test can plant bindings, frames, scopes or limits before running. Where several
 * statements of one source are expected to fail, they are executed one at a time, since a full run
 * ends at its first error. The expected strings include line number and code, so rewording a
 * message or reordering checks in the elaborator shows up here.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "qasm/elab/elab.test.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using testing::failure;
using testing::Session;
namespace v = value::v;

// A program that is read gives "(read)", so a missing refusal shows up as a plain mismatch in the
// comparison and not as access to an absent error.
std::string leaf_refusal(std::string src, const Inputs& given = {}) {
  auto r = read_with(src, given);
  return r.ok() ? "(read)" : r.error().to_string();
}

std::vector<std::string> note_texts(const std::vector<Diagnostic>& notes) {
  std::vector<std::string> out;
  for (const Diagnostic& d : notes) out.push_back(d.to_string());
  return out;
}

// ---- Registers.

TEST(ElabLeaf, QubitRegistersTakeTheNextNumbers) {
  // Numbering runs on across the three forms of declaration: q takes 0 and 1, r takes 2, and old
  // takes 3 to 5, which makes 6 in all.
  Session s("qubit[2] q; qubit r; qreg old[3];");
  ASSERT_EQ(s.run(), "");
  EXPECT_EQ(s.qubits("q"), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(s.qubits("r"), (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(s.qubits("old"), (std::vector<std::uint32_t>{3, 4, 5}));
  EXPECT_EQ(s.el.n_qubits, 6u);
  EXPECT_EQ(s.el.measured.size(), 6u);
}

TEST(ElabLeaf, RefusedDeclarations) {
  struct Case {
    std::string src;
    std::string expected;
  };
  // Several rows fix the order of checks as well as the text. `input bit b` is refused for its
  // type before a value is looked for, and `input int[8] n = 3` is refused for its initial value
  // although no input was given either.
  const Case cases[] = {
      {"{ qubit q; }", "line 1: declare `qubit` at the top level, outside `if` blocks, loops and subroutines [Q105]"},
      {"qubit a;\nlet b = $3;", "line 1: a program that names physical qubits (`$0`) declares none of its own [Q124]"},
      {"qubit $0;", "line 1: a program that names physical qubits (`$0`) declares none of its own [Q124]"},
      {"qubit q;\nqubit q;", "line 2: q is declared twice [Q101]"},
      {"qubit[2] q;\nbit q;", "line 2: q is declared twice [Q101]"},
      {"qubit[2.5] q;", "line 1: 2.5 is not a register size or index [Q110]"},
      {"qubit[-1] q;", "line 1: -1 is not a register size or index [Q110]"},
      {"qubit[65536] q;\nqubit r;", "line 2: 65537 qubits; this service reads programs of at most 65536 [Q111]"},
      {"qubit q;\ninput bit b;", "line 2: only `int` and `uint` are read here, not `bit` [Q115]"},
      {"qubit q;\nconst int k;", "line 2: the constant k needs a value [Q004]"},
      {"qubit q;\ninput int n;", "line 2: the program takes `input int n`; give n a value [Q114]"},
      {"qubit q;\ninput int[8] n;", "line 2: the program takes `input int n`; give n a value [Q114]"},
      {"qubit q;\ninput float t;", "line 2: only `int` and `uint` are read here, not `float` [Q115]"},
      {"qubit q;\nint x = q;", "line 2: `q` is qubits, not a value [Q110]"},
      {"qubit q;\nint sizeof;", "line 2: `sizeof` is a word of the language; give the integer another name [Q106]"},
      {"qubit q;\nfloat q;", "line 2: `q` is also a register; give the variable another name [Q101]"},
      {"qubit q;\nint x;\n{ int y; int y; }", "line 3: y is declared twice [Q101]"},
      {"qubit q;\n{ bit[2] c; bit c; }", "line 2: c is declared twice [Q101]"},
      {"qubit q;\nbit c = e;", "line 2: unknown name e [Q102]"},
      {"qubit q;\ninput int[8] n = 3;",
       "line 2: `n` is an `input`: its value is given when the program is run, so its declaration ends after its "
       "name [Q004]"},
      {"extern e(bit);\nqubit[2] e;", "line 2: `e` is also an `extern`; give the register another name [Q101]"},
      {"qubit q;\nopaque o a;\nint o;", "line 3: `o` is also an `opaque` gate; give the integer another name [Q101]"},
  };
  for (const Case& c : cases) EXPECT_EQ(leaf_refusal(c.src), c.expected) << c.src;
}

TEST(ElabLeaf, SixtyFiveThousandFiveHundredThirtySixQubitsAreRead) {
  // The other side of the limit from the refusal at 65537: 65535 + 1 is exactly 65536 and has to
  // be accepted.
  auto r = read_with("qubit[65535] q;\nqubit r;", {});
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_EQ(r->program.qubit_count, 65536u);
}

TEST(ElabLeaf, QubitDeclarationInsideAnyScopeOrBodyIsRefused) {
  Session s("qubit q;");
  // Only a frame is added and the scopes stay as they were, so this fails if the top-level test
  // looks at scopes alone.
  s.el.frames.push_back(Frame{});
  EXPECT_EQ(failure(s.el.exec(s.text.stmt(0))),
            "line 1: declare `qubit` at the top level, outside `if` blocks, loops and subroutines [Q105]");
  // The refusal has to come before any qubits are allocated.
  EXPECT_EQ(s.el.n_qubits, 0u);
}

TEST(ElabLeaf, BitRegistersAtTheTopAndInsideBlocks) {
  Session s("bit[2] c; creg d[3]; bit e;");
  ASSERT_EQ(s.run(), "");
  EXPECT_EQ(s.bits("c"), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(s.bits("d"), (std::vector<std::uint32_t>{2, 3, 4}));
  EXPECT_EQ(s.bits("e"), (std::vector<std::uint32_t>{5}));
  EXPECT_EQ(s.el.n_bits, 6u);
  EXPECT_TRUE(s.el.top_bits);

  // Inside a block: hidden bits, and the top-level count is left alone.
  Session inner("bit[2] c;");
  // One more open scope is enough to stand for a block, so the same source now takes the hidden
  // path.
  inner.el.scopes.emplace_back();
  ASSERT_EQ(inner.run(), "");
  EXPECT_EQ(inner.bits("c"), (std::vector<std::uint32_t>{kHiddenBase, kHiddenBase + 1}));
  EXPECT_EQ(inner.el.n_bits, 0u);
  EXPECT_FALSE(inner.el.top_bits);
  EXPECT_EQ(inner.el.hidden_bits, 2u);
}

TEST(ElabLeaf, BitCountsPastTheBoundAreRefused) {
  Session s("bit[3] c;");
  s.el.bit_limit = 10;
  // Starts as if 8 bits were already declared, so 3 more make 11 against a limit of 10. The
  // message gives the total and not the size of the new register.
  s.el.n_bits = 8;
  EXPECT_EQ(s.run(), "line 1: 11 bits; the program is held to 10 [Q323]");

  // At 4 bytes a bit this comes to about 80 million bytes, over 64 MiB. The refusal comes from the
  // size of the value, not from a limit on the number of bits.
  Session big("bit[20000000] c;");
  EXPECT_EQ(big.run(),
            "line 1: this value would take more than 64 MiB (each element counted at its width); the reader holds no "
            "classical value larger [Q130]");
}

TEST(ElabLeaf, BitInitialValues) {
  Session s("qubit[2] q; bit[2] a = q; bit[2] b = ex(1); bit[2] d = u; bit e = m;");
  s.el.extern_names.insert("ex");
  // A variable without a value stands for something not known on reading. As a bit's initial value
  // it gets the same refusal as qubits or measured bits.
  s.el.bind("u", Binding{Binding::Variable{std::nullopt, Ty{Ty::Int{}}, "why", 0}});
  // Bits another register's measurement wrote are no initial value either.
  s.el.bind("m", Binding{Binding::Bits{numbers({7}), 0}});
  s.el.written.insert(7);
  // The first statement declares q, which the second refers to. Each of the others is run on its
  // own because all four are refused.
  ASSERT_TRUE(s.el.exec(s.text.stmt(0)).ok());
  const std::string neither = "line 1: a bit's initial value is a measurement or a value known on reading [Q319]";
  EXPECT_EQ(failure(s.el.exec(s.text.stmt(1))), neither);
  // The name is in extern_names while externs are off, so the call is recognised as an extern but
  // cannot be run.
  EXPECT_EQ(failure(s.el.exec(s.text.stmt(2))),
            "line 1: ex is an `extern`: its body is outside the program, so the reader cannot run it [Q125]");
  EXPECT_EQ(failure(s.el.exec(s.text.stmt(3))), neither);
  EXPECT_EQ(failure(s.el.exec(s.text.stmt(4))), neither);
}

// ---- Classical variables.

TEST(ElabLeaf, VariablesWithoutAValueHoldZero) {
  Session s("int x; uint[8] y; float f; bool b; angle[4] a; stretch s; array[int[8], 2] arr; output int o;");
  ASSERT_EQ(s.run(), "");
  EXPECT_EQ(s.variable("x").value, value::int_val(0));
  EXPECT_EQ(s.variable("x").kind, 0);
  EXPECT_EQ(s.variable("y").ty, (Ty{Ty::Uint{8}}));
  EXPECT_EQ(s.variable("f").value, value::float_val(0.0));
  EXPECT_EQ(s.variable("b").value, value::bool_val(false));
  EXPECT_EQ(s.variable("a").value, (Val{v::Angle{4, 0, 0.0}}));
  // A stretch has no zero: left unset, it holds a duration that carries its own name.
  EXPECT_EQ(s.variable("s").value, (Val{v::Duration{Duration{Duration::Unit::Text, 0.0, "s"}}}));
  EXPECT_EQ(s.variable("arr").value, (Val{v::Array{{value::int_val(0), value::int_val(0)}}}));
  EXPECT_EQ(s.variable("o").kind, 4);
  ASSERT_EQ(s.el.outputs.size(), 1u);
  EXPECT_EQ(s.el.outputs[0].text, "o");
}

TEST(ElabLeaf, InitialValuesNotKnownOnReadingOrMeasured) {
  Session s("int x = u; int y = c; int z = c[0];");
  s.el.bind("u", Binding{Binding::Variable{std::nullopt, Ty{Ty::Int{}}, "`u` waits for a run", 0}});
  s.el.bind("c", Binding{Binding::Bits{numbers({0, 1}), 0}});
  // Only bit 0 is marked as measured, yet `int y = c` is refused for the whole register, so one
  // measured bit is enough.
  s.el.written.insert(0);
  ASSERT_TRUE(s.el.exec(s.text.stmt(0)).ok());
  // The declaration succeeds with an empty value, and the reason is carried over unchanged from u
  // to x.
  EXPECT_FALSE(s.variable("x").value);
  EXPECT_EQ(s.variable("x").reason, "`u` waits for a run");
  const std::string measured =
      "`c` holds measured bits, known only at run time; conditions read bits directly (`if (c == 3)`), and no other "
      "run-time value is held [Q306]";
  EXPECT_EQ(failure(s.el.exec(s.text.stmt(1))), "line 1: " + measured);
  // Reading the single bit c[0] gives the same message as reading all of c, naming the register
  // and not the indexed bit.
  EXPECT_EQ(failure(s.el.exec(s.text.stmt(2))), "line 1: " + measured);
}

TEST(ElabLeaf, AnInputTakesTheCallersValue) {
  // Given a value or not, an input's declaration holds none of its own.
  EXPECT_EQ(leaf_refusal("qubit q;\ninput int n = 3;", Inputs{{"n", 5}}),
            "line 2: `n` is an `input`: its value is given when the program is run, so its declaration ends after its "
            "name [Q004]");
  Session s("input int n; input uint m;", Inputs{{"n", 5}, {"m", 7}});
  const std::string r = s.run();
  EXPECT_TRUE(s.el.declared_inputs.contains("n"));
  ASSERT_EQ(r, "");
  EXPECT_EQ(s.variable("n").value, value::int_val(5));
  // The kind byte 2 marks an input; the value 5 comes from the map passed to the session.
  EXPECT_EQ(s.variable("n").kind, 2);
  EXPECT_EQ(s.variable("m").value, value::int_val(7));
}

// ---- `let`.

TEST(ElabLeaf, LetNamesQubitsOrBitsWithoutMakingAny) {
  Session s("qubit[3] q; bit[2] c; let a = q[1:2]; let b = c; let both = q[0] ++ q[2];");
  ASSERT_EQ(s.run(), "");
  EXPECT_EQ(s.qubits("a"), (std::vector<std::uint32_t>{1, 2}));
  // Joining q[0] and q[2] shows that an alias holds a list of numbers and need not cover a
  // contiguous range.
  EXPECT_EQ(s.qubits("both"), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(std::get<Binding::Bits>(s.binding("b").v).list, std::get<Binding::Bits>(s.binding("c").v).list);
  // The counts are those of the two registers alone: 3 qubits and 2 bits, with three aliases
  // adding none.
  EXPECT_EQ(s.el.n_qubits, 3u);
  EXPECT_EQ(s.el.n_bits, 2u);
}

TEST(ElabLeaf, LetRefusals) {
  struct Case {
    std::string src;
    std::string expected;
  };
  // The row with `{ let q = q; }` is refused for its name although the right side could be
  // resolved, while `let a = r` reaches the right side and fails there.
  const Case cases[] = {
      {"qubit q;\nlet a = 1;", "line 2: `let` names qubits or bits [Q110]"},
      {"qubit q;\nlet a = q;\nlet a = q;", "line 3: a is declared twice [Q101]"},
      {"qubit q;\nlet sizeof = q;", "line 2: sizeof is declared twice [Q101]"},
      {"qubit q;\n{ let q = q; }",
       "line 2: `q` already names qubits or bits outside this block: a `let` here makes a new name for this block "
       "alone, so give it another [Q101]"},
      {"qubit q;\nlet a = r;", "line 2: unknown name r [Q102]"},
  };
  for (const Case& c : cases) EXPECT_EQ(leaf_refusal(c.src), c.expected) << c.src;
}

// ---- Version, includes, pragmas and calibrations.

TEST(ElabLeaf, VersionIncludeAndPragmaNotes) {
  // A file with the included name lies in the working directory; it is never read.
  const std::filesystem::path file = "mygates.inc";
  // A file of this name that was there before the test is neither overwritten nor removed.
  const bool existed = std::filesystem::exists(file);
  // The content would betray a read: 70000 qubits are over the limit of 65536, so opening the file
  // would turn the successful read below into a refusal.
  if (!existed) std::ofstream(file) << "gate foo q { x q; }\nqubit[70000] extra;\n";
  auto r = read_with(
      "OPENQASM 4.0;\ninclude \"stdgates.inc\";\ninclude \"mygates.inc\";\ninclude \"qelib1.inc\";\n"
      "pragma keep this\nqubit q;",
      {});
  // Removed before the first assertion, since a failing ASSERT_TRUE returns from the test at once
  // and would leave the file behind.
  if (!existed) std::filesystem::remove(file);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_EQ(note_texts(r->notes), (std::vector<std::string>{
                                      "line 1: `OPENQASM 4.0`: read as OpenQASM 3 [Q010]",
                                      "line 3: `mygates.inc` is not one of the standard libraries; its definitions "
                                      "are not read [Q011]",
                                      "line 5: `pragma keep this` is kept, not applied [Q013]",
                                  }));
  EXPECT_EQ(r->program.qubit_count, 1u);

  // Versions 2 and 3, with or without a minor number, leave the notes empty.
  for (const char* version : {"OPENQASM 3.0;\nqubit q;", "OPENQASM 2.0;\nqreg q[1];", "OPENQASM 3;\nqubit q;"}) {
    auto quiet = read_with(version, {});
    ASSERT_TRUE(quiet.ok()) << version;
    EXPECT_TRUE(quiet->notes.empty()) << version;
  }
}

TEST(ElabLeaf, CalibrationsAreKeptAndNoted) {
  const std::string defcal_x = "defcal x $0 { play(d0, gaussian(1.0, 2.0)); }";
  // Several spaces after the keyword and an underscore and digit in the name test where the name
  // starts and where it ends.
  const std::string defcal_rz = "defcal   rz_2(angle[20] t) $1 { }";
  Session s("defcalgrammar \"openpulse\";\n" + defcal_x + "\n" + defcal_rz + "\ncal { port d0; }\ndefcal δ1 $0 { }");
  ASSERT_EQ(s.run(), "");
  // Only the three `defcal` statements give a name; the grammar line and the `cal` block add
  // nothing to the set.
  EXPECT_EQ(s.el.calibrated_names, (std::set<std::string, std::less<>>{"x", "rz_2", "δ1"}));
  ASSERT_EQ(s.el.extra.kept_texts.size(), 5u);
  // The texts are kept in source order with the grammar line at index 0, and each is compared
  // whole, inner spacing included.
  EXPECT_EQ(s.el.extra.kept_texts[1], defcal_x);
  EXPECT_EQ(s.el.extra.kept_texts[2], defcal_rz);
  EXPECT_EQ(note_texts(s.el.notes), (std::vector<std::string>{
                                        "line 1: the `defcalgrammar` is kept for export, not executed [Q452]",
                                        "line 2: a `defcal` is kept for export, not executed [Q450]",
                                        "line 3: a `defcal` is kept for export, not executed [Q450]",
                                        "line 4: a `cal` block is kept for export, not executed [Q451]",
                                        "line 5: a `defcal` is kept for export, not executed [Q450]",
                                    }));
}

// ---- Definitions.

TEST(ElabLeaf, DefinitionsFillTheTables) {
  // `gate h` is accepted although h is a standard gate, whereas `def h` is refused in the next
  // test.
  Session s("gate g(a) p, r { }\ngate h q { }\nopaque o q;\ndef f(int x, qubit t) -> int { return x; }\nextern e(int[8]);");
  ASSERT_EQ(s.run(), "");
  ASSERT_TRUE(s.el.gates.contains("g"));
  const GateDef& g = *s.el.gates.at("g");
  ASSERT_EQ(g.params.size(), 1u);
  EXPECT_EQ(g.params[0].text, "a");
  ASSERT_EQ(g.qubits.size(), 2u);
  EXPECT_EQ(g.qubits[1].text, "r");
  EXPECT_TRUE(s.el.gates.contains("h"));
  EXPECT_TRUE(s.el.opaque_names.contains("o"));
  ASSERT_TRUE(s.el.defs.contains("f"));
  const DefFn& f = *s.el.defs.at("f");
  EXPECT_EQ(f.args.size(), 2u);
  EXPECT_TRUE(f.returns.has_value());
  EXPECT_EQ(f.body.size(), 1u);
  EXPECT_TRUE(s.el.extern_names.contains("e"));
  // With externs off, the name is recorded but no callout is declared, so the table of externs
  // stays empty.
  EXPECT_TRUE(s.el.externs.empty());
}

TEST(ElabLeaf, DefinitionRefusals) {
  struct Case {
    std::string src;
    std::string expected;
  };
  // Clashes are tried in both orders, as in `def f` then `gate f` and the reverse, because each
  // kind of definition makes its own check. The rows for h, cu1 and cx cover names that are built
  // in and were not declared by the program.
  const Case cases[] = {
      {"{ gate g q { } }",
       "line 1: declare `gate` at the top level, outside `if` blocks, loops and subroutines [Q105]"},
      {"{ def f() { } }", "line 1: declare `def` at the top level, outside `if` blocks, loops and subroutines [Q105]"},
      {"gate U(a, b, c) q { }", "line 1: `U` is a gate the language builds in, not one a program defines [Q106]"},
      {"gate gphase q { }", "line 1: `gphase` is a gate the language builds in, not one a program defines [Q106]"},
      {"gate g q { }\ngate g q { }", "line 2: g is declared twice [Q101]"},
      {"def f() { }\ngate f q { }", "line 2: f is declared twice [Q101]"},
      {"gate f q { }\ndef f() { }", "line 2: f is declared twice [Q101]"},
      {"def f() { }\ndef f() { }", "line 2: f is declared twice [Q101]"},
      {"def h() { }", "line 1: h is declared twice [Q101]"},
      {"def cu1() { }", "line 1: cu1 is declared twice [Q101]"},
      {"def f() { }\nextern f(bit);", "line 2: f is declared twice [Q101]"},
      {"extern f(bit);\ngate f q { }", "line 2: f is declared twice [Q101]"},
      {"opaque g q;\ndef g() { }", "line 2: g is declared twice [Q101]"},
      {"extern cx(bit);", "line 1: cx is declared twice [Q101]"},
      {"qubit[2] q;\nextern q(bit);", "line 2: `q` is also a register; give the extern another name [Q101]"},
  };
  for (const Case& c : cases) {
    Session s(c.src);
    EXPECT_EQ(s.run(), c.expected) << c.src;
  }
}

TEST(ElabLeaf, OpaqueAndExternAreRecordedAnywhere) {
  // Unlike gates and subroutines, both statements are accepted inside a block, and their names
  // outlive it. For the extern this holds only while externs are off.
  Session s("{ opaque o q; extern e(bit); }");
  ASSERT_EQ(s.run(), "");
  EXPECT_TRUE(s.el.opaque_names.contains("o"));
  EXPECT_TRUE(s.el.extern_names.contains("e"));
}

TEST(ElabLeaf, ExternsInForceReadTheirSignature) {
  Session s("extern g(bit) -> bit[2];\nextern f(float[64]) -> bit;\n{ extern k(bit); }");
  // Switched on before the first statement runs, so the signatures are turned into callouts and
  // not merely checked.
  s.el.externs_on = true;
  ASSERT_TRUE(s.el.exec(s.text.stmt(0)).ok());
  ASSERT_EQ(s.el.externs.size(), 1u);
  EXPECT_EQ(s.el.externs[0].name, "g");
  EXPECT_EQ(s.el.externs[0].args, (std::vector<std::pair<std::uint8_t, std::uint32_t>>{{0, 1}}));
  // The 2 is the width of the declared result, bit[2].
  EXPECT_EQ(s.el.externs[0].result, std::optional<std::uint32_t>{2});
  EXPECT_EQ(failure(s.el.exec(s.text.stmt(1))),
            "line 2: f: a callout takes `bit[n]`, `uint[k]`, `int[k]` and `angle[k]`, k from 1 to 64, not float[64] "
            "[Q125]");
  // The signature of k is one a callout could take, so the block around it is what gets it
  // refused.
  EXPECT_EQ(failure(s.el.exec(s.text.stmt(2))),
            "line 3: declare `extern` at the top level, outside `if` blocks, loops and subroutines [Q105]");
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
