/*
 * Checks how programs become counted steps: ladders and their shared ancillas, controlled phases,
 * native entries that cannot be taken, and control flow. Programs given as text pass through the
 * reader and have their whole gates written out before they are lowered. Programs built by hand
 * set native entries and jump targets directly, including ranges that do not fit. Most
 * expectations are read from a tally of the step kinds.
 */
#include "engine/estimate/count.hpp"

#include <gtest/gtest.h>

#include <string>

#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::estimate::count {
namespace {

using qasm::Kind;
using qasm::Native;
using qasm::Op;

// `gates` counts each gate step, so it includes the four kinds above that have their own field;
// `toffolis` means ccx, with ccz kept apart.
struct Tally {
  std::size_t toffolis = 0;
  std::size_t ccz = 0;
  std::size_t cx = 0;
  std::size_t rz = 0;
  std::size_t measurements = 0;
  std::size_t gates = 0;
};

Tally tally(const Lowered& lowered) {
  Tally t;
  for (const Step& step : lowered.steps) {
    if (const auto* op = std::get_if<Op>(&step)) {
      ++t.gates;
      t.toffolis += op->kind == Kind::Ccx;
      t.ccz += op->kind == Kind::Ccz;
      t.cx += op->kind == Kind::Cx;
      t.rz += op->kind == Kind::Rz;
    } else {
      ++t.measurements;
    }
  }
  return t;
}

// The program as the estimate reads it: whole gates written out first.
Lowered lowered_text(const std::string& body) {
  auto read = qasm::parse("OPENQASM 3.0;\ninclude \"stdgates.inc\";\n" + body);
  EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().message);
  auto written = read->lowered_lines();
  EXPECT_TRUE(written.ok());
  auto lowered = lower_program(written->first);
  EXPECT_TRUE(lowered.ok()) << (lowered.ok() ? "" : lowered.error().message);
  return std::move(lowered).value();
}

TEST(CountLowering, GatesUnderControlsBecomeToffoliLaddersOverSharedAncillas) {
  // X under k controls costs 2k − 3 Toffolis: five controls cost 7, so the two such gates cost 14
  // while sharing the same 3 ancillas. Z adds H gates but no Toffoli. The phase under two controls
  // ands three qubits with 2 Toffolis and undoes it with 2 more. A plain ccx and a cswap make no
  // ladder.
  const struct {
    const char* body;
    std::size_t toffolis;
    std::uint32_t ancillas;
    std::uint64_t ladders;
  } cases[] = {
      {"qubit[3] q;\nccx q[0], q[1], q[2];\n", 1, 0, 0},
      {"qubit[4] q;\nctrl(3) @ x q[0], q[1], q[2], q[3];\n", 3, 1, 1},
      {"qubit[5] q;\nctrl(4) @ x q[0], q[1], q[2], q[3], q[4];\n", 5, 2, 1},
      {"qubit[6] q;\nctrl(5) @ x q[0], q[1], q[2], q[3], q[4], q[5];\nctrl(5) @ x q[1], q[2], q[3], q[4], q[5], "
       "q[0];\n",
       14, 3, 2},
      {"qubit[4] q;\nctrl(3) @ z q[0], q[1], q[2], q[3];\n", 3, 1, 1},
      {"qubit[3] q;\nctrl(2) @ p(0.1) q[0], q[1], q[2];\n", 4, 2, 1},
      {"qubit[3] q;\ncswap q[0], q[1], q[2];\n", 1, 0, 0},
  };
  for (const auto& c : cases) {
    const Lowered lowered = lowered_text(c.body);
    EXPECT_EQ(tally(lowered).toffolis, c.toffolis) << c.body;
    EXPECT_EQ(lowered.ancillas, c.ancillas) << c.body;
    EXPECT_EQ(lowered.ladders, c.ladders) << c.body;
  }
}

TEST(CountLowering, AControlledPhaseLandsOnTheLastAncilla) {
  const Lowered rotation = lowered_text("qubit[3] q;\nctrl(2) @ p(0.1) q[0], q[1], q[2];\n");
  ASSERT_EQ(rotation.ancillas, 2u);
  EXPECT_EQ(tally(rotation).rz, 1u);
  bool on_last = false;
  for (const Step& step : rotation.steps) {
    // Three program qubits put the ancillas at 3 and 4, and the AND of both controls and the
    // target ends in the second. The flag keeps the result of the last rz, which is enough because
    // exactly one was asserted above.
    if (const auto* op = std::get_if<Op>(&step); op && op->kind == Kind::Rz) on_last = op->qubits[0] == 3 + 1;
  }
  EXPECT_TRUE(on_last);
  // A phase of π/4 is a T gate, so no rz remains, while the four Toffolis around it stay.
  const Lowered exact = lowered_text("qubit[3] q;\nctrl(2) @ p(pi/4) q[0], q[1], q[2];\n");
  EXPECT_EQ(tally(exact).rz, 0u);
  EXPECT_EQ(tally(exact).toffolis, 4u);
}

TEST(CountLowering, EntriesThatDoNotFitAreCountedAsWritten) {
  // Three ops written for a Z under two controls: kinds 0 to 3 need three
  // controls to be taken, and a range must be sound and not overlap.
  qasm::Program program;
  program.qubit_count = 3;
  program.ops = {Op{Kind::H, {2}, {}}, Op{Kind::Ccx, {0, 1, 2}, {}}, Op{Kind::H, {2}, {}}};
  // The values are the controls, the first op, the end op, the angle, the target and the base.
  // This range covers the three ops exactly, so the number of controls alone decides.
  const Native z_under_two{{0, 1}, 0, 3, 0.0, 2, Native::Base::Z};
  const Native inverted{{0, 1, 2}, 2, 1, 0.0, 2, Native::Base::X};
  // The program has three ops, so an end of 4 lies one past the last allowed.
  const Native beyond{{0, 1, 2}, 0, 4, 0.0, 2, Native::Base::X};
  const Native taken{{0, 1, 3}, 0, 2, 0.0, 2, Native::Base::X};
  // Shares op 1 with the entry before it. The first entry's ladder gives 3 Toffolis and the op
  // left over is an H, so the total is 3; taking both would give 6.
  const Native overlapping{{0, 1, 3}, 1, 3, 0.0, 2, Native::Base::X};
  const struct {
    std::vector<Native> natives;
    std::size_t toffolis;
    std::uint64_t ladders;
  } cases[] = {
      {{z_under_two}, 1, 0},
      {{inverted}, 1, 0},
      {{beyond}, 1, 0},
      {{taken, overlapping}, 3, 1},
  };
  for (const auto& c : cases) {
    program.extra.natives = c.natives;
    const auto lowered = lower_program(program);
    ASSERT_TRUE(lowered.ok());
    EXPECT_EQ(tally(*lowered).toffolis, c.toffolis);
    EXPECT_EQ(lowered->ladders, c.ladders);
  }
}

TEST(CountLowering, ResetsMeasurementsAndForwardBranchesAreWalkedOnce) {
  // The branch body holds the program's single T gate, which must be counted once although a run
  // may skip it.
  const Lowered walked = lowered_text(
      "qubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\nif (c[0]) { x q[1]; t q[1]; }\nreset q[0];\n"
      "c[1] = measure q[1];\n");
  EXPECT_TRUE(walked.branches);
  EXPECT_EQ(walked.resets, 1u);
  // The two measurements and the reset's own.
  EXPECT_EQ(tally(walked).measurements, 3u);
  std::size_t t_gates = 0;
  for (const Step& step : walked.steps) {
    if (const auto* op = std::get_if<Op>(&step)) t_gates += op->kind == Kind::T;
  }
  EXPECT_EQ(t_gates, 1u);

  const Lowered plain = lowered_text("qubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\nc[1] = measure q[1];\n");
  ASSERT_GE(plain.steps.size(), 2u);
  // Measurements keep the program's order: qubit 0, then qubit 1, with nothing after them.
  EXPECT_EQ(std::get<Measured>(plain.steps[plain.steps.size() - 2]).qubit, 0u);
  EXPECT_EQ(std::get<Measured>(plain.steps.back()).qubit, 1u);
  EXPECT_FALSE(plain.branches);
}

TEST(CountLowering, AJumpThatDoesNotGoForwardIsRefused) {
  qasm::Program program;
  program.qubit_count = 1;
  program.ops = {Op{Kind::H, {0}, {}}};
  const struct {
    std::size_t at;
    qasm::Instr jump;
    const char* message;
  } cases[] = {
      {5, qasm::instr::Jump{2},
       "step 5 jumps back to step 2: the program loops on what it measured, and no count bounds it [QE02]"},
      {3, qasm::instr::Branch{{0}, 1, 1, 3},
       "step 3 jumps back to step 3: the program loops on what it measured, and no count bounds it [QE02]"},
  };
  for (const auto& c : cases) {
    // Filling with `at` gate steps puts the jump at index `at`, the step number its message must
    // name. The second case targets itself, which is not forward either.
    std::vector<qasm::Instr> steps(c.at, qasm::instr::Gate{0});
    steps.push_back(c.jump);
    program.steps = steps;
    const auto lowered = lower_program(program);
    ASSERT_FALSE(lowered.ok());
    EXPECT_EQ(lowered.error().message, c.message);
  }
  // The branch at step 1 goes forward to step 3. A run that takes it skips step 2, yet both gates
  // are counted.
  std::vector<qasm::Instr> forward{qasm::instr::Measure{0, 0}, qasm::instr::Branch{{0}, 1, 1, 3},
                                   qasm::instr::Gate{0}, qasm::instr::Gate{0}};
  program.steps = forward;
  const auto lowered = lower_program(program);
  ASSERT_TRUE(lowered.ok());
  EXPECT_TRUE(lowered->branches);
  EXPECT_EQ(tally(*lowered).gates, 2u);
}

TEST(CountLowering, LaddersComputeTheAndAndUndoIt) {
  const std::vector<std::uint32_t> controls{0, 1, 2, 3};
  // Four controls need 2 ancillas, so 12 is one to spare and must not appear in the result.
  const std::vector<std::uint32_t> ancillas{10, 11, 12};
  const std::vector<Op> x = ladder(controls, 4, ancillas);
  // The middle Toffoli acts on the target, and the gates after it mirror those before it: 2·4 − 3
  // = 5 in all.
  const std::vector<Op> expected{Op{Kind::Ccx, {0, 1, 10}, {}}, Op{Kind::Ccx, {10, 2, 11}, {}},
                                 Op{Kind::Ccx, {11, 3, 4}, {}}, Op{Kind::Ccx, {10, 2, 11}, {}},
                                 Op{Kind::Ccx, {0, 1, 10}, {}}};
  EXPECT_EQ(x, expected);
  EXPECT_EQ(and_ladder(std::vector<std::uint32_t>{5, 6}, ancillas), (std::vector<Op>{Op{Kind::Ccx, {5, 6, 10}, {}}}));
}

}  // namespace
}  // namespace kiv_zuverur::engine::estimate::count
