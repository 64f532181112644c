/*
 * Feeds OpenQASM texts to the reader's entry points and compares what comes back, ops, source
 * lines, measurement pairs, notes or refusal text, with tables of expected results. One group of
 * tests builds a reference reading that lexes, parses and elaborates the whole text in sequence,
 * and requires the statement-by-statement reader to match it on chosen and random programs. Other
 * tests hold a reading to step and work limits, set its stop flag, or feed it text of a million
 * characters. Refusals are mostly compared as whole strings, so a changed message, code or line
 * number shows up here.
 */
#include "qasm/elab/read.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "qasm/elab/elab.hpp"
#include "qasm/read/lex.hpp"
#include "qasm/matrix.hpp"
#include "qasm/read/parser.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::qasm {
namespace {

// Several spellings may share a kind and still differ in parameter count: `U` takes three and `u2`
// two, both as `Kind::U`. The names without a gate pin that the lookup neither folds case nor
// trims, so `H` and `cx ` with its trailing space find nothing.
TEST(Builtin, ExactCaseSensitiveNames) {
  struct Case {
    const char* name;
    std::optional<BuiltinGate> gate;
  };
  const Case cases[] = {
      {"CX", BuiltinGate{Kind::Cx, 0}}, {"cnot", BuiltinGate{Kind::Cx, 0}}, {"U", BuiltinGate{Kind::U, 3}},
      {"u2", BuiltinGate{Kind::U, 2}},  {"u1", BuiltinGate{Kind::P, 1}},    {"cu", BuiltinGate{Kind::Cu, 4}},
      {"cu3", BuiltinGate{Kind::Cu, 3}}, {"fredkin", BuiltinGate{Kind::Cswap, 0}}, {"i", BuiltinGate{Kind::Id, 0}},
      {"Cx", std::nullopt},             {"H", std::nullopt},                {"", std::nullopt},
      {"cx ", std::nullopt},
  };
  // Comparing the optionals directly covers both outcomes: two empty ones are equal, and a found
  // gate must match in kind and in parameter count.
  for (const Case& c : cases) EXPECT_EQ(builtin(c.name), c.gate) << c.name;
}

// Walks the numeric values of the kinds rather than a list of names, so a kind added without a
// spelling, or with a parameter count that disagrees with `kind_param_count`, fails here without
// the test being edited.
TEST(Builtin, EveryKindHasASpellingWithItsOwnParameterCount) {
  // The counter has eight bits, so the loop can end only while `kKindCount` is at most 255.
  for (std::uint8_t v = 0; v < kKindCount; ++v) {
    // The optional is dereferenced unchecked: the loop relies on the values from 0 up to
    // `kKindCount` having no gaps.
    const Kind k = *kind_from_value(v);
    const std::string lower = [&] {
      std::string s(kind_name(k));
      // The cast to `unsigned char` matters because `std::tolower` is undefined for a negative
      // value, which a plain `char` can hold.
      for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return s;
    }();
    const auto gate = builtin(lower == "id" ? "id" : lower);
    ASSERT_TRUE(gate.has_value()) << lower;
    EXPECT_EQ(gate->kind, k);
    EXPECT_EQ(gate->params, kind_param_count(k)) << lower;
  }
}

// The third line lacks its semicolon. `read` returns a structured diagnostic, while `parse_lines`
// and `parse` turn it into an ordinary error, so the test checks that code, line and text survive
// that conversion.
TEST(ReadEntryPoints, RefusalsOfTheLexerAndParserComeBackWhole) {
  const std::string src = "OPENQASM 3.0;\nqubit q;\nh q[0]\n";
  auto r = read(src);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code(), "Q004");
  ASSERT_TRUE(r.error().location().has_value());

  auto lines = parse_lines(src);
  ASSERT_FALSE(lines.ok());
  EXPECT_EQ(lines.error().message, r.error().to_string());
  EXPECT_EQ(lines.error().message.rfind("line 3: ", 0), 0u);
  EXPECT_EQ(lines.error().code(), "Q004");
  auto program = parse(src);
  ASSERT_FALSE(program.ok());
  EXPECT_EQ(program.error().message, lines.error().message);

  // The declaration before the stray character is valid, so the refusal can come only from the
  // lexer. It also takes the whole reading through the same path.
  auto lexical = read_whole("qubit q; .");
  ASSERT_FALSE(lexical.ok());
  EXPECT_EQ(lexical.error().to_string(), "line 1: unexpected character '.' [Q001]");
}

// An empty text and one holding only a comment have no statement to walk, so the refusal comes
// from `elab::finish`, after the loop over statements has run zero times.
TEST(ReadEntryPoints, EveryDoorGivesTheSameRefusalOfAProgramWithoutQubits) {
  auto a = read("");
  auto b = read_with("", {});
  ASSERT_FALSE(a.ok());
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(a.error(), b.error());
  EXPECT_EQ(a.error().code(), "Q100");
  auto p = parse("// nothing\n");
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error().message, a.error().to_string());
}

// The measurement adds no op and no line: it appears only in `pairs`, one for each qubit of the
// register. `lines` runs parallel to `ops`, so its two entries are the source lines of `h` and
// `cx`, 5 and 6, counting from 1.
TEST(ReadEntryPoints, ABellPairReadsIntoTwoOpsWithTheirLinesAndMeasurements) {
  const std::string src =
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";
  auto r = read_with(src, {});
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  ASSERT_EQ(r->program.ops.size(), 2u);
  EXPECT_EQ(r->program.ops[0].kind, Kind::H);
  EXPECT_EQ(r->program.ops[0].qubits, (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(r->program.ops[1].kind, Kind::Cx);
  EXPECT_EQ(r->program.ops[1].qubits, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(r->lines, (std::vector<std::size_t>{5, 6}));
  EXPECT_EQ(r->program.pairs, (std::vector<Pair>{{0, 0}, {1, 1}}));
  EXPECT_EQ(r->program.qubit_count, 2u);
  EXPECT_EQ(r->program.bit_count, 2u);

  // The other doors give the same program.
  auto plain = read(src);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->program.ops, r->program.ops);
  auto lines = parse_lines(src);
  ASSERT_TRUE(lines.ok());
  EXPECT_EQ(lines->second, r->lines);
  auto program = parse(src);
  ASSERT_TRUE(program.ok());
  EXPECT_EQ(program->ops, r->program.ops);
}

// Seventeen controls and one target make 18 qubits. The ordinary reading has to write the gate out
// in standard gates and refuses with Q208, while the whole reading keeps a single op.
TEST(ReadEntryPoints, SeventeenControlsAreReadOnlyWhole) {
  const std::string src = "OPENQASM 3.0;\nqubit[18] q;\nctrl(17) @ x q[0], q[1], q[2], q[3], q[4], q[5], q[6], "
                          "q[7], q[8], q[9], q[10], q[11], q[12], q[13], q[14], q[15], q[16], q[17];\n";
  auto ordinary = read(src);
  ASSERT_FALSE(ordinary.ok());
  EXPECT_EQ(ordinary.error().code(), "Q208");
  auto whole = read_whole(src);
  ASSERT_TRUE(whole.ok()) << whole.error().to_string();
  ASSERT_EQ(whole->program.ops.size(), 1u);
  // The kind stays plain `X`. The controls show only in the longer qubit list, in the order
  // written, with the target last.
  EXPECT_EQ(whole->program.ops[0].kind, Kind::X);
  std::vector<std::uint32_t> qubits(18);
  for (std::uint32_t i = 0; i < 18; ++i) qubits[i] = i;
  EXPECT_EQ(whole->program.ops[0].qubits, qubits);
}

// The ops of a program as text: kind, parameters in their display form, qubits.
std::string ops_text(const Program& p) {
  std::string out;
  // Ops are joined by "; " with none at the end, and qubits by commas after one space, giving text
  // such as `H 0; Cx 0,1`. The expected strings in the tables below depend on this exact form.
  for (const Op& op : p.ops) {
    if (!out.empty()) out += "; ";
    out += gate_text(op.kind, op.params);
    for (std::size_t i = 0; i < op.qubits.size(); ++i) out += (i ? "," : " ") + std::to_string(op.qubits[i]);
  }
  return out;
}

// What `read` makes of a text: its ops, or the refusal with its line.
std::string read_text(const std::string& src) {
  // Success and refusal share one string, so an expected text covers either outcome. A program
  // that reads into no ops gives the empty string, and notes are not shown.
  auto r = read(src);
  if (!r.ok()) return r.error().to_string();
  return ops_text(r->program);
}

// Small real programs in both language versions, each with the op list it
// must read into.
TEST(ReadPrograms, Corpus) {
  // Each row is judged only by its op list. Measurements and source lines don't appear in
  // `ops_text`, so a fault in those would pass unnoticed here.
  struct Case {
    const char* name;
    std::string src;
    std::string ops;
  };
  const std::string v2 = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\n";
  const std::string v3 = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";
  // Some expected lists need working out. Register `b` starts after the two qubits of `a`, so `cx
  // a,b` becomes `Cx 0,2; Cx 1,3`. `u2(0,pi)` gains a first angle of π/2, and `cu3` a fourth
  // parameter of 0. `negctrl @ x` is a `Cx` between two `X` on the control. `pow(0.25) @ x` is a
  // phase of π/4 between two `H`, and `pow(8) @ t` is the identity, so it leaves no op. The range
  // `[0:2]` includes its end and gives three `Cx`.
  const Case cases[] = {
      {"qelib1 u3, cu1, ccx", v2 + "qreg q[3];\ncreg c[3];\nu3(0.1,0.2,0.3) q[0];\ncu1(pi/2) q[0],q[1];\n"
                                   "ccx q[0],q[1],q[2];\nmeasure q -> c;\n",
       "U(0.1, 0.2, 0.3) 0; Cp(1.5707963267948966) 0,1; Ccx 0,1,2"},
      {"qelib1 defined gate and the older spellings",
       v2 + "gate majority a,b,c { cx c,b; cx c,a; ccx a,b,c; }\nqreg q[3];\nmajority q[0],q[1],q[2];\n"
            "u2(0,pi) q[1];\nu1(pi/4) q[2];\ncu3(0.1,0.2,0.3) q[0],q[2];\n",
       "Cx 2,1; Cx 2,0; Ccx 0,1,2; U(1.5707963267948966, 0, 3.141592653589793) 1; P(0.7853981633974483) 2; "
       "Cu(0.1, 0.2, 0.3, 0) 0,2"},
      {"qelib1 register broadcast", v2 + "qreg a[2];\nqreg b[2];\nh a;\ncx a,b;\n", "H 0; H 1; Cx 0,2; Cx 1,3"},
      {"stdgates modifiers",
       v3 + "qubit[3] q;\nctrl @ h q[0], q[1];\nnegctrl @ x q[0], q[1];\ninv @ t q[0];\npow(2) @ s q[1];\n"
            "ctrl(2) @ x q[0], q[1], q[2];\n",
       "Ch 0,1; X 0; Cx 0,1; X 0; Tdg 0; Z 1; Ccx 0,1,2"},
      {"stdgates inverses and powers",
       v3 + "qubit[2] q;\ninv @ s q[0];\npow(2) @ t q[0];\npow(0.5) @ x q[1];\npow(0.25) @ x q[1];\n"
            "pow(-1) @ s q[0];\npow(8) @ t q[0];\ninv @ pow(2) @ s q[1];\n",
       "Sdg 0; S 0; Sx 1; H 1; P(0.7853981633974483) 1; H 1; Sdg 0; Z 1"},
      {"stdgates loop", v3 + "qubit[4] q;\nh q[0];\nfor uint i in [0:2] { cx q[i], q[i+1]; }\nbit[4] c = measure q;\n",
       "H 0; Cx 0,1; Cx 1,2; Cx 2,3"},
      {"recursive subroutine counting down",
       "OPENQASM 3.0;\nqubit q;\ndef f(int n, qubit a) { if (n > 0) { U(0.1, 0, 0) a; f(n - 1, a); } }\nf(3, q);\n",
       "U(0.1, 0, 0) 0; U(0.1, 0, 0) 0; U(0.1, 0, 0) 0"},
      {"a float[32] angle", v3 + "qubit q;\nfloat[32] f = 0.1;\nrx(f) q;\n", "Rx(0.10000000149011612) 0"},
      {"the largest angle a gate is built for", v3 + "qubit q;\nrx(-1048576.0) q;\n", "Rx(-1048576) 0"},
  };
  // Using `EXPECT_EQ` lets the remaining rows run after a mismatch, with the row's name in the
  // output.
  for (const Case& c : cases) EXPECT_EQ(read_text(c.src), c.ops) << c.name;
}

TEST(ReadPrograms, Refusals) {
  struct Case {
    const char* name;
    std::string src;
    std::string refusal;
  };
  const std::string v3 = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";
  // The angle limit applies to the value a gate ends up with. `g(600000.0)` is within it, but the
  // body's `2 * t` gives 1200000. `pow(2147483648) @ x` becomes a phase of π times the power,
  // about 6746518852.26. At 1e17 neighbouring doubles lie 16 apart, more than a full turn, so such
  // an angle no longer says anything about direction.
  const Case cases[] = {
      {"a subroutine calling itself without end", "OPENQASM 3.0;\nqubit q;\ndef f(int n) { f(n + 1); }\nf(0);\n",
       "line 3: subroutine calls nest deeper than 32 [Q209]"},
      {"a subroutine without a value used as one", "OPENQASM 3.0;\nqubit q;\ndef f() -> int { }\nint x = f();\n",
       "line 4: f returns no value [Q110]"},
      {"a declaration out of range", "OPENQASM 3.0;\nint[8] x = 300;\nqubit q;\n",
       "line 2: 300 does not fit in `int[8]`, the type of x [Q112]"},
      {"a qubit declared under a measured condition", v3 + "qubit q;\nbit c = measure q;\nif (c == 1) { qubit r; }\n",
       "line 5: declare `qubit` at the top level, outside `if` blocks, loops and subroutines [Q105]"},
      {"a power past the reproducible angles", v3 + "qubit q;\npow(2147483648) @ x q;\n",
       "line 4: `pow(2147483648)` gives P(6746518852.261009): the angle 6746518852.261009 is beyond the 1048576 "
       "radians a gate's matrix is built for; raise it to a smaller power [Q117]"},
      {"a rotation past the reproducible angles", v3 + "qubit q;\nrx(2000000.0) q;\n",
       "line 4: Rx(2000000): the angle 2000000 is beyond the 1048576 radians a gate's matrix is built for [Q117]"},
      {"an angle with no fraction of a turn left", v3 + "qubit q;\nh q;\nrz(1e17) q;\nh q;\n",
       "line 5: Rz(1e17): the angle 1e17 is beyond the 1048576 radians a gate's matrix is built for [Q117]"},
      {"an OpenQASM 2 phase past them", "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[1];\nu1(-3000000) q[0];\n",
       "line 4: P(-3000000): the angle -3000000 is beyond the 1048576 radians a gate's matrix is built for [Q117]"},
      {"a rotation past them under a modifier", v3 + "qubit[2] q;\nctrl @ inv @ rz(2000000.0) q[0], q[1];\n",
       "line 4: Rz(2000000): the angle 2000000 is beyond the 1048576 radians a gate's matrix is built for [Q117]"},
      {"a controlled global phase past them", v3 + "qubit[2] q;\nctrl @ gphase(2000000.0) q[0];\n",
       "line 4: gphase(2000000): the angle 2000000 is beyond the 1048576 radians a gate's matrix is built for "
       "[Q117]"},
      {"a gate that doubles its parameter past them", v3 + "gate g(t) a { rz(2 * t) a; }\nqubit q;\ng(600000.0) q;\n",
       "line 3: Rz(1200000): the angle 1200000 is beyond the 1048576 radians a gate's matrix is built for [Q117]"},
      {"a fractional power of two gates", v3 + "gate g a { h a; s a; }\nqubit q;\npow(0.5) @ g q;\n",
       "line 5: `pow(0.5)`: it is 2 gates, and the reader takes a fractional power of one standard gate [Q205]"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_text(c.src), c.refusal) << c.name;
}

// The condition depends on a bit that gets its value through a subroutine's return, so the flat op
// list cannot express the program. The measurement and the branch between the two gates show only
// in `steps`.
TEST(ReadPrograms, ASubroutineReturningAMeasuredBitFeedsACondition) {
  const std::string src =
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\n"
      "def m(qubit a) -> bit { h a; return measure a; }\nc[0] = m(q[0]);\nif (c[0]) x q[1];\n";
  auto r = read(src);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_EQ(ops_text(r->program), "H 0; X 1");
  // `steps` is optional and is dereferenced below, so its presence must be asserted first.
  ASSERT_TRUE(r->program.steps.has_value());
  // The gate steps refer to ops by index: `Gate{0}` is the `H` made inside the subroutine and
  // `Gate{1}` the `X` under the condition.
  const std::vector<Instr> expected = {instr::Gate{0}, instr::Measure{0, 0}, instr::Branch{{0}, 1, 1, 4},
                                       instr::Gate{1}};
  EXPECT_TRUE(steps_equal(*r->program.steps, expected));
  EXPECT_EQ(r->program.pairs, (std::vector<Pair>{{0, 0}}));
  EXPECT_EQ(r->lines, (std::vector<std::size_t>{5, 7}));
}

// The reading of the whole text in turn: every token, then every statement,
// then the elaboration of them all. The reader streams the text statement by
// statement and must give exactly this, refusals and their places included.
Result<Reading, diag::Diagnostic> read_in_turn(std::string_view source, bool whole) {
  // `KIV_TRY` leaves at the first failure, and this order is what ranks refusals: a lexical fault
  // anywhere beats a syntax error anywhere, which beats whatever elaboration finds. The streamed
  // reader has to reproduce that ranking without holding the whole text's tokens.
  KIV_TRY(const std::vector<lex::Token> tokens, lex::lex(source));
  KIV_TRY(const parser::Program parsed, parser::parse(source, tokens));
  // The elaboration gets no input values, as `read` and `read_whole` give none, and the same
  // `whole` flag. Different arguments here would compare two different readings.
  KIV_TRY(auto elaborated, elab::elaborate_full(source, tokens, parsed.statements,
                                                static_cast<std::uint8_t>(parsed.version), {}, std::nullopt, whole));
  return std::move(elaborated.first);
}

// The streamed reading of `src` and the reading in turn agree on all of it.
void expect_same_reading(const std::string& src, bool whole, const std::string& name) {
  // The flag picks the entry point here and is passed on to the reference below, so both sides
  // always treat controlled gates the same way.
  const auto streamed = whole ? read_whole(src) : read(src);
  const auto in_turn = read_in_turn(src, whole);
  // A failed `ASSERT` returns from this helper only, so the calling test goes on with its next
  // program. It also guards the code below, which takes both sides to have succeeded or both to
  // have failed.
  ASSERT_EQ(streamed.ok(), in_turn.ok()) << name << (streamed.ok() ? "" : ": " + streamed.error().to_string())
                                          << (in_turn.ok() ? "" : " / " + in_turn.error().to_string());
  if (!streamed.ok()) {
    // Whole diagnostics are compared rather than their text alone, and the texts are printed to
    // show where they part.
    EXPECT_EQ(streamed.error(), in_turn.error()) << name << ": " << streamed.error().to_string() << " / "
                                                 << in_turn.error().to_string();
    return;
  }
  EXPECT_EQ(streamed->program, in_turn->program) << name;
  EXPECT_EQ(streamed->lines, in_turn->lines) << name;
  EXPECT_EQ(streamed->notes, in_turn->notes) << name;
}

// The rows aim at the places where reading in one pass could drift from reading in sequence: gate
// calls run without a syntax tree, names the program redefines, text after `end`, and faults that
// lie beyond the point where the walk stopped.
TEST(ReadStreamed, GivesWhatReadingTheWholeTextInTurnGives) {
  const std::string v2 = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[3];\ncreg c[3];\n";
  const std::string v3 = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\n";
  struct Case {
    const char* name;
    std::string src;
  };
  // Two kinds of row make the reader survey the text first. A `$` does so at once. In `int r = 3;`
  // followed by `bit[2] r;` the name `r` is looked up before its register is known, so the first
  // pass finishes, finds `r` among the global names and starts again. After `end` the statements
  // are still parsed but not elaborated: `x q[9];` there is no refusal, while a missing semicolon
  // there is.
  const Case cases[] = {
      {"written-out gates", v2 + "h q[0];\ncx q[0],q[1];\nrz(pi/4) q[2];\nu3(0.1,0.2,0.3) q[1];\nu2(0,pi) q[0];\n"
                                 "U(1,2,3) q[2];\nccx q[0],q[1],q[2];\nswap q [ 1 ] , q[2] ;\nmeasure q -> c;\n"},
      {"written-out gates, OpenQASM 3", v3 + "h q[0]; cx q[0], q[1]; U(1, 2, 3) q[2]; rz(-pi/2 + 0.1 * 2) q[0];\n"},
      {"comments, a pragma and an annotation", v3 + "pragma go\n@kiv.note kept\nh /* c */ q[0]; // x\nx q[1];\n"},
      {"a program's own gate of a built-in name", v2 + "gate h a { x a; }\nh q[0];\nh q[1];\n"},
      {"a subroutine of a built-in name", v3 + "def h(qubit a) { x a; }\nh q[0];\n"},
      {"a qubit named twice", v2 + "h q[0];\ncx q[1], q[1];\n"},
      {"too few qubits", v2 + "cx q[0];\n"},
      {"too many qubits", v2 + "h q[0], q[1];\n"},
      {"an index past the register", v2 + "h q[7];\n"},
      {"a register not declared", v2 + "h r[0];\n"},
      {"a bit register for qubits", v2 + "h c[0];\n"},
      {"a parameter missing", v2 + "rz q[0];\n"},
      {"a parameter too many", v2 + "rz(1, 2) q[0];\n"},
      {"a parameter that does not read", v2 + "rz(theta) q[0];\n"},
      {"a parameter from a subroutine", v3 + "def f() -> float { return 0.5; }\nrz(f()) q[0];\n"},
      {"an angle past the limit", v2 + "h q[0];\nrz(2000000) q[1];\n"},
      {"a broadcast and a negative index", v2 + "h q;\nx q[-1];\n"},
      {"gates in a loop and a gate body", v3 + "gate g a { h a; x a; }\nfor int i in [0:2] { g q[i]; }\n"},
      {"a condition on measured bits", v2 + "measure q[0] -> c[0];\nif (c == 1) x q[1];\n"},
      {"modifiers", v3 + "ctrl @ x q[0], q[1];\ninv @ s q[2];\n"},
      {"physical qubits", "OPENQASM 3.0;\nh $0;\ncx $0, $3;\n"},
      {"a physical qubit past the limit", "OPENQASM 3.0;\nh $0;\nx $65536;\n"},
      {"no qubits", "OPENQASM 3.0;\nint x = 1;\n"},
      {"an extern", v3 + "extern f(int) -> bit;\nh q[0];\n"},
      {"`end` stops the walk", v2 + "h q[0];\nend;\nx q[9];\n"},
      {"a variable named as a register declared further down", v3 + "int r = 3;\nbit[2] r;\n"},
      {"a loop variable named as a gate defined further down", v3 + "for int g in [0:1] { }\ngate g a { x a; }\n"},
      {"a variable named as a register declared before", v3 + "bit[2] r;\nint r = 3;\n"},
      // A refusal of the walk comes after every refusal of the text.
      {"a syntax error after a refusal of the walk", v2 + "h q[9];\nx q[0]\n"},
      {"a syntax error after `end`", v2 + "end;\nx q[0]\n"},
      {"a lexical fault after a syntax error", v2 + "h q[0]\nx q[0];\n`\n"},
      {"a lexical fault after a refusal of the walk", v2 + "h q[9];\nx q[0];\n`\n"},
      {"a text that is not UTF-8", v2 + "h q[0];\n\xff\n"},
      {"the empty text", ""},
  };
  for (const Case& c : cases) {
    // Both readings are tried on each text because they share the walk but differ in what they
    // make of controlled gates.
    for (const bool whole : {false, true}) expect_same_reading(c.src, whole, c.name);
  }
}

// A reading held to a number of steps and units of work stops at the first
// one past them, however far the text would unroll, on either road through
// the reader; within them it gives what the ordinary reading gives, and a
// fault of the text itself still comes before the limit's refusal.
TEST(ReadLimited, StopsAtTheFirstStepOrUnitOfWorkPastItsLimits) {
  // Rows with a refusal text must hit a limit. Rows with an empty one are compared with the
  // unlimited reading, whether that succeeds or fails.
  const std::string v3 = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\n";
  const std::string steps = "the program takes more than the 100 steps it is held to";
  const std::string work = "reading the program takes more than the 1000 units of work it is held to";
  struct Case {
    const char* name;
    std::string src;
    std::string refusal;  // empty: reads as `read_with` reads it
  };
  // The boundary rows fix how steps are counted: `[0:98]` makes 99 gates, and the measurement
  // brings the total to exactly 100, which still reads, while `[0:99]` comes to 101 and is
  // refused. `x += 1` writes no step, so only the work limit can stop that loop. In the row with a
  // syntax error the loop passes the limit first, yet the missing semicolon is what gets reported,
  // because the rest of the text is still parsed after the walk has been refused.
  const Case cases[] = {
      {"a loop of a million gates", v3 + "for int i in [0:999999] { h q[0]; }\n", steps},
      {"a gate body of a billion gates in all",
       v3 + "gate a r { h r; h r; h r; h r; h r; h r; h r; h r; h r; h r; }\n"
            "gate b r { a r; a r; a r; a r; a r; a r; a r; a r; a r; a r; }\n"
            "gate c r { b r; b r; b r; b r; b r; b r; b r; b r; b r; b r; }\n"
            "for int i in [0:999999] { c q[1]; }\n",
       work},
      {"a broadcast over a large register", "OPENQASM 3.0;\nqubit[60000] r;\nh r;\n", steps},
      {"a million statements without a gate", v3 + "int x = 0;\nfor int i in [0:999999] { x += 1; }\nh q[0];\n",
       work},
      {"physical qubits in a loop", "OPENQASM 3.0;\nfor int i in [0:999999] { h $0; }\n", steps},
      {"a syntax error after the limit", v3 + "for int i in [0:999] { h q[0]; }\nx q[0]\n", ""},
      {"written-out gates, the road the limits close", v3 + "h q[0];\ncx q[0], q[1];\nrz(pi / 4) q[1];\n", ""},
      {"exactly the limit: 99 gates and a measurement",
       v3 + "bit c;\nfor int i in [0:98] { h q[0]; }\nc = measure q[1];\n", ""},
      {"one past it", v3 + "bit c;\nfor int i in [0:99] { h q[0]; }\nc = measure q[1];\n", steps},
  };
  for (const Case& c : cases) {
    // The limits are given by position, steps first and then work, so reordering the fields of
    // `ReadLimits` would silently swap them. `stop` keeps its null default.
    auto limited = read_limited_with(c.src, {}, ReadLimits{100, 1000});
    if (!c.refusal.empty()) {
      ASSERT_FALSE(limited.ok()) << c.name;
      // Both limits share the code Q323, so only the message compared next tells which of them was
      // hit.
      EXPECT_EQ(limited.error().code(), "Q323") << c.name;
      EXPECT_EQ(limited.error().message(), c.refusal) << c.name;
      continue;
    }
    // No limit was expected to bite, so the unlimited reading supplies the expected result,
    // including the refusal when the text itself is at fault.
    auto ordinary = read_with(c.src, {});
    if (!ordinary.ok()) {
      ASSERT_FALSE(limited.ok()) << c.name;
      EXPECT_EQ(limited.error(), ordinary.error()) << c.name;
    } else {
      ASSERT_TRUE(limited.ok()) << c.name << ": " << limited.error().to_string();
      EXPECT_EQ(limited->program.ops, ordinary->program.ops) << c.name;
      EXPECT_EQ(limited->lines, ordinary->lines) << c.name;
    }
  }
}

// A stop flag seen set ends a reading "cancelled", the whole reading and the
// limited one, whether the text is walked as it comes or surveyed first (for
// its physical qubits); a flag left unset changes nothing.
TEST(ReadLimited, AStopFlagSetEndsTheReadingCancelled) {
  const std::string v3 = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";
  // The two texts take different paths: the first is walked directly, while the `$` in the second
  // sends it through the survey, which has its own check of the flag.
  const std::vector<std::pair<const char*, std::string>> texts = {
      {"gate lines", v3 + "qubit[2] q;\nh q[0];\ncx q[0], q[1];\n"},
      {"physical qubits", v3 + "h $0;\ncx $0, $1;\n"},
  };
  for (const auto& [name, text] : texts) {
    // The flag is set before the reading starts, so the result depends on no timing: the check
    // ahead of the first top-level statement already sees it.
    const std::atomic<bool> set{true};
    const auto whole = read_whole_with(text, {}, &set);
    ASSERT_FALSE(whole.ok()) << name;
    EXPECT_EQ(whole.error().message(), "cancelled") << name;
    // Naming only `stop` leaves steps and work at their largest values, so the flag is the one
    // thing that can end this reading.
    const auto limited = read_limited_with(text, {}, ReadLimits{.stop = &set});
    ASSERT_FALSE(limited.ok()) << name;
    EXPECT_EQ(limited.error().message(), "cancelled") << name;

    const std::atomic<bool> unset{false};
    // This local hides the function `read` for the rest of the loop body, so a call to that
    // function cannot be added below it without qualifying the name.
    const auto read = read_whole_with(text, {}, &unset);
    const auto unstoppable = read_whole(text);
    ASSERT_TRUE(read.ok() && unstoppable.ok()) << name;
    EXPECT_EQ(read->program.ops, unstoppable->program.ops) << name;
    EXPECT_EQ(read->lines, unstoppable->lines) << name;
  }
}

// Random programs of statements that take the short road and statements
// that do not, right and wrong, in both versions: the streamed reading still
// gives what reading the whole text in turn gives.
TEST(ReadStreamed, RandomProgramsGiveWhatReadingInTurnGives) {
  // The empty head leaves the version unstated and `q` undeclared unless a drawn statement happens
  // to declare it, which exercises refusals and the reading of a text without a header.
  const std::vector<std::string> heads = {"OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[3];\ncreg c[3];\n",
                                          "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nbit[3] c;\n", ""};
  // Many entries matter only in combination. `int n = 2;` and `bit[2] n;` clash, and their order
  // decides whether the register comes as a surprise. `gate h a` changes what a later `h` means,
  // and `x q[0]` without its semicolon runs into the next line. A single `y $0;` moves the whole
  // program to the surveyed path.
  const std::vector<std::string> statements = {
      "h q[0];", "cx q[0], q[1];", "cx q[1],q[1];", "ccx q[0],q[1],q[2];", "rz(pi/4) q[2];", "rz(0.5, 1) q[0];",
      "u3(0.1, 0.2, 0.3) q[1];", "U(1, 2, 3) q[0];", "u2(0, pi) q[2];", "x q[3];", "x r[0];", "h c[0];", "h q;",
      "swap q[0], q[2];", "rx(theta) q[0];", "gate h a { x a; }", "gate g a { h a; }", "g q[1];", "measure q -> c;",
      "c[0] = measure q[0];", "if (c == 1) x q[0];", "int n = 2;", "bit[2] n;", "float theta = 0.3;",
      "for int i in [0:1] { h q[i]; }", "end;", "qubit[2] r;", "qreg r[2];", "x q[0]", "h q[0];;", "`", "cz q[0] q[1];",
      "cp(pi) q[0], q[1];", "// note\n", "/* c */", "pragma p", "@kiv.x y\nh q[1];", "y $0;",
  };
  // The fixed seed makes every run produce the same 1500 programs. Adding a statement, or changing
  // the order of the draws, changes all the programs that follow.
  splitmix::SplitMix64 rng(3);
  for (int round = 0; round < 1500; ++round) {
    std::string src = heads[rng.next() % heads.size()];
    const std::size_t n = rng.next() % 8;
    for (std::size_t i = 0; i < n; ++i) src += statements[rng.next() % statements.size()] + "\n";
    // The program text doubles as the case name, so a failure prints everything needed to repeat
    // it. Zero statements is a valid draw, which together with the empty head gives the empty
    // text.
    expect_same_reading(src, rng.next() % 2 == 0, src);
  }
}

TEST(ReadQuotes, HugeOutsideTextIsQuotedAsABoundedExcerpt) {
  // What the program wrote stays in its place; the message quotes the first
  // 80 characters with an ellipsis and the length, whatever the size.
  const std::string million(1000000, '7');
  const std::string name(1000000, 'g');
  const std::string head = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\n";
  // The ellipsis is written as its three UTF-8 bytes, so the comparison does not depend on the
  // encoding of the source. The number row builds its own ending, since 40 more digits make its
  // length 1000040.
  const std::string cut = "\xE2\x80\xA6 (1000000 characters)";
  struct Case {
    std::string src;
    std::string shown;  // the whole of the refusal or of the last note; empty: not compared
    std::uint32_t line, column;
  };
  const std::vector<Case> cases = {
      {head + "rz(" + million + "0000000000000000000000000000000000000000) q;",
       "line 4: a number that does not read: " + std::string(80, '7') + "\xE2\x80\xA6 (1000040 characters) [Q002]",
       4, 4},
      {head + "include \"" + name + "\";", "line 4: `" + std::string(80, 'g') + cut +
                                                "` is not one of the standard libraries; its definitions are not read "
                                                "[Q011]",
       4, 1},
      {head + name + " q;", "", 4, 1},
  };
  for (const Case& c : cases) {
    auto r = read(c.src);
    // Long text may end in a refusal or in a note on a program that still reads, and either is
    // accepted here. The line below takes whichever was given.
    ASSERT_TRUE(!r.ok() || !r->notes.empty()) << c.src.substr(0, 100);
    const diag::Diagnostic d = r.ok() ? r->notes.back() : r.error();
    const std::string shown = d.to_string();
    // `size()` counts bytes, and 400 leaves room for the 80 quoted characters and the sentence
    // around them. The failure output is cut as well, or a broken excerpt would print a million
    // characters.
    EXPECT_LT(shown.size(), 400u) << shown.substr(0, 400);
    if (!c.shown.empty()) {
      EXPECT_EQ(shown, c.shown);
    }
    // The first three bytes of `cut` are the ellipsis alone, so this matches an excerpt of any
    // length. It is the main check for the row whose full message is not compared.
    EXPECT_NE(shown.find(cut.substr(0, 3) + " ("), std::string::npos) << shown.substr(0, 400);
    ASSERT_TRUE(d.location().has_value()) << shown.substr(0, 400);
    EXPECT_EQ(d.location()->line, c.line);
    EXPECT_EQ(d.location()->column, c.column);
  }
}

// A number compared with a register wider than a condition reads is refused
// for the register's width, on either side and however large the number; a
// number too large to hold is refused as such wherever no narrower limit
// applies first.
TEST(ReadPrograms, AConditionOnARegisterTooWideNamesThatLimit) {
  const std::string nines(91, '9');
  const std::string v3 = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\nbit[301] c;\nbit[8] d;\n"
                         "c[0] = measure q[0];\nd[0] = measure q[0];\n";
  const std::string v2 = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[1];\ncreg c[301];\ncreg d[8];\n"
                         "measure q[0] -> c[0];\nmeasure q[0] -> d[0];\n";
  const std::string wide = "line 8: a condition reads at most 64 bits [Q307]";
  // The 91 digits exceed the 80 that a message quotes, so the expected text holds 80 nines, the
  // ellipsis and the full length.
  const std::string unread = "line 8: a number that does not read: " + std::string(80, '9') +
                             "\xE2\x80\xA6 (91 characters) [Q002]";
  const struct {
    std::string src;
    std::string refusal;
  } cases[] = {
      {v3 + "if (c == " + nines + ") x q[0];\n", wide},
      {v3 + "if (" + nines + " < c) x q[0];\n", wide},
      {v3 + "if (c == 340282366920938463463374607431768211455) x q[0];\n", wide},
      {v3 + "if (c != 1) x q[0];\n", wide},
      {v2 + "if (c == " + nines + ") x q[0];\n", wide},
      {v3 + "if (d == " + nines + ") x q[0];\n", unread},
      {v3 + "int x = " + nines + ";\n", unread},
      {v2 + "u1(" + nines + ") q[0];\n", unread},
  };
  // Register `c` has 301 bits, so even `c != 1` is refused for its width. With `d`, of 8 bits, the
  // width is no obstacle and the same 91 digits are refused as a number.
  for (const auto& c : cases) EXPECT_EQ(read_text(c.src), c.refusal) << c.src;
}

// Constructs the language does not allow, each refused with its code at its
// place (an empty refusal: the text reads).
TEST(ReadPrograms, InvalidConstructsAreRefusedWithACodeAndAPlace) {
  const std::string v3 = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";
  const std::string q = v3 + "qubit[2] q;\nbit[2] c;\n";
  const std::string top = " at the top level, outside `if` blocks, loops and subroutines [Q105]";
  const std::string body =
      "a gate's body holds gate calls, `gphase`, `barrier`, loops and conditions known on reading [Q212]";
  // The rows marked as never called show that bodies of subroutines and gates are checked where
  // they are defined. Without that, a misplaced declaration or measurement would go unreported
  // until some program called it.
  const struct {
    const char* name;
    std::string src;
    std::string refusal;
  } cases[] = {
      {"the version after a statement", "qubit q;\nOPENQASM 3.0;\n",
       "line 2: `OPENQASM` comes first in a program, before every other statement [Q005]"},
      {"the version twice", "OPENQASM 3.0;\nOPENQASM 3.0;\nqubit q;\n",
       "line 2: `OPENQASM` comes first in a program, before every other statement [Q005]"},
      {"the version after a gate call", v3 + "qubit q;\nh q;\nOPENQASM 3.0;\n",
       "line 5: `OPENQASM` comes first in a program, before every other statement [Q005]"},
      {"the version after a pragma", "pragma kept\nOPENQASM 3.0;\nqubit q;\n", ""},
      {"a subroutine named as a register", q + "def c(qubit a) { h a; }\n",
       "line 5: `c` is also a register; give the subroutine another name [Q101]"},
      {"a subroutine named as a variable", q + "int n = 2;\ndef n() { }\n",
       "line 6: `n` is also a variable; give the subroutine another name [Q101]"},
      {"a gate named as a register", q + "gate c a { h a; }\n",
       "line 5: `c` is also a register; give the gate another name [Q101]"},
      {"a register named as a subroutine", v3 + "def c(qubit a) { h a; }\nqubit[1] q;\nbit[1] c;\n",
       "line 5: `c` is also a subroutine; give the register another name [Q101]"},
      {"a variable named as a subroutine", q + "def f() { }\nif (true) { int f = 1; }\n",
       "line 6: `f` is also a subroutine; give the integer another name [Q101]"},
      {"two underscores in a number", q + "rx(1__0) q[0];\n", "line 5: a number that does not read: 1__0 [Q002]"},
      {"an underscore after a base", q + "int x = 0x_FF;\n", "line 5: a number that does not read: 0x_FF [Q002]"},
      {"an include in a block", q + "if (true) { include \"stdgates.inc\"; }\n",
       "line 5: write `include`" + top},
      {"an output in a block", q + "if (true) { output int n; }\n", "line 5: declare `output`" + top},
      {"an array in a block", q + "if (true) { array[int[8], 2] a = {1, 2}; }\n", "line 5: declare `array`" + top},
      {"a gate in a subroutine never called", q + "def f() { gate g a { h a; } }\n", "line 5: declare `gate`" + top},
      {"a qubit in a subroutine never called", q + "def f() { qubit r; }\n", "line 5: declare `qubit`" + top},
      {"an include in a subroutine never called", q + "def f() { if (true) { include \"x.inc\"; } }\n",
       "line 5: write `include`" + top},
      {"a value returned by a subroutine without a result", q + "def f() { return 1; }\n",
       "line 5: a subroutine that declares no result returns no value: write its type after its arguments, as "
       "`-> bit` [Q110]"},
      {"a measurement in a gate never called", q + "gate g a { measure a; }\n", "line 5: " + body},
      {"a reset in a gate never called", q + "gate g a { reset a; }\n", "line 5: " + body},
      {"a subroutine called in a gate", q + "def f(qubit b) { h b; }\ngate g a { f(a); }\n", "line 6: " + body},
      {"a gate's qubit indexed", q + "gate g a { U(0, 0, 0) a[0]; }\n",
       "line 5: `a` is one qubit of gate g: a gate's qubits are not indexed [Q110]"},
      {"a gate's parameter twice", q + "gate g(t, t) r { rx(t) r; }\n", "line 5: t is declared twice [Q101]"},
      {"a gate's qubit twice", q + "gate g r, r { h r; }\n", "line 5: r is declared twice [Q101]"},
      {"a parameter named as a qubit", q + "gate g(a) a { h a; }\n", "line 5: a is declared twice [Q101]"},
      {"a subroutine's argument twice", q + "def f(qubit a, qubit a) { h a; }\n",
       "line 5: a is declared twice [Q101]"},
      {"a register of no qubits", v3 + "qubit[0] r;\nqubit q;\n",
       "line 3: a register of no qubits; a register holds at least one [Q110]"},
      {"a register of no bits", v3 + "qubit q;\ncreg b[0];\n",
       "line 4: a register of no bits; a register holds at least one [Q110]"},
      {"a switch without a case", q + "int x = 1;\nswitch (x) { }\n",
       "line 6: a `switch` holds at least one `case` [Q005]"},
      {"a case after the default", q + "int x = 1;\nswitch (x) { default { } case 1 { } }\n",
       "line 6: a `case` after the `default`: the `default` comes last [Q005]"},
  };
  for (const auto& c : cases) {
    auto r = read(c.src);
    // A successful reading is mapped to the empty string, so a row with an empty refusal asserts
    // only that the text reads, not what it reads into.
    EXPECT_EQ(r.ok() ? "" : r.error().to_string(), c.refusal) << c.name;
  }
}

}  // namespace
}  // namespace kiv_zuverur::qasm
