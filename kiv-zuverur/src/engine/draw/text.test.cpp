#include "engine/draw/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::draw {
namespace {

using qasm::Kind;
using qasm::Op;

// Ops alone, without the measurements the reader adds to a program that
// measures nothing, so that each drawing shows only what a test is about.
qasm::Program text_ops(std::uint32_t qubits, std::vector<Op> ops) {
  qasm::Program program;
  program.qubit_count = qubits;
  program.ops = std::move(ops);
  return program;
}

std::vector<Op> text_line_of_gates(std::size_t count) {
  const Kind kinds[] = {Kind::H, Kind::X, Kind::Y, Kind::Z};
  std::vector<Op> ops;
  for (std::size_t i = 0; i < count; ++i) ops.push_back(Op{kinds[i % 4], {0}, {}});
  return ops;
}

qasm::Program text_program(const std::string& body) {
  auto read = qasm::parse("OPENQASM 3.0;\ninclude \"stdgates.inc\";\n" + body);
  EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().message);
  return read.ok() ? *read : qasm::Program{};
}

TEST(TextDrawing, BellCircuitAsTheExampleDrawsIt) {
  EXPECT_EQ(text(text_ops(2, {Op{Kind::H, {0}, {}}, Op{Kind::Cx, {0, 1}, {}}}), 80),
            "q0: ──H──●──\n"
            "         │\n"
            "q1: ─────⊕──\n");
}

TEST(TextDrawing, NoQubitsAndNoOperations) {
  EXPECT_EQ(text(qasm::Program{}, 80), "(no qubits)\n");
  EXPECT_EQ(text(text_ops(2, {}), 80), "q0: ──\n\nq1: ──\n");
}

// Below 20 the drawing is that of 20; blocks are cut to the room a width
// leaves beside the labels (R = W - L - 4, at least 8).
TEST(TextDrawing, WidthsBelowTwentyDrawAsTwenty) {
  const qasm::Program program = text_ops(1, text_line_of_gates(10));
  const std::string at20 = text(program, 20);
  for (std::uint32_t narrow : {0u, 1u, 19u}) EXPECT_EQ(text(program, narrow), at20) << narrow;
  // At 20, L = 2 and R = 14: four columns of 3 per block (12), ten columns in three blocks.
  EXPECT_EQ(at20,
            "q0: ──H──X──Y──Z──\n"
            "\n"
            "q0: ──H──X──Y──Z──\n"
            "\n"
            "q0: ──H──X──\n");
  // At 21, R = 15: five columns per block.
  EXPECT_EQ(text(program, 21),
            "q0: ──H──X──Y──Z──H──\n"
            "\n"
            "q0: ──X──Y──Z──H──X──\n");
}

TEST(TextDrawing, AColumnWiderThanTheRoomStandsAlone) {
  const std::string drawn = text(text_ops(1, {Op{Kind::U, {0}, {0.1, 0.2, 0.3}}, Op{Kind::H, {0}, {}}}), 0);
  EXPECT_EQ(drawn,
            "q0: ──U(0.1,0.2,0.3)──\n"
            "\n"
            "q0: ──H──\n");
}

TEST(TextDrawing, ElevenQubitsWidenTheLabels) {
  const std::string drawn = text(text_ops(11, {Op{Kind::X, {10}, {}}}), 80);
  EXPECT_EQ(drawn.substr(0, drawn.find('\n')), " q0: ─────");
  EXPECT_NE(drawn.find("\n q9: ─────\n"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("\nq10: ──X──\n"), std::string::npos) << drawn;
}

TEST(TextDrawing, CrossingsLabelsAndCentring) {
  // The empty qubit between the ends of a joined item is crossed; a
  // two-character label in a three-wide column takes the odd stroke right.
  // A qubit outside every joined span keeps its plain wire.
  EXPECT_EQ(text(text_ops(4, {Op{Kind::Cx, {0, 2}, {}}}), 80),
            "q0: ──●──\n"
            "      │\n"
            "q1: ──┼──\n"
            "      │\n"
            "q2: ──⊕──\n"
            "\n"
            "q3: ─────\n");
  EXPECT_EQ(text(text_ops(2, {Op{Kind::Sdg, {0}, {}}, Op{Kind::Sxdg, {1}, {}}}), 80),
            "q0: ──S†───\n"
            "\n"
            "q1: ──√X†──\n");
}

TEST(TextDrawing, TheLegendFollowsTheLastBlock) {
  const std::string drawn = text(text_program("qubit[2] q;\nbit[2] c;\nc[0] = measure q[0];\nc[1] = measure q[1];\n"
                                              "if (c[0] == 1) { x q[1]; }\nif (c[1] == 1) { z q[0]; }\n"),
                                 80);
  EXPECT_NE(drawn.find("──\n?1  if bit 0 = 1\n?2  if bit 1 = 1\n"), std::string::npos) << drawn;
  EXPECT_EQ(drawn.substr(drawn.size() - 1), "\n");
}

}  // namespace
}  // namespace kiv_zuverur::engine::draw
