/*
 * Compares written OpenQASM text character for character and passes most of the whole programs
 * through `qasm::read` as well. `cond_text` and `body_text` start from an empty string, so a
 * comparison sees the writer's output alone. The reader needs a full program, so statements are
 * wrapped in a `Circuit` whose registers cover the indices they use. The later tests look at the
 * condition trees themselves: folding, text, size, depth, the operands of a chain and the limits.
 */
#include "engine/formats/emit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::formats::emit {
namespace {

using Gate = Stmt::Gate;

std::string cond_text(const Cond& cond) {
  std::string out;
  cond.text(out);
  return out;
}

std::string body_text(const std::vector<Stmt>& stmts) {
  std::string out;
  write_body(out, stmts, 0);
  return out;
}

// Every text written here must read back with the OpenQASM reader.
void expect_reads(const std::string& qasm) {
  auto reading = qasm::read(qasm);
  // The error is asked for only when the reading failed, since a successful result holds none.
  EXPECT_TRUE(reading.ok()) << qasm << "\n" << (reading.ok() ? "" : reading.error().to_string());
}

TEST(Emit, EmptyCircuitIsThreeLines) {
  const Circuit circuit{{}, 2, 0};
  const std::string qasm = circuit.to_qasm("");
  EXPECT_EQ(qasm, "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\n");
  expect_reads(qasm);
  // The qubit register is declared even at size 0, unlike the bit register; this text is compared
  // and not read.
  EXPECT_EQ(Circuit({}, 0, 0).to_qasm(""), "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[0] q;\n");
}

TEST(Emit, HeaderLinesBecomeComments) {
  const Circuit circuit{{}, 1, 3};
  struct Case {
    const char* header;
    const char* comments;
  };
  // A final line break adds no comment of its own, so the first two headers give the same text,
  // while a header of one line feed gives one empty comment.
  const Case cases[] = {
      {"a\r\nb", "// a\n// b\n"},
      {"a\r\nb\r\n", "// a\n// b\n"},
      {"\n", "// \n"},
      {"one\n\ntwo", "// one\n// \n// two\n"},
      {"tail\r", "// tail\r\n"},  // only a carriage return before a line feed goes
  };
  for (const Case& c : cases) {
    const std::string qasm = circuit.to_qasm(c.header);
    EXPECT_EQ(qasm, std::string(c.comments) + "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\nbit[3] c;\n")
        << c.header;
    expect_reads(qasm);
  }
}

TEST(Emit, GateLinesWithModifiers) {
  struct Case {
    Gate gate;
    const char* line;
  };
  // The fields run name, parameters, controls, targets, power, inverse. The first case has all
  // three modifiers and so fixes their order; powers 0 and 1 both leave the line bare; `gphase`
  // shows a gate with no qubits.
  const Case cases[] = {
      {{"rz", {0.5}, {0}, {1}, 2, true}, "ctrl @ inv @ pow(2) @ rz(0.5) q[0], q[1];\n"},
      {{"x", {}, {0, 1, 2}, {3}, 0, false}, "ctrl(3) @ x q[0], q[1], q[2], q[3];\n"},
      {{"h", {}, {}, {0}, 1, false}, "h q[0];\n"},
      {{"h", {}, {}, {0}, 0, false}, "h q[0];\n"},
      {{"s", {}, {}, {2}, 3, false}, "pow(3) @ s q[2];\n"},
      {{"u", {1.0, -2.0, 0.0}, {}, {1}, 1, true}, "inv @ u(1.0, -2.0, 0.0) q[1];\n"},
      {{"gphase", {-0.0}, {}, {}, 1, false}, "gphase(-0.0);\n"},
  };
  for (const Case& c : cases) {
    const std::vector<Stmt> stmts{c.gate};
    EXPECT_EQ(body_text(stmts), c.line);
    // Four qubits cover q[3], the highest index in the table.
    expect_reads(Circuit{stmts, 4, 0}.to_qasm(""));
  }
}

TEST(Emit, MeasureAndReset) {
  // `Measure` holds the qubit first, but the text names the bit first. Different numbers, 3 and 1,
  // make a swap show.
  const std::vector<Stmt> stmts{Stmt::Measure{3, 1}, Stmt::Reset{2}};
  EXPECT_EQ(body_text(stmts), "c[1] = measure q[3];\nreset q[2];\n");
  expect_reads(Circuit{stmts, 4, 2}.to_qasm(""));
}

TEST(Emit, ParameterNumberTexts) {
  struct Case {
    double value;
    const char* text;
  };
  // The cases sit on both sides of the switch to exponent form: 0.0001 and 1e15 are written out,
  // 1e-5 and 1e16 are not. Whole numbers keep their ".0", as in -3.0.
  const Case cases[] = {
      {0.0001, "0.0001"},   {0.00001, "1e-5"},   {1e15, "1000000000000000.0"}, {1e16, "1e16"},
      {2.5e16, "2.5e16"},   {-1.25e-7, "-1.25e-7"}, {0.1, "0.1"},           {-3.0, "-3.0"},
  };
  for (const Case& c : cases) {
    const std::vector<Stmt> stmts{Gate{"rx", {c.value}, {}, {0}}};
    EXPECT_EQ(body_text(stmts), std::string("rx(") + c.text + ") q[0];\n");
    // The reader refuses angles beyond 2^20 radians.
    if (std::fabs(c.value) < 1e6) expect_reads(Circuit{stmts, 1, 0}.to_qasm(""));
  }
  // These values are checked for their spelling alone and are not given to the reader; one gate
  // carries all three to keep them on one line.
  const std::vector<Stmt> odd{Gate{"rx", {std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity()},
                                    {},
                                    {0}}};
  EXPECT_EQ(body_text(odd), "rx(NaN, inf, -inf) q[0];\n");
}

TEST(Emit, NestedIfIndentation) {
  Stmt::If inner{Cond::bit(1), {Gate{"x", {}, {}, {1}}}, {}};
  // The inner block has no else and the outer one does, so both endings of a block are covered.
  // The measurement that follows shows the indent returning to the margin.
  Stmt::If outer{Cond::bit(0), {Stmt(std::move(inner))}, {Stmt::Reset{0}}};
  const std::vector<Stmt> stmts{Stmt(std::move(outer)), Stmt::Measure{1, 1}};
  const char* expected =
      "if (c[0]) {\n"
      "  if (c[1]) {\n"
      "    x q[1];\n"
      "  }\n"
      "} else {\n"
      "  reset q[0];\n"
      "}\n"
      "c[1] = measure q[1];\n";
  EXPECT_EQ(body_text(stmts), expected);
  expect_reads(Circuit{stmts, 2, 2}.to_qasm("nested"));
}

TEST(Emit, CondBuildersFold) {
  // Equality compares the trees node by node, not their meaning, so these hold only if the folded
  // result has exactly the expected shape.
  EXPECT_EQ(Cond::and_(Cond::constant(true), Cond::bit(2)), Cond::bit(2));
  EXPECT_EQ(Cond::and_(Cond::bit(2), Cond::constant(true)), Cond::bit(2));
  EXPECT_EQ(Cond::and_(Cond::bit(2), Cond::constant(false)), Cond::constant(false));
  EXPECT_EQ(Cond::or_(Cond::bit(0), Cond::constant(true)), Cond::constant(true));
  EXPECT_EQ(Cond::or_(Cond::constant(false), Cond::bit(0)), Cond::bit(0));
  EXPECT_EQ(Cond::not_(Cond::not_(Cond::bit(1))), Cond::bit(1));
  EXPECT_EQ(Cond::not_(Cond::constant(true)), Cond::constant(false));
  // Both halves of the exclusive or fold here: c[3] && !false gives c[3], !c[3] && false gives
  // false, and joining them leaves c[3].
  EXPECT_EQ(Cond::xor_(Cond::bit(3), Cond::constant(false)), Cond::bit(3));
  EXPECT_EQ(Cond::xor_(Cond::constant(true), Cond::bit(3)), Cond::not_(Cond::bit(3)));
}

TEST(Emit, CondTextsSizesAndDepths) {
  const auto b = [](std::uint32_t i) { return Cond::bit(i); };
  struct Case {
    Cond cond;
    const char* text;
    std::size_t size;
    std::size_t depth;
  };
  // The first case counts one Or, two Ands, two Nots and four bits, 9 in all, with depth 3 through
  // Or, And and Not. The third joins two pairs of one operator: 7 nodes, yet a single level.
  const Case cases[] = {
      {Cond::xor_(b(0), b(1)), "((c[0] && !(c[1])) || (!(c[0]) && c[1]))", 9, 3},
      {Cond::not_(Cond::and_(b(0), b(1))), "!((c[0] && c[1]))", 4, 2},
      {Cond::and_(Cond::and_(b(0), b(1)), Cond::and_(b(2), b(3))), "(c[0] && c[1] && c[2] && c[3])", 7, 1},
      {Cond::and_(Cond::or_(b(0), b(1)), b(2)), "((c[0] || c[1]) && c[2])", 5, 2},
      {Cond::or_(Cond::not_(b(0)), b(1)), "(!(c[0]) || c[1])", 4, 2},
      {Cond::constant(false), "false", 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cond_text(c.cond), c.text);
    EXPECT_EQ(c.cond.size(), c.size) << c.text;
    EXPECT_EQ(c.cond.depth(), c.depth) << c.text;
    // The conditions use bits up to c[3], hence four bits, and the gate needs one qubit.
    const std::vector<Stmt> stmts{Stmt::If{c.cond, {Gate{"x", {}, {}, {0}}}, {}}};
    expect_reads(Circuit{stmts, 1, 4}.to_qasm(""));
  }
}

TEST(Emit, FlatWalksTheChainLeftToRight) {
  const auto b = [](std::uint32_t i) { return Cond::bit(i); };
  // ((c0 && (c1 || c2)) && c3) && (c4 && c5)
  const Cond cond = Cond::and_node(Cond::and_node(Cond::and_node(b(0), Cond::or_node(b(1), b(2))), b(3)),
                                   Cond::and_node(b(4), b(5)));
  std::vector<const Cond*> operands;
  cond.flat(operands);
  // The chain nests to the left twice and to the right once, so it takes both the recursion and
  // the loop of `flat`. The disjunction stays whole as one operand, which makes five and not six.
  ASSERT_EQ(operands.size(), 5U);
  EXPECT_EQ(*operands[0], b(0));
  EXPECT_EQ(operands[1]->kind(), Cond::Kind::Or);
  EXPECT_EQ(*operands[4], b(5));
  EXPECT_EQ(cond_text(cond), "(c[0] && (c[1] || c[2]) && c[3] && c[4] && c[5])");
}

// Negations over a chain of `bits` bits: size 2·bits − 1 + negations, depth
// negations + 1.
Cond deep_chain(std::size_t negations, std::uint32_t bits) {
  // The loop starts at 1, so there is at least one bit. The depth given above needs two or more,
  // since a lone bit adds no chain level.
  Cond cond = Cond::bit(0);
  for (std::uint32_t i = 1; i < bits; ++i) cond = Cond::and_node(std::move(cond), Cond::bit(i));
  // The plain maker is needed, because `not_` would cancel each second negation.
  for (std::size_t i = 0; i < negations; ++i) cond = Cond::not_node(std::move(cond));
  return cond;
}

TEST(Emit, CondLimits) {
  // Sits on both limits at once: 2·498 − 1 + 29 = 1024 nodes and depth 29 + 1 = 30.
  const Cond fits = deep_chain(29, 498);
  EXPECT_EQ(fits.size(), 1024U);
  EXPECT_EQ(fits.depth(), 30U);
  EXPECT_TRUE(cond_fits(fits));
  const Cond too_big = deep_chain(30, 498);
  EXPECT_EQ(too_big.size(), 1025U);
  EXPECT_FALSE(cond_fits(too_big));
  // Only 2·2 − 1 + 30 = 33 nodes, so depth alone refuses this one.
  const Cond too_deep = deep_chain(30, 2);
  EXPECT_EQ(too_deep.depth(), 31U);
  EXPECT_FALSE(cond_fits(too_deep));
}

}  // namespace
}  // namespace kiv_zuverur::engine::formats::emit
