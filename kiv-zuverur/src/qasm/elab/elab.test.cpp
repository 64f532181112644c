/*
 * Checks the elaborator by reading small OpenQASM programs and comparing results and refusals word
 * for word. Some tests send a whole program through `elaborate_full` and look at the error string
 * or the finished program. The others build an `Elab` by hand, set its counters, scopes, bindings
 * or sets of known and measured bits, then call one method. Bits in `written` count as measured,
 * while the rest are known on reading and are 1 when listed in `ones`. That state persists between
 * calls on one fixture, so the order of steps within a test matters.
 */
#include "qasm/elab/elab.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "qasm/elab/elab.test.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

namespace v = value::v;
using testing::int_v;
using testing::kNoInputs;

// A program text with its tokens and statements, kept alive for an Elab.
struct Text : testing::Parsed {
  using Parsed::Parsed;
  // Statement `i` must be a declaration: `std::get` throws on another kind of statement.
  const ast::Type& declared(std::size_t i) const { return std::get<ast::S::Declare>(stmt(i).kind).ty; }
};

// The version comes from the parsed program here, while `ProgramFixture` is told its version by
// the caller. The second half of the pair is the tangent table.
R<std::pair<Reading, TangentTable>> read_text(const Text& t, const Inputs& inputs = kNoInputs) {
  return elaborate_full(t.source, t.tokens, t.program.statements, static_cast<std::uint8_t>(t.program.version),
                        inputs, std::nullopt, false);
}

// A program that is accepted gives "(read)", so a table row that should have been refused shows up
// as a plain string mismatch and `error()` is not touched on a good result.
std::string refusal(std::string src, const Inputs& inputs = kNoInputs) {
  Text t(std::move(src));
  auto r = read_text(t, inputs);
  if (r.ok()) return "(read)";
  return r.error().to_string();
}

// `text` must stay declared before `el`: members are built in that order, and the constructor of
// `el` is given the source and tokens held by `text`.
struct ProgramFixture {
  Text text;
  Elab el;
  // `version` reaches only the `Elab`, not the parsing of `src`. With 1, integer literals are read
  // by OpenQASM 2 rules.
  explicit ProgramFixture(std::string src, std::uint8_t version = 2)
      : text(std::move(src)), el(text.source, text.tokens, version, kNoInputs, std::nullopt, false) {}
  // Runs the statements in order and stops at the first refusal or the first flow other than
  // `Normal`. Since it calls `exec` directly, checks on the program as a whole do not apply: a
  // text that declares no qubits runs here but is refused with Q100 by `elaborate_full`.
  R<Flow> run() {
    for (const ast::Stmt& s : text.program.statements) {
      R<Flow> f = el.exec(s);
      if (!f.ok() || *f != Flow::Normal) return f;
    }
    return Flow::Normal;
  }
  // Binds into the innermost scope, so push a scope first to make a local. An empty `value` stands
  // for a variable not known on reading, and `reason` is then the wording that evaluation hands
  // back.
  void var(const std::string& name, std::optional<Val> value, Ty ty, std::string reason = "") {
    el.bind(name, Binding{Binding::Variable{std::move(value), std::move(ty), std::move(reason), 0}});
  }
};


// `scope_base` is the index of the first scope that belongs to the body. Scopes below it are
// hidden from lookup, apart from the global one.
Frame frame_at(std::size_t scope_base, bool keeps_line) {
  Frame frame;
  frame.scope_base = scope_base;
  frame.keeps_line = keeps_line;
  return frame;
}

// ---- Entry and reading limits.

TEST(ElabEntry, RefusalsOfWholePrograms) {
  struct Case {
    std::string src;
    std::string expected;
  };
  // Several rows sit just past a limit. `$65536` would be the 65537th qubit, as names count from
  // 0; `[0:20000000]` includes both ends and so has 20000001 values; 18446744073709551616 is 2^64,
  // one more than 64 bits hold. A body under `while (false)` never runs, yet its names are still
  // checked, which lets a row test a name without running a gate.
  const Case cases[] = {
      {"for i in [0:3] { } while (false) { }", "line 1: the program declares no qubits [Q100]"},
      {"while (false) { x $65536; }", "line 1: $65536: this service reads programs of at most 65536 qubits [Q111]"},
      // Past 32 bits a `$` name is no physical qubit: a name of nothing, which
      // the body is checked for although it never runs.
      {"while (false) { x $4294967296; }",
       "line 1: no qubit register named $4294967296; declare it first, e.g. `qubit[2] $4294967296;` [Q102]"},
      {"for i in [0:0:4] { }", "line 1: a range's step is not 0 [Q313]"},
      {"for i in [0:20000000] { }",
       "line 1: the loop runs 20000001 times, so the program unrolls past 20000000 statements [Q312]"},
      {"for i in [0:1] { } for j in [0:i] { }", "line 1: unknown name i [Q102]"},
      {"for sizeof in [0:1] { }", "line 1: `sizeof` is a word of the language; give the integer another name [Q106]"},
      {"for π in [0:1] { }", "line 1: `π` is a word of the language; give the integer another name [Q106]"},
      {"for q in [0:1] { } qubit q;", "line 1: `q` is also a register; give the integer another name [Q101]"},
      {"for x in 5 { }", "line 1: a loop runs over a range `[a:b]`, a set `{a, b}` or an array [Q313]"},
      {"for x in {1, 2.5} { for y in [0:x] { } }", "line 1: 2.5 is not an integer [Q110]"},
      {"while (true) { }",
       "line 1: this `while` runs 1000000 times on reading and its condition still holds; write it as a `for` over "
       "a range, or give it a condition that ends [Q312]"},
      {"@kiv.max_iterations -1\nwhile (true) { }", "line 1: write `@kiv.max_iterations N`, N a whole number [Q004]"},
      {"@kiv.max_iterations\nwhile (true) { }", "line 1: write `@kiv.max_iterations N`, N a whole number [Q004]"},
      {"@kiv.max_iterations 18446744073709551616\nwhile (true) { }",
       "line 1: write `@kiv.max_iterations N`, N a whole number [Q004]"},
      {"while (1.5im) { }", "line 1: a condition is true or false, not a complex number [Q110]"},
      {"while (nothing) { }", "line 1: `nothing` is not a bit register; a condition reads measured bits [Q302]"},
  };
  // `EXPECT_EQ` lets the remaining rows run after a mismatch, and the streamed source says which
  // row failed.
  for (const Case& c : cases) EXPECT_EQ(refusal(c.src), c.expected) << c.src;
}

TEST(ElabEntry, RefusalsAreLocatedWhereTheyArise) {
  Text t("box {}\nwhile (false) { x $1; }\nfor i in [2:\n0:5] { }");
  auto r = read_text(t);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code(), "Q313");
  ASSERT_TRUE(r.error().location());
  EXPECT_EQ(r.error().location()->line, 3u);
  EXPECT_EQ(r.error().location()->column, 11u);

  Text big("while (false) { x $0; }\nwhile (false) { x $70000; x $70000; }");
  auto r2 = read_text(big);
  ASSERT_FALSE(r2.ok());
  EXPECT_EQ(*r2.error().location(), (diag::Location{2, 19, 6}));
}

TEST(ElabEntry, PhysicalQubitsSetTheCountAndEveryQubitIsMeasured) {
  Text t("while (false) { x $65535; }");
  auto r = read_text(t);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  // The count is the highest physical index plus one, 65535 + 1, even though the loop body never
  // runs. The program measures nothing itself, so qubit i is paired with bit i.
  const Program& p = r->first.program;
  EXPECT_EQ(p.qubit_count, 65536u);
  EXPECT_EQ(p.bit_count, 65536u);
  ASSERT_EQ(p.pairs.size(), 65536u);
  EXPECT_EQ(p.pairs[65535], (Pair{65535, 65535}));
  EXPECT_FALSE(p.steps.has_value());
  EXPECT_TRUE(p.ops.empty());
  EXPECT_TRUE(r->second.empty());
}

TEST(ElabEntry, AnInputTheProgramDoesNotDeclareIsRefused) {
  const Inputs given{{"n", 3}};
  EXPECT_EQ(refusal("while (false) { h $0; }", given), "the program declares no `input n` [Q114]");
}

TEST(ElabLimits, TheTwoMillionthGateIsTheLast) {
  ProgramFixture f("");
  f.el.grow(1);
  // An accepted gate adds an entry to each of these three vectors. Reserving up front spares two
  // million appends the repeated reallocation.
  f.el.ops.reserve(kOpLimit);
  f.el.steps.reserve(kOpLimit);
  f.el.lines.reserve(kOpLimit);
  for (std::size_t i = 0; i < kOpLimit; ++i) {
    auto r = f.el.push(Kind::X, {0}, {}, ast::Loc{});
    ASSERT_TRUE(r.ok()) << i;
  }
  // The limit is inclusive: gate number `kOpLimit` was accepted in the loop, and only the one
  // after it is refused.
  auto r = f.el.push(Kind::X, {0}, {}, ast::Loc{});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "more than 2000000 gates");
  EXPECT_EQ(r.error().code(), "Q210");
}

TEST(ElabLimits, PushChecksItsQubitsAndRecordsTheLine) {
  ProgramFixture f("");
  f.el.grow(3);
  f.el.line = 7;
  // The duplicate is found before anything is recorded, so `ops` stays empty and, as `touched`
  // shows further down, qubit 1 is not marked either.
  auto twice = f.el.push(Kind::Cx, {1, 1}, {}, ast::Loc{});
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.error().message(), "qubit 1 named twice in one gate");
  EXPECT_EQ(twice.error().code(), "Q109");
  EXPECT_TRUE(f.el.ops.empty());

  ASSERT_TRUE(f.el.push(Kind::H, {0}, {}, ast::Loc{}).ok());
  EXPECT_FALSE(f.el.needs_steps);
  // A gate on a qubit that is already measured makes the order of steps matter. The H on qubit 0
  // leaves `needs_steps` false, and the Cx that includes qubit 2 sets it.
  f.el.measured[2] = 1;
  ASSERT_TRUE(f.el.push(Kind::Cx, {0, 2}, {}, ast::Loc{}).ok());
  EXPECT_TRUE(f.el.needs_steps);
  EXPECT_EQ(f.el.lines, (std::vector<std::size_t>{7, 7}));
  EXPECT_EQ(f.el.touched, (std::vector<std::uint8_t>{1, 0, 1}));
  // Steps are recorded from the first gate on, before `needs_steps` is set, so none are missing
  // once a later gate needs them. `Gate{1}` refers to the second entry of `ops`.
  ASSERT_EQ(f.el.steps.size(), 2u);
  EXPECT_EQ(f.el.steps[1], Instr{instr::Gate{1}});

  // A controlled X held whole on 2,000,000 qubits in all, and one more.
  f.el.whole_qubits = kWholeQubitLimit - 3;
  ASSERT_TRUE(f.el.push(Kind::X, {0, 1, 2}, {}, ast::Loc{}).ok());
  auto past = f.el.push(Kind::X, {0, 2}, {}, ast::Loc{});
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.error().message(), "gates held whole on more than 2000000 qubits in all");
}

TEST(ElabLimits, StatementBudgetAndHeldBytes) {
  ProgramFixture f("");
  // The first tick reaches the limit exactly and passes; the second would go beyond it.
  f.el.statements = kStatementLimit - 1;
  ASSERT_TRUE(f.el.tick(ast::Loc{}).ok());
  auto r = f.el.tick(ast::Loc{});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "the program unrolls past 20000000 statements");
  EXPECT_EQ(r.error().code(), "Q312");

  ProgramFixture g("");
  // Held bytes are turned into statements at one per whole 128 bytes: 127 bytes add none and 1280
  // bytes add 10. Large values thus use up the same budget as long loops.
  ASSERT_TRUE(g.el.charge(127, ast::Loc{}).ok());
  EXPECT_EQ(g.el.statements, 0u);
  ASSERT_TRUE(g.el.charge(1280, ast::Loc{}).ok());
  EXPECT_EQ(g.el.statements, 10u);
  auto big = g.el.make(true, kValueLimit + 1, ast::Loc{});
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().code(), "Q130");
  // A false first argument is refused even with size 0. `value_size` returns a pair of the same
  // shape, with false when the size is too large to count.
  EXPECT_FALSE(g.el.make(false, 0, ast::Loc{}).ok());

  // A tick counts what was added since the last one.
  g.el.grow(2);
  ASSERT_TRUE(g.el.push(Kind::Rz, {0}, {0.5}, ast::Loc{}).ok());
  ASSERT_TRUE(g.el.tick(ast::Loc{}).ok());
  // The sum is 108 for one gate with one qubit and one parameter. The bytes charged above are not
  // part of it, and the second tick adds nothing because no gate was pushed in between.
  EXPECT_EQ(g.el.held_bytes, 48u + 48 + 4 + 8);
  ASSERT_TRUE(g.el.tick(ast::Loc{}).ok());
  EXPECT_EQ(g.el.held_bytes, 108u);
}

TEST(ElabLimits, NestingPastTheLimitIsRefused) {
  ProgramFixture f("{ }");
  // The block takes one level: from `kDepthLimit - 1` it just reaches the limit and passes, and
  // from `kDepthLimit` it is refused.
  f.el.depth = kDepthLimit - 1;
  ASSERT_TRUE(f.el.exec(f.text.stmt(0)).ok());
  f.el.depth = kDepthLimit;
  auto r = f.el.exec(f.text.stmt(0));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code(), "Q006");
  EXPECT_EQ(r.error().message(),
            "the program nests deeper than 256 levels in all through the gates and subroutines it calls (statements, "
            "expressions and calls together); call fewer levels deep, or nest less in each");
}

TEST(ElabLimits, HiddenBitsAreNumberedAboveTheDeclaredOnes) {
  ProgramFixture f("");
  // Hidden numbers run on from one call to the next: two bits take base and base + 1, then one
  // takes base + 2. Starting at `kHiddenBase` keeps them apart from the numbers of declared bits.
  const Numbers a = f.el.alloc_hidden(2);
  const Numbers b = f.el.alloc_hidden(1);
  EXPECT_EQ(*a, (std::vector<std::uint32_t>{kHiddenBase, kHiddenBase + 1}));
  EXPECT_EQ(*b, (std::vector<std::uint32_t>{kHiddenBase + 2}));
  EXPECT_EQ(f.el.hidden_bits, 3u);
}

// ---- The walker, blocks and loops.

std::vector<i128> run_values(const std::string& set) {
  // Only the iterable of the loop is evaluated. The loop itself is not executed, so no statements
  // are counted and no variable is bound.
  ProgramFixture f("for i in " + set + " { }");
  const auto& loop = std::get<ast::S::For>(f.text.stmt(0).kind);
  auto values = f.el.loop_values(loop.iterable);
  std::vector<i128> out;
  if (!values.ok()) {
    // `ASSERT_TRUE` needs a function that returns void. This one returns the values, so it records
    // the failure and gives back an empty list.
    ADD_FAILURE() << values.error().to_string();
    return out;
  }
  while (auto v = values->next()) out.push_back(*v->integer());
  return out;
}

TEST(ElabLoops, RangesAndSetsGiveTheirValuesInOrder) {
  // The middle number is the step, and the end is included when the step lands on it. `[0:2:5]`
  // stops at 4 because 6 is past 5, `[0:2:4]` does include 4, and `[5:-2:0]` counts down to 1. A
  // range that starts past its end is empty, not refused.
  EXPECT_EQ(run_values("[0:2:5]"), (std::vector<i128>{0, 2, 4}));
  EXPECT_EQ(run_values("[5:-2:0]"), (std::vector<i128>{5, 3, 1}));
  EXPECT_EQ(run_values("[0:2:4]"), (std::vector<i128>{0, 2, 4}));
  EXPECT_EQ(run_values("[3:1]"), (std::vector<i128>{}));
  EXPECT_EQ(run_values("[-2:-1]"), (std::vector<i128>{-2, -1}));
  // Set members keep their written order and are read as integers here: `true` gives 1 and `4.0`
  // gives 4.
  EXPECT_EQ(run_values("{3, true, 4.0}"), (std::vector<i128>{3, 1, 4}));
}

TEST(ElabLoops, TheLongestRangeIsNotExpanded) {
  ProgramFixture f("for i in [0:19999999] { }");
  auto values = f.el.loop_values(std::get<ast::S::For>(f.text.stmt(0).kind).iterable);
  ASSERT_TRUE(values.ok());
  // The range is held as a count, not as a list of values. Both ends are included, so 0 to
  // 19999999 is exactly 20000000 passes, the most that is accepted.
  EXPECT_TRUE(std::get<LoopValues::Range>(values->v).count == 20'000'000);
}

TEST(ElabLoops, BitValuesAndMeasuredBits) {
  ProgramFixture f("for b in c { } for b in \"0110\" { }");
  // Neither bit is in `written`, yet the loop is refused: a loop does not read a bit register as
  // known values, as a `while` condition does. The bit string in the second loop is a plain value
  // and is accepted.
  f.el.bind("c", Binding{Binding::Bits{numbers({0, 1}), 0}});
  auto measured = f.el.loop_values(std::get<ast::S::For>(f.text.stmt(0).kind).iterable);
  ASSERT_FALSE(measured.ok());
  EXPECT_EQ(measured.error().message(), "`c` holds measured bits: a loop runs over values known on reading");
  EXPECT_EQ(measured.error().code(), "Q116");
  auto bits = f.el.loop_values(std::get<ast::S::For>(f.text.stmt(1).kind).iterable);
  ASSERT_TRUE(bits.ok());
  std::vector<Val> got;
  while (auto v = bits->next()) got.push_back(*v);
  // The string is walked from left to right, and its characters come out as bools, not integers.
  EXPECT_EQ(got, (std::vector<Val>{value::bool_val(false), value::bool_val(true), value::bool_val(true),
                                   value::bool_val(false)}));
}

TEST(ElabLoops, TheLoopVariableHoldsEachValue) {
  // The inner loop runs i + 1 times for i = 0, 2, 4: every pass and every
  // statement is one unit.
  ProgramFixture f("for i in [0:2:5] { for j in [0:i] { } }");
  ASSERT_TRUE(f.run().ok());
  // The total is 16: 1 for the outer `for`, then 3, 5 and 7 for i = 0, 2 and 4. In each of these
  // the 2 is the outer pass plus the inner `for` statement, and the rest are the i + 1 inner
  // passes.
  EXPECT_EQ(f.el.statements, 1u + (2 + 1) + (2 + 3) + (2 + 5));
  // Only the global scope is left, and it is empty: loop variables do not outlive their loop.
  EXPECT_EQ(f.el.scopes.size(), 1u);
  EXPECT_TRUE(f.el.scopes[0].empty());
  EXPECT_TRUE(f.el.loops.empty());
}

TEST(ElabLoops, AShadowingLoopVariableIsAllowedInANestedScope) {
  ProgramFixture f("for i in [0:1] { for i in [0:2] { } }");
  EXPECT_TRUE(f.run().ok());
}

TEST(ElabLoops, WhileBoundedByTheAnnotation) {
  // The condition never turns false, so the declared bound ends the loop. That gives a note,
  // whereas the same loop without the annotation is refused after 1000000 passes.
  ProgramFixture f("@kiv.max_iterations 3\nwhile (true) { { } }");
  ASSERT_TRUE(f.run().ok());
  // The `while` itself, then per pass one unit and one for the inner block.
  EXPECT_EQ(f.el.statements, 1u + 3 * 2);
  ASSERT_EQ(f.el.notes.size(), 1u);
  EXPECT_EQ(f.el.notes[0].message(),
            "this `while` runs at most 3 times, as declared: a run that still meets its condition then stops looping");
  EXPECT_EQ(f.el.notes[0].code(), "Q311");
  EXPECT_EQ(f.el.notes[0].location()->line, 2u);

  // A leading plus sign and extra blanks around the number are accepted. The body is empty, so a
  // pass costs one unit: 1 + 2 = 3.
  ProgramFixture plus("@kiv.max_iterations  +2 \nwhile (!false && true) { }");
  ASSERT_TRUE(plus.run().ok());
  EXPECT_EQ(plus.el.statements, 1u + 2);

  // Zero is a valid bound. No pass runs and only the `while` is counted, but the note is still
  // written because the condition holds when the loop stops.
  ProgramFixture zero("@kiv.max_iterations 0\nwhile (true) { { } }");
  ASSERT_TRUE(zero.run().ok());
  EXPECT_EQ(zero.el.statements, 1u);
  EXPECT_EQ(zero.el.notes.size(), 1u);
}

TEST(ElabLoops, AWhileThatIsFalseRunsNoPass) {
  // The integer 0 reads as false. The condition ends the loop before the bound does, so there is
  // no note.
  ProgramFixture f("@kiv.max_iterations 5\nwhile (false || 0) { { } }");
  ASSERT_TRUE(f.run().ok());
  EXPECT_EQ(f.el.statements, 1u);
  EXPECT_TRUE(f.el.notes.empty());
}

TEST(ElabLoops, WhileConditionsOnBitsKnownOnReading) {
  ProgramFixture f("while (c) { }");
  // Bit 4 is in neither `written` nor `ones`, so it is known to be 0 and the loop ends at once
  // without needing a bound.
  f.el.bind("c", Binding{Binding::Bits{numbers({4}), 0}});
  ASSERT_TRUE(f.run().ok());

  ProgramFixture two("while (c) { }");
  // Both bits are known to be 0, but a register of more than one bit has no truth value of its
  // own, so the condition is refused anyway.
  two.el.bind("c", Binding{Binding::Bits{numbers({4, 5}), 0}});
  auto r = two.run();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "compare the register `c` with a number, as `c == 3`");
  EXPECT_EQ(r.error().code(), "Q303");

  ProgramFixture measured("while (c) { }");
  measured.el.bind("c", Binding{Binding::Bits{numbers({4}), 0}});
  // Once bit 4 is written its value is known only at run time, and the same condition that passed
  // above now needs a bound.
  measured.el.written.insert(4);
  auto unbounded = measured.run();
  ASSERT_FALSE(unbounded.ok());
  EXPECT_EQ(unbounded.error().code(), "Q310");
  EXPECT_EQ(unbounded.error().message(),
            "this `while` reads measured bits, so the reader cannot bound it: write it as a `for` over a range, or "
            "add `@kiv.max_iterations N` before it to run it at most N times");
  // The stack of loops must be empty after a refusal too, not just after a loop that ends
  // normally.
  EXPECT_TRUE(measured.el.loops.empty());

  ProgramFixture none("@kiv.max_iterations 0\nwhile (c) { }");
  none.el.bind("c", Binding{Binding::Bits{numbers({4}), 0}});
  none.el.written.insert(4);
  ASSERT_TRUE(none.run().ok());
  // With a bound of 0 there is nothing to test at run time, so no step is written and
  // `needs_steps` stays false, although the condition reads a measured bit.
  EXPECT_TRUE(none.el.steps.empty());
  EXPECT_EQ(none.el.notes.size(), 1u);
  EXPECT_FALSE(none.el.needs_steps);
}

TEST(ElabWalker, AnnotationsAreKeptAsNotes) {
  // `@kiv.max_iterations` has an effect only on a `while`, so the one before the plain block
  // becomes a note. Of the two on the `while`, `@other` is noted and the bound is taken silently;
  // the condition is false, so no note about reaching the bound follows.
  ProgramFixture f("@kiv.max_iterations 5\n{ }\n@other x\n@kiv.max_iterations 2\nwhile (false) { }");
  ASSERT_TRUE(f.run().ok());
  ASSERT_EQ(f.el.notes.size(), 2u);
  EXPECT_EQ(f.el.notes[0].message(), "the annotation `@kiv.max_iterations` is kept, not applied");
  EXPECT_EQ(f.el.notes[0].code(), "Q013");
  EXPECT_EQ(f.el.notes[1].message(), "the annotation `@other` is kept, not applied");
}

TEST(ElabWalker, BoxesWriteTheirOpeningAndClosing) {
  ProgramFixture f("box { { } }\n\nbox { }");
  ASSERT_TRUE(f.run().ok());
  // Two boxes give two entries each, a start and an end. The plain block inside the first box adds
  // none.
  ASSERT_EQ(f.el.extra.timing.size(), 4u);
  EXPECT_EQ(f.el.extra.timing[0].kind, Timing::Kind::BoxStart);
  EXPECT_FALSE(f.el.extra.timing[0].duration.has_value());
  EXPECT_EQ(f.el.extra.timing[1].kind, Timing::Kind::BoxEnd);
  EXPECT_EQ(f.el.extra.timing[3].position, 0u);
  EXPECT_EQ(f.el.line, 3u);
}

TEST(ElabWalker, AGateBodyKeepsTheCallersLine) {
  ProgramFixture f("\n{ }");
  f.el.line = 9;
  // While a frame has `keeps_line` set, executing a statement leaves `line` alone. `push` stores
  // `line` with the gate, so gates from a called body are reported at the line of the call.
  f.el.frames.push_back(frame_at(1, true));
  ASSERT_TRUE(f.run().ok());
  EXPECT_EQ(f.el.line, 9u);
  f.el.frames.back().keeps_line = false;
  ASSERT_TRUE(f.run().ok());
  EXPECT_EQ(f.el.line, 2u);
}

// ---- Names and scopes.

TEST(ElabNames, DeclaredTwiceReservedAndShadowed) {
  ProgramFixture f("");
  const ast::Name q{"q", ast::Loc{}};
  ASSERT_TRUE(f.el.check_name(q, "variable").ok());
  f.var("q", int_v(1), Ty{Ty::Int{}});
  auto twice = f.el.check_name(q, "variable");
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.error().message(), "q is declared twice");
  EXPECT_EQ(twice.error().code(), "Q101");
  // Only the innermost scope is searched for a duplicate, so a fresh scope makes `q` available
  // again.
  f.el.scopes.emplace_back();
  EXPECT_TRUE(f.el.check_name(q, "variable").ok());

  auto reserved = f.el.check_name(ast::Name{"sizeof", ast::Loc{}}, "variable");
  ASSERT_FALSE(reserved.ok());
  EXPECT_EQ(reserved.error().message(), "`sizeof` is a word of the language; give the variable another name");
  EXPECT_EQ(reserved.error().code(), "Q106");
  // Words of the language are compared with case: `Sizeof` is an ordinary name.
  EXPECT_TRUE(f.el.check_name(ast::Name{"Sizeof", ast::Loc{}}, "variable").ok());

  // The stored text carries its own article, because it is placed directly after "is also" in the
  // message.
  f.el.global_names["g"] = "a gate";
  auto gate = f.el.check_name(ast::Name{"g", ast::Loc{}}, "bit");
  ASSERT_FALSE(gate.ok());
  EXPECT_EQ(gate.error().message(), "`g` is also a gate; give the bit another name");
  // The refusal above came from within a nested scope, so a block alone does not free a global
  // name. A frame does: inside a body `g` may be declared again.
  f.el.frames.push_back(frame_at(2, false));
  EXPECT_TRUE(f.el.check_name(ast::Name{"g", ast::Loc{}}, "bit").ok());
}

TEST(ElabNames, BodiesSeeTheirOwnScopesAndTheGlobalOne) {
  ProgramFixture f("");
  f.var("global", int_v(1), Ty{Ty::Int{}});
  f.el.scopes.emplace_back();
  f.var("local", int_v(2), Ty{Ty::Int{}});
  // The base is taken before the body's own scope is pushed, so it equals the index that scope
  // will get, here 2. Lookup then sees scopes 2 and 0 and skips scope 1, which holds `local`.
  // Taken after the push, it would hide `inner` as well.
  f.el.frames.push_back(frame_at(f.el.scopes.size(), false));
  f.el.scopes.emplace_back();
  f.var("inner", int_v(3), Ty{Ty::Int{}});
  EXPECT_NE(f.el.lookup("global"), nullptr);
  EXPECT_NE(f.el.lookup("inner"), nullptr);
  EXPECT_EQ(f.el.lookup("local"), nullptr);
  f.el.frames.pop_back();
  EXPECT_NE(f.el.lookup("local"), nullptr);
}

TEST(ElabNames, BaseNameLooksThroughIndexing) {
  ProgramFixture f("y = q[1][2]; y = 3;");
  EXPECT_EQ(f.el.base_name(f.text.rhs(0)), "q");
  // A literal has no name beneath it, so the result is empty and not a refusal.
  EXPECT_EQ(f.el.base_name(f.text.rhs(1)), std::nullopt);
}

TEST(ElabNames, ExternDeclarations) {
  ProgramFixture f("");
  // Parses a signature on its own under OpenQASM 3 rules, so that `declare_extern` can be called
  // without executing a statement.
  auto sig = [](const std::string& src) {
    auto tokens = lex::lex(src);
    parser::Parser p(src, *tokens, ast::LangVersion::Three);
    auto s = p.extern_signature();
    return std::move(*s);
  };
  auto as_float = f.el.declare_extern(ast::Name{"f", {}}, sig("extern f(float[64]) -> bit;"), ast::Loc{});
  ASSERT_FALSE(as_float.ok());
  EXPECT_EQ(as_float.error().message(),
            "f: a callout takes `bit[n]`, `uint[k]`, `int[k]` and `angle[k]`, k from 1 to 64, not float[64]");
  // `int` without a width is refused as well: a callout needs the width written out.
  EXPECT_FALSE(f.el.declare_extern(ast::Name{"f", {}}, sig("extern f(int) -> bit;"), ast::Loc{}).ok());
  ASSERT_TRUE(f.el.declare_extern(ast::Name{"g", {}}, sig("extern g(bit) -> bit[2];"), ast::Loc{}).ok());
  ASSERT_EQ(f.el.externs.size(), 1u);
  // A bare `bit` counts as one bit wide, while the result `bit[2]` is recorded as 2. The
  // declarations refused above left nothing in `externs`.
  EXPECT_EQ(f.el.externs[0], (ExternDecl{"g", {{0, 1}}, 2}));
  auto twice = f.el.declare_extern(ast::Name{"g", {}}, sig("extern g(bit) -> bit[2];"), ast::Loc{});
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.error().message(), "g is declared twice");
  auto untyped = f.el.declare_extern(ast::Name{"h", {}}, std::nullopt, ast::Loc{});
  ASSERT_FALSE(untyped.ok());
  EXPECT_EQ(untyped.error().code(), "Q125");
}

// ---- Types.

std::string type_result(const std::string& decl) {
  // Only the type is resolved and the declaration is not executed, so wide types are checked
  // without creating a value.
  ProgramFixture f(decl);
  auto t = f.el.ty(f.text.declared(0));
  return t.ok() ? t->name() : t.error().message() + " [" + t.error().code() + "]";
}

TEST(ElabTypes, WidthsWithinTheReadersLimits) {
  EXPECT_EQ(type_result("int[65] x;"), "int[65]: the reader holds widths 1 to 64 [Q122]");
  EXPECT_EQ(type_result("bit[0] x;"), "bit[0]: the reader holds widths 1 to 1048576 [Q122]");
  // Floats pass two checks in turn. 128 is within 1 to 128 but is not one of the three widths
  // held, while 129 already fails the range and gets the other message.
  EXPECT_EQ(type_result("float[128] x;"), "float[128]: the reader holds float[16], float[32] and float[64] [Q122]");
  EXPECT_EQ(type_result("float[129] x;"), "float[129]: the reader holds widths 1 to 128 [Q122]");
  EXPECT_EQ(type_result("float[16] x;"), "float[16]");
  EXPECT_EQ(type_result("complex[float[32]] x;"), "complex[float[32]]");
  EXPECT_EQ(type_result("complex[float[33]] x;"), "float[33]: the reader holds float[16], float[32] and float[64] [Q122]");
  EXPECT_EQ(type_result("complex[int] x;"), "a complex number's parts are floats: `complex[float[64]]` [Q110]");
  EXPECT_EQ(type_result("uint[64] x;"), "uint[64]");
  EXPECT_EQ(type_result("angle[4.5] x;"), "4.5 is not an integer [Q110]");
  EXPECT_EQ(type_result("bit[1048576] x;"), "bit[1048576]");
  EXPECT_EQ(type_result("stretch x;"), "stretch");
}

TEST(ElabTypes, ZeroValuesAndSizes) {
  ProgramFixture f("");
  // Dimensions are listed from the outside in: `{2, 3}` is two rows of three integers, as the zero
  // value built below shows.
  const Ty ints{Ty::Array{std::make_shared<const Ty>(Ty{Ty::Int{}}), {2, 3}}};
  const Val row{v::Array{{int_v(0), int_v(0), int_v(0)}}};
  EXPECT_EQ(f.el.zero(ints), (Val{v::Array{{row, row}}}));
  // A stretch has no zero value, so the result is empty.
  EXPECT_EQ(f.el.zero(Ty{Ty::Stretch{}}), std::nullopt);
  EXPECT_EQ(f.el.zero(Ty{Ty::Bit{3}}), (Val{v::Bits{{0, 0, 0}}}));
  EXPECT_EQ(f.el.zero(Ty{Ty::Angle{4}}), (Val{v::Angle{4, 0, 0.0}}));
  EXPECT_EQ(f.el.value_size(ints), (std::pair<bool, std::uint64_t>{true, (32 * 2 + 32) * 3 + 32}));
  // A bit array costs 32 bytes plus one per bit, and `bit` without a width has one: 33.
  EXPECT_EQ(f.el.value_size(Ty{Ty::Bit{}}), (std::pair<bool, std::uint64_t>{true, 33}));
  // Three dimensions of 2^31 make 2^93 elements, more than 64 bits can count. The flag comes back
  // false, and nothing of that size is ever built.
  const Ty huge{Ty::Array{std::make_shared<const Ty>(Ty{Ty::Int{}}), {1u << 31, 1u << 31, 1u << 31}}};
  EXPECT_FALSE(f.el.value_size(huge).first);
  // A row is 32 + 3 * 32 = 128 bytes, so two rows and the outer 32 make 288. An empty array still
  // costs its own 32.
  EXPECT_EQ(f.el.size_of(*f.el.zero(ints)), 32u + 2 * (32 + 3 * 32));
  EXPECT_EQ(f.el.size_of(Val{v::Bits{{1, 0}}}), 34u);
  EXPECT_EQ(f.el.size_of(Val{v::Array{}}), 32u);
}

// ---- Expressions.

struct Evaluated {
  std::string text;  // the value's words, or the refusal
};

// Folds the possible results into one string so that tables can compare them: a refusal as message
// and code, a value as its kind and JSON, a reference by its name, and an unknown by its reason.
std::string evaluate(ProgramFixture& f, std::size_t i = 0) {
  auto r = f.el.ev(f.text.rhs(i));
  if (!r.ok()) return r.error().message() + " [" + r.error().code() + "]";
  if (const auto* x = std::get_if<Ev::Value>(&r->v)) {
    const Val& val = x->val;
    return std::string(val.kind_word()) + " " + val.to_json().dump();
  }
  if (const auto* q = std::get_if<Ev::Qubits>(&r->v)) return "qubits " + q->name + " " + std::to_string(q->list->size());
  if (const auto* b = std::get_if<Ev::Bits>(&r->v)) return "bit reference " + b->name;
  // `Unknown` must be the only alternative left at this point. If `Ev` gains another, `std::get`
  // throws until a branch is added above.
  return "unknown: " + std::get<Ev::Unknown>(r->v).reason;
}

// Wraps the expression as the right-hand side of an assignment. `y` need not be declared, since
// the assignment is never executed.
std::string evaluate(const std::string& expr, std::uint8_t version = 2) {
  ProgramFixture f("y = " + expr + ";", version);
  return evaluate(f);
}

TEST(ElabExpr, Literals) {
  struct Case {
    std::string expr;
    std::string expected;
  };
  // The first two rows lie on either side of 2^127 - 1, the largest signed 128-bit integer, which
  // JSON carries as a string. Underscores in a bit string are dropped, but at least one digit must
  // remain. `~5` is -6 because a plain integer is complemented in two's complement, and `!"000"`
  // is true because a string without a 1 reads as false. Times are brought to nanoseconds, while
  // `dt` keeps its own unit.
  const Case cases[] = {
      {"170141183460469231731687303715884105727", "an integer \"170141183460469231731687303715884105727\""},
      {"170141183460469231731687303715884105728", "170141183460469231731687303715884105728 is too large an integer [Q002]"},
      {"2.5im", "a complex number {\"re\":0.0,\"im\":2.5}"},
      {"\"10_01\"", "bits \"1001\""},
      {"\"100\"", "bits \"100\""},
      {"\"102\"", "\"102\" is not a bit string [Q110]"},
      {"\"__\"", "\"__\" is not a bit string [Q110]"},
      {"true", "a bool true"},
      {"2us", "a duration \"2000ns\""},
      {"3dt", "a duration \"3dt\""},
      {"π", "a float 3.141592653589793"},
      {"tau", "a float 6.283185307179586"},
      {"measure $0", "a measurement gives bits: assign it to a bit register (`c = measure q;`) [Q128]"},
      {"-true", "an integer -1"},
      {"!2.0", "a bool false"},
      {"!\"000\"", "a bool true"},
      {"!0", "a bool true"},
      {"-2.5", "a float -2.5"},
      {"-(2.5im)", "a complex number {\"re\":-0.0,\"im\":-2.5}"},
      {"-5ms", "a duration \"-5000000ns\""},
      {"~\"0110\"", "bits \"1001\""},
      {"~5", "an integer -6"},
      {"~true", "a bool false"},
      {"~2.5", "`~` does not apply to a float [Q110]"},
      {"!1.5im", "`!` reads true or false, not a complex number [Q110]"},
      {"{1, 2.5}", "an array [1,2.5]"},
      {"{}", "an array []"},
      {"zz", "unknown name zz [Q102]"},
  };
  for (const Case& c : cases) EXPECT_EQ(evaluate(c.expr), c.expected) << c.expr;
}

TEST(ElabExpr, IntegerLiteralsAreFloatsInOpenQasm2) {
  // As a float the literal is only rounded, so the number refused in the table above is accepted
  // here.
  EXPECT_EQ(evaluate("170141183460469231731687303715884105728", 1), "a float 1.7014118346046923e+38");
  EXPECT_EQ(evaluate("3", 1), "a float 3.0");
}

TEST(ElabExpr, UnaryOperatorsOnVariables) {
  ProgramFixture f("y = ~x; y = ~z; y = -m; y = -a; y = -u; y = !u;");
  // The declared type decides the complement, not the value: 5 in `uint[8]` gives 255 - 5 = 250,
  // and 5 in `int` gives -6.
  f.var("x", int_v(5), Ty{Ty::Uint{8}});
  f.var("z", int_v(5), Ty{Ty::Int{}});
  // 2^127 cast to a signed 128-bit integer is the smallest one, -2^127. Its negation does not fit,
  // so the result is a refusal and not a wrapped number.
  f.var("m", int_v(static_cast<i128>(u128{1} << 127)), Ty{Ty::Int{}});
  f.var("a", Val{v::Angle{4, 3, 0.0}}, Ty{Ty::Angle{4}});
  f.var("u", std::nullopt, Ty{Ty::Int{}}, "`u` is an input given no value");
  EXPECT_EQ(evaluate(f, 0), "an integer 250");
  EXPECT_EQ(evaluate(f, 1), "an integer -6");
  EXPECT_EQ(evaluate(f, 2), "an integer expression overflows [Q112]");
  auto neg = f.el.ev(f.text.rhs(3));
  ASSERT_TRUE(neg.ok());
  // Angles of width 4 wrap at 16: -3 becomes 16 - 3 = 13, which is 13/16 of a full turn.
  EXPECT_EQ(std::get<Ev::Value>(neg->v).val, (Val{v::Angle{4, 13, 13.0 / 16.0 * 6.283185307179586}}));
  // An unknown operand makes the result unknown with the same reason, and `ev` does not count that
  // as an error. `known`, called below, is what turns it into a refusal.
  EXPECT_EQ(evaluate(f, 4), "unknown: `u` is an input given no value");
  EXPECT_EQ(evaluate(f, 5), "unknown: `u` is an input given no value");
  auto known = f.el.known(f.text.rhs(4));
  ASSERT_FALSE(known.ok());
  EXPECT_EQ(known.error().message(), "not known on reading: `u` is an input given no value");
  EXPECT_EQ(known.error().code(), "Q116");
}

TEST(ElabExpr, QubitsBitsAndConcatenation) {
  ProgramFixture f("y = $2; y = $5; let y = q ++ c; let y = q ++ q; let y = c ++ c; y = ~c; y = -q;");
  // Five qubits are `$0` to `$4`, so `$5` is the first one outside.
  f.el.grow(5);
  f.el.bind("q", Binding{Binding::Qubits{numbers({0, 1})}});
  f.el.bind("c", Binding{Binding::Bits{numbers({0, 1}), 0}});
  EXPECT_EQ(evaluate(f, 0), "qubits $2 1");
  EXPECT_EQ(evaluate(f, 1), "$5 is outside the program's 5 qubits [Q107]");
  EXPECT_EQ(evaluate(f, 2), "`++` joins qubits to qubits, or bits to bits [Q110]");
  // Joining a register with itself is allowed and gives 4 entries. A repeated qubit is refused
  // only when a gate names it twice, in `push`.
  EXPECT_EQ(evaluate(f, 3), "qubits q 4");
  EXPECT_EQ(evaluate(f, 4), "bit reference c");
  // Nothing has been written to `c`, so both bits are known to be 0 and the complement can be
  // worked out on reading.
  EXPECT_EQ(evaluate(f, 5), "bits \"11\"");
  EXPECT_EQ(evaluate(f, 6), "`q` is qubits, not a value [Q110]");
  // One measured bit is enough to make the whole register unusable as a value, although bit 0 is
  // still known.
  f.el.written.insert(1);
  EXPECT_EQ(evaluate(f, 5),
            "`c` holds measured bits, known only at run time; conditions read bits directly (`if (c == 3)`), and no "
            "other run-time value is held [Q306]");
}

TEST(ElabExpr, SettleReadsBitsKnownOnReading) {
  ProgramFixture f("");
  // Bit 10 is known to be 1 and bit 11 is in neither set, so the reference settles to 1, 0 in the
  // order of its list. Once 11 is written the reference is returned unsettled.
  f.el.ones.insert(10);
  const Ev ref{Ev::Bits{numbers({10, 11}), "c"}};
  const Ev settled = f.el.settle(ref);
  EXPECT_EQ(std::get<Ev::Value>(settled.v).val, (Val{v::Bits{{1, 0}}}));
  f.el.written.insert(11);
  EXPECT_TRUE(std::holds_alternative<Ev::Bits>(f.el.settle(ref).v));
  // With no bits there is nothing left to wait for, so an empty reference settles to an empty
  // value.
  EXPECT_EQ(std::get<Ev::Value>(f.el.settle(Ev{Ev::Bits{numbers({}), "e"}}).v).val, (Val{v::Bits{}}));
}

TEST(ElabExpr, IntegersOfValues) {
  ProgramFixture f("y = 4.0; y = 4.5; y = 1e16; y = w; y = \"101\"; y = 2.5im;");
  // All 121 bits are zero, yet the value is refused as an integer: its width decides, not what it
  // holds.
  std::vector<std::uint8_t> wide(121, 0);
  f.var("w", Val{v::Bits{wide}}, Ty{Ty::Bit{121}});
  auto int_or_refusal = [&](std::size_t i) {
    auto r = f.el.int_of(f.text.rhs(i));
    return r.ok() ? value::decimal(*r) : r.error().message() + " [" + r.error().code() + "]";
  };
  EXPECT_EQ(int_or_refusal(0), "4");
  EXPECT_EQ(int_or_refusal(1), "4.5 is not an integer [Q110]");
  // 1e16 is a whole number but lies past 2^53, beyond which a double can no longer hold every
  // integer. It is refused like 4.5.
  EXPECT_EQ(int_or_refusal(2), "10000000000000000 is not an integer [Q110]");
  EXPECT_EQ(int_or_refusal(3), "bits is not an integer [Q110]");
  EXPECT_EQ(int_or_refusal(4), "5");
  EXPECT_EQ(int_or_refusal(5), "a complex number is not an integer [Q110]");
}

TEST(ElabExpr, TheBitLimitBoundsEveryValue) {
  ProgramFixture f("y = {1, 2, 3}; y = {1, 2};");
  // The limit is inclusive and counts array elements as well as bits: two are accepted and three
  // refused.
  f.el.bit_limit = 2;
  EXPECT_EQ(evaluate(f, 0), "a value of 3 bits or elements; the program is held to 2 [Q323]");
  EXPECT_EQ(evaluate(f, 1), "an array [1,2]");
}

TEST(ElabExpr, NestingDepthOfExpressions) {
  ProgramFixture f("y = -1;");
  // `-1` takes two levels, one for the sign and one for the number. From `kDepthLimit - 2` it just
  // fits; one level deeper the inner number is refused.
  f.el.depth = kDepthLimit - 2;
  EXPECT_EQ(evaluate(f), "an integer -1");
  f.el.depth = kDepthLimit - 1;
  EXPECT_EQ(evaluate(f).substr(0, 43), "the program nests deeper than 256 levels in");
  // The depth is restored after a refusal too; otherwise later statements would start too deep.
  EXPECT_EQ(f.el.depth, kDepthLimit - 1);
}

TEST(ElabExpr, ShowWritesNumbersPlainly) {
  // No exponent is used however large the number is, and the sign of a negative zero is kept.
  EXPECT_EQ(show(value::float_val(1e21)), "1000000000000000000000");
  EXPECT_EQ(show(value::float_val(-0.0)), "-0");
  EXPECT_EQ(show(value::float_val(std::nan(""))), "NaN");
  EXPECT_EQ(show(value::float_val(-HUGE_VAL)), "-inf");
  EXPECT_EQ(show(int_v(-12)), "-12");
  // An angle without a width shows its float, and a value with no plain number form shows the
  // words for its kind.
  EXPECT_EQ(show(Val{v::Angle{std::nullopt, 0, 0.5}}), "0.5");
  EXPECT_EQ(show(Val{v::Duration{}}), "a duration");
}

// ---- Folding condition trees.

Ct cmp(std::vector<std::uint32_t> bits, std::uint64_t value, std::uint8_t equal = 1) {
  // `equal` is 1 for a test that the bits match `value` and 0 for a test that they differ.
  return Ct{Ct::Compare{std::move(bits), value, equal}};
}

TEST(ElabFold, ComparisonsKeepOnlyMeasuredBits) {
  ProgramFixture f("");
  f.el.written.insert(7);
  f.el.ones.insert(3);
  // The first bit in the list is the lowest digit. For value 1, bit 3 must be 1, which is known
  // and drops out, and bit 7 must be 0, so bit 7 compared with 0 remains.
  const Ct kept = f.el.fold(cmp({3, 7}, 1));
  const auto& c = std::get<Ct::Compare>(kept.v);
  EXPECT_EQ(c.bits, (std::vector<std::uint32_t>{7}));
  EXPECT_EQ(c.value, 0u);
  EXPECT_EQ(c.equal, 1);

  // For value 3, bit 7 must be 1. It was the second digit and is now the only one, so the wanted
  // value is packed down from 2 to 1.
  const Ct wanted_one = f.el.fold(cmp({3, 7}, 3, 0));
  EXPECT_EQ(std::get<Ct::Compare>(wanted_one.v).value, 1u);

  // Bit 3 is now known to be 0 where 1 is wanted. The comparison is settled whatever bit 7 turns
  // out to be: false when equality is asked, true when difference is.
  f.el.ones.clear();
  EXPECT_FALSE(std::get<Ct::Const>(f.el.fold(cmp({3, 7}, 1)).v).value);
  EXPECT_TRUE(std::get<Ct::Const>(f.el.fold(cmp({3, 7}, 1, 0)).v).value);
  f.el.ones.insert(3);
  f.el.written.clear();
  f.el.ones.insert(7);
  EXPECT_TRUE(std::get<Ct::Const>(f.el.fold(cmp({3, 7}, 3)).v).value);
  // A comparison over no bits with 0 holds.
  EXPECT_TRUE(std::get<Ct::Const>(f.el.fold(cmp({}, 0)).v).value);
}

TEST(ElabFold, ConjunctionsAndDisjunctions) {
  ProgramFixture f("");
  f.el.written.insert(1);
  std::vector<Ct> all;
  all.push_back(Ct{Ct::Const{true}});
  all.push_back(cmp({1}, 1));
  // The true constant adds nothing to a conjunction and is dropped. A single tree then remains and
  // takes the place of the `All`.
  const Ct a = f.el.fold(Ct{Ct::All{all}});
  EXPECT_EQ(std::get<Ct::Compare>(a.v).bits, (std::vector<std::uint32_t>{1}));

  std::vector<Ct> any;
  any.push_back(cmp({1}, 1));
  any.push_back(Ct{Ct::Const{true}});
  // One true constant decides a disjunction, even beside a bit that is not yet measured.
  EXPECT_TRUE(std::get<Ct::Const>(f.el.fold(Ct{Ct::Any{any}}).v).value);

  std::vector<Ct> none;
  none.push_back(Ct{Ct::Const{false}});
  EXPECT_FALSE(std::get<Ct::Const>(f.el.fold(Ct{Ct::Any{none}}).v).value);
  // An empty conjunction is true, while a disjunction whose trees are all false comes out false.
  EXPECT_TRUE(std::get<Ct::Const>(f.el.fold(Ct{Ct::All{}}).v).value);

  // Bit 2 was never written and is not in `ones`, so `== 1` is false and its negation a constant.
  // Bit 1 below is measured, so the `Not` is kept around the comparison.
  const Ct negated = f.el.fold(Ct{Ct::Not{ast::Box<Ct>(cmp({2}, 1))}});
  EXPECT_TRUE(std::get<Ct::Const>(negated.v).value);
  const Ct kept = f.el.fold(Ct{Ct::Not{ast::Box<Ct>(cmp({1}, 1))}});
  EXPECT_TRUE(std::holds_alternative<Ct::Not>(kept.v));

  std::vector<Ct> two;
  two.push_back(cmp({1}, 1));
  two.push_back(cmp({1}, 0));
  // The two tests cover both values of bit 1, yet both are kept: trees are folded one by one and
  // not weighed against each other.
  EXPECT_EQ(std::get<Ct::Any>(f.el.fold(Ct{Ct::Any{two}}).v).trees.size(), 2u);
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
