#include "engine/draw/text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "qasm/program.hpp"
#include "qasm/read.hpp"

namespace kiv_zuverur::engine::draw {
namespace {

qasm::Program text_program(const std::string& body) {
  auto read = qasm::parse("OPENQASM 3.0;\ninclude \"stdgates.inc\";\n" + body);
  EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().message);
  return read.ok() ? *read : qasm::Program{};
}

TEST(TextDrawing, BellCircuitAsTheExampleDrawsIt) {
  EXPECT_EQ(text(text_program("qubit[2] q;\nh q[0];\ncx q[0], q[1];\n"), 80),
            "q0: ──H──●──\n"
            "         │\n"
            "q1: ─────⊕──\n");
}

TEST(TextDrawing, NoQubitsAndNoOperations) {
  EXPECT_EQ(text(qasm::Program{}, 80), "(no qubits)\n");
  EXPECT_EQ(text(text_program("qubit[2] q;\n"), 80), "q0: ──\n\nq1: ──\n");
}

// Below 20 the drawing is that of 20; blocks are cut to the room a width
// leaves beside the labels (R = W - L - 4, at least 8).
TEST(TextDrawing, WidthsBelowTwentyDrawAsTwenty) {
  const qasm::Program program = text_program("qubit q;\nh q; x q; y q; z q; h q; x q; y q; z q; h q; x q;\n");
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
  const std::string drawn = text(text_program("qubit q;\nu(0.1, 0.2, 0.3) q;\nh q;\n"), 0);
  EXPECT_EQ(drawn,
            "q0: ──U(0.1,0.2,0.3)──\n"
            "\n"
            "q0: ──H──\n");
}

TEST(TextDrawing, ElevenQubitsWidenTheLabels) {
  const std::string drawn = text(text_program("qubit[11] q;\nx q[10];\n"), 80);
  EXPECT_EQ(drawn.substr(0, drawn.find('\n')), " q0: ───");
  EXPECT_NE(drawn.find("\nq10: ──X──\n"), std::string::npos) << drawn;
}

TEST(TextDrawing, CrossingsLabelsAndCentring) {
  // The empty qubit between the ends of a joined item is crossed; a
  // two-character label in a three-wide column takes the odd stroke right.
  EXPECT_EQ(text(text_program("qubit[3] q;\ncx q[0], q[2];\n"), 80),
            "q0: ──●──\n"
            "      │\n"
            "q1: ──┼──\n"
            "      │\n"
            "q2: ──⊕──\n");
  EXPECT_EQ(text(text_program("qubit[2] q;\nsdg q[0];\nsxdg q[1];\n"), 80),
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
