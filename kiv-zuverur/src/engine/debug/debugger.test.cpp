/*
 * Walks small programs with the debugger and checks the decisions, marks and refusals met on the
 * way. Programs come from OpenQASM text through `prepared_for` where source lines, noise or
 * branches matter, and from `stepped_by_hand` where a path must be long or visit the same gates
 * again. `started` turns either into a debugger, `step` or `go_to` drives it, and its public
 * fields are then compared, probabilities and states exactly rather than within a tolerance.
 */
#include "engine/debug/debugger.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/debug/prepared.test.hpp"

namespace kiv_zuverur::engine::debug {
namespace {

using qasm::Kind;
using qasm::Op;

// A statevector program of `ops` whose steps visit them by index, with a
// measurement (qubit, bit) wherever `steps` holds -1 - qubit.
Prepared stepped_by_hand(std::uint32_t qubits, std::vector<Op> ops, const std::vector<long>& steps) {
  Prepared prepared;
  prepared.method = Method::statevector;
  prepared.program.qubit_count = qubits;
  prepared.program.bit_count = qubits;
  // The matrices are read from `ops` before it is moved into the program, and stand index for
  // index beside the operations.
  for (const Op& op : ops) prepared.matrices.push_back(op.matrix().value());
  prepared.program.ops = std::move(ops);
  for (const long s : steps) {
    if (s >= 0) {
      prepared.steps.emplace_back(qasm::instr::Gate{static_cast<std::size_t>(s)});
    } else {
      // Qubit 0 is written -1 and qubit 1 is written -2, since 0 already means the first gate: -1
      // - (-2) gives 1. The bit takes the same number, which is why the program has as many bits
      // as qubits.
      const auto q = static_cast<std::uint32_t>(-1 - s);
      prepared.steps.emplace_back(qasm::instr::Measure{q, q});
    }
  }
  prepared.step_lines.assign(prepared.steps.size(), std::nullopt);
  prepared.final_flags.assign(prepared.steps.size(), false);
  return prepared;
}

// One identity gate visited `steps` times: the path can have any length while the program holds a
// single operation, and it meets no decision.
Prepared identity_path(std::size_t steps) { return stepped_by_hand(1, {Op{Kind::Id, {0}, {}}}, std::vector<long>(steps, 0)); }

Debugger started(Prepared prepared, std::vector<std::uint8_t> requested = {}) {
  auto debugger = Debugger::start(std::move(prepared), std::move(requested));
  if (!debugger.ok()) ADD_FAILURE() << debugger.error().message;
  return std::move(debugger).value();
}

// Steps to the end of the path; the failure's message, or "" at the end.
std::string run_out(Debugger& debugger) {
  for (;;) {
    auto ran = debugger.step();
    if (!ran.ok()) return ran.error().message;
    if (!*ran) return "";
  }
}

constexpr const char* kMeasurePlus = "qubit q;\nbit c;\nh q;\nc = measure q;\n";

TEST(DebugStepping, SettlesEachMeasurementAndRecordsIt) {
  struct Case {
    const char* body;
    std::vector<std::uint8_t> requested;
    std::uint8_t outcome;
    const char* by;
    double p;
  };
  // An even chance falls to 0 unless 1 is asked for. A qubit sure of its value is "certain"
  // without a request, whether it reads 0 or 1.
  const Case cases[] = {
      {kMeasurePlus, {}, 0, "likelier", 0.5},
      {kMeasurePlus, {1}, 1, "recorded", 0.5},
      {"qubit q;\nbit c;\nx q;\nc = measure q;\n", {}, 1, "certain", 1.0},
      {"qubit q;\nbit c;\nid q;\nc = measure q;\n", {}, 0, "certain", 1.0},
  };
  for (const Case& c : cases) {
    Debugger debugger = started(prepared_for(c.body), c.requested);
    EXPECT_EQ(run_out(debugger), "") << c.body;
    ASSERT_EQ(debugger.decisions.size(), 1u) << c.body;
    const Decision& d = debugger.decisions[0];
    EXPECT_EQ(d.outcome, c.outcome) << c.body;
    EXPECT_EQ(d.by, c.by) << c.body;
    EXPECT_EQ(d.p, c.p) << c.body;
    EXPECT_EQ(d.kind, "measure");
    EXPECT_EQ(d.bit, std::optional<std::uint32_t>(0));
    EXPECT_EQ(d.line, std::optional<std::size_t>(5));
    // One gate ran before the measurement, and a decision keeps the position from before its own
    // step.
    EXPECT_EQ(d.position, 1u);
    EXPECT_EQ(debugger.weight, c.p) << c.body;
    EXPECT_EQ(debugger.bits, std::vector<std::uint8_t>{c.outcome}) << c.body;
    EXPECT_EQ(debugger.state.prob_one(0), c.outcome) << c.body;
  }
}

TEST(DebugStepping, AnImpossibleRequestedOutcomeStopsAtItsStep) {
  Debugger debugger = started(prepared_for("qubit q;\nbit c;\nid q;\nc = measure q;\n"), {1});
  EXPECT_EQ(run_out(debugger),
            "outcome 1 for the measurement of q0 on line 5 (decision 1) has probability 0 on this path");
  // The gate ran and the measurement did not: position and next step both stay at 1, no decision
  // is added, and the bit keeps its initial 0.
  EXPECT_EQ(debugger.position, 1u);
  EXPECT_EQ(debugger.next, 1u);
  EXPECT_TRUE(debugger.decisions.empty());
  EXPECT_EQ(debugger.bits, std::vector<std::uint8_t>{0});
}

TEST(DebugStepping, ResetsDecideOnPureStatesAndMixOnTheDensityMatrix) {
  // The reader measures a program that measures nothing at its end.
  const char* body = "qubit q;\nx q;\nreset q;\n";
  Debugger pure = started(prepared_for(body, "statevector"));
  EXPECT_EQ(run_out(pure), "");
  ASSERT_EQ(pure.decisions.size(), 2u);
  EXPECT_EQ(pure.decisions[0].kind, "reset");
  EXPECT_EQ(pure.decisions[0].outcome, 1);
  EXPECT_EQ(pure.decisions[0].by, "certain");
  EXPECT_FALSE(pure.decisions[0].bit.has_value());
  EXPECT_EQ(pure.decisions[1].kind, "measure");
  EXPECT_EQ(pure.decisions[1].outcome, 0);

  Debugger mixed = started(prepared_for("qubit q;\nh q;\nreset q;\n", "density_matrix"));
  // Stops after the gate and the reset, before the added measurement can make a decision. The
  // reset sends both halves of the mixture to 0, so no probability is multiplied into the weight.
  ASSERT_TRUE(mixed.go_to(2).ok());
  EXPECT_TRUE(mixed.decisions.empty());
  EXPECT_EQ(mixed.weight, 1.0);
  EXPECT_EQ(mixed.state.prob_one(0), 0.0);
}

TEST(DebugStepping, UnderReadoutNoiseAPathMayBeTheNoisesAlone) {
  Debugger debugger = started(
      prepared_for("qubit q;\nbit c;\nid q;\nc = measure q;\n", "auto", R"({"readout": 0.1})"), {1});
  ASSERT_TRUE(debugger.ideal.has_value());
  EXPECT_EQ(run_out(debugger), "");
  ASSERT_EQ(debugger.decisions.size(), 1u);
  // The qubit is surely 0, so a 1 can only be a misread, with probability 0.1. Taking it leaves
  // the density matrix wholly at its first entry, while the noiseless state, which cannot read 1,
  // is dropped with a note.
  EXPECT_EQ(debugger.decisions[0].p, 0.1);
  EXPECT_EQ(debugger.decisions[0].outcome, 1);
  EXPECT_EQ(debugger.state.prob_one(0), 0.0);
  const Rho& rho = std::get<Rho>(debugger.state.form);
  EXPECT_EQ(rho.vector.re[0], 1.0);
  EXPECT_FALSE(debugger.ideal.has_value());
  EXPECT_EQ(debugger.note, "without noise the measurement of q0 on line 5 cannot read 1: this path is the noise's alone");

  // The noise-free state follows a reset whose outcome it is sure of, and
  // stops where its own path would branch.
  Debugger certain = started(prepared_for("qubit q;\nx q;\nreset q;\n", "auto", R"({"dephasing": 0.1})"));
  EXPECT_EQ(run_out(certain), "");
  ASSERT_TRUE(certain.ideal.has_value());
  EXPECT_EQ(certain.ideal->re[0], 1.0);
  Debugger branching = started(prepared_for("qubit q;\nh q;\nreset q;\n", "auto", R"({"dephasing": 0.1})"));
  EXPECT_EQ(run_out(branching), "");
  EXPECT_FALSE(branching.ideal.has_value());
  EXPECT_EQ(branching.note, "the noiseless state branches at the reset of q0 (step 1), which the density matrix "
                            "mixes; it is not drawn past it");
}

TEST(DebugStepping, BranchesFollowTheMeasuredBit) {
  for (const bool set : {false, true}) {
    const std::string body = std::string("qubit[2] q;\nbit c;\n") + (set ? "x q[0];\n" : "id q[0];\n") +
                             "c = measure q[0];\nif (c == 1) { x q[1]; }\nh q[0];\n";
    Debugger debugger = started(prepared_for(body));
    EXPECT_EQ(run_out(debugger), "");
    EXPECT_EQ(debugger.state.prob_one(1), set ? 1.0 : 0.0);
    // The branch itself is not counted: `x`, measure, `x`, `h` make 4 steps, and passing over the
    // conditional gate makes 3.
    EXPECT_EQ(debugger.position, set ? 4u : 3u);
  }
}

TEST(DebugStepping, MarksThinOutAsThePathGrows) {
  Debugger debugger = started(identity_path(1100));
  ASSERT_EQ(debugger.marks.size(), 1u);
  // At a spacing of 16, positions 0 to 1008 fill the 64 marks. The one due at 1024 would be the
  // 65th, so the spacing doubles to 32 and the marks left are 0, 32 and so on up to 1024, which
  // makes 33.
  ASSERT_TRUE(debugger.go_to(1025).ok());
  EXPECT_EQ(debugger.interval, 32u);
  ASSERT_EQ(debugger.marks.size(), 33u);
  for (std::size_t i = 0; i < 33; ++i) EXPECT_EQ(debugger.marks[i].position, 32 * i);
}

TEST(DebugStepping, GoingPastTheEndStopsThere) {
  Debugger debugger = started(identity_path(2));
  ASSERT_TRUE(debugger.go_to(3).ok());
  EXPECT_EQ(debugger.position, 2u);
  EXPECT_EQ(debugger.executed, (std::vector<std::size_t>{0, 1}));
}

TEST(DebugStepping, GoingBackReplaysTheSamePath) {
  // Gates and uncertain measurements over two qubits, repeated.
  std::vector<long> pattern = {0, 1, 2, -1, 3, -2};
  std::vector<long> steps;
  for (int r = 0; r < 200; ++r) steps.insert(steps.end(), pattern.begin(), pattern.end());
  const Prepared prepared = stepped_by_hand(
      2, {Op{Kind::H, {0}, {}}, Op{Kind::T, {0}, {}}, Op{Kind::Cx, {0, 1}, {}}, Op{Kind::Ry, {1}, {0.3}}}, steps);

  Debugger walked = started(prepared);
  ASSERT_TRUE(walked.go_to(1000).ok());
  const std::vector<std::uint8_t> far = walked.state.bytes();
  const std::vector<std::uint8_t> far_bits = walked.bits;
  // Ten steps are one round of six and four of the next, with three measurements among them. The
  // first mark after the start would stand at 16, so going back to 10 restores position 0 and
  // replays; bits, weight, executed steps and decisions must shrink back with the state.
  ASSERT_TRUE(walked.go_to(10).ok());

  Debugger fresh = started(prepared);
  ASSERT_TRUE(fresh.go_to(10).ok());
  EXPECT_EQ(walked.position, 10u);
  EXPECT_EQ(walked.state.bytes(), fresh.state.bytes());
  EXPECT_EQ(walked.bits, fresh.bits);
  EXPECT_EQ(walked.weight, fresh.weight);
  EXPECT_EQ(walked.executed, fresh.executed);
  ASSERT_EQ(walked.decisions.size(), fresh.decisions.size());
  for (std::size_t i = 0; i < fresh.decisions.size(); ++i) {
    EXPECT_EQ(walked.decisions[i].outcome, fresh.decisions[i].outcome);
  }
  // And forward again to the same far state.
  ASSERT_TRUE(walked.go_to(1000).ok());
  EXPECT_EQ(walked.state.bytes(), far);
  EXPECT_EQ(walked.bits, far_bits);
}

TEST(DebugStepping, APathTakesAtMostTwoHundredThousandSteps) {
  // One step more than the limit, so that the refusal comes from the limit and not from the path's
  // end.
  Debugger debugger = started(identity_path(kMostPathSteps + 1));
  ASSERT_TRUE(debugger.go_to(kMostPathSteps).ok());
  EXPECT_EQ(debugger.position, kMostPathSteps);
  EXPECT_LE(debugger.marks.size(), kMostMarks);
  auto over = debugger.step();
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message, "the path is longer than the 200000 steps the debugger takes");
  EXPECT_EQ(debugger.position, kMostPathSteps);
}

TEST(DebugStepping, ReadsOutcomeTexts) {
  const std::string refusal =
      "give \"outcomes\" as a list of 0 and 1, one for each measurement in the order the path meets them [J003]";
  EXPECT_EQ(read_outcomes("0, 1, x").error().message, refusal);
  EXPECT_EQ(read_outcomes("2").error().message, refusal);
  EXPECT_EQ(*read_outcomes("1, 0"), (std::vector<std::uint8_t>{1, 0}));
  EXPECT_EQ(*read_outcomes("0 1,1\u00a0\n"), (std::vector<std::uint8_t>{0, 1, 1}));
  EXPECT_TRUE(read_outcomes("")->empty());
}

TEST(DebugStepping, StepLinesAreTheLinesOfGatesMeasurementsAndResets) {
  const Debugger debugger =
      started(prepared_for("qubit[2] q;\nh q[0];\nbit c;\nx q[1]; c = measure q[0];\n"));
  // `x` and the measurement share a line and give one entry; the declarations give none.
  EXPECT_EQ(debugger.step_lines(), (std::set<std::size_t>{3, 5}));
}

}  // namespace
}  // namespace kiv_zuverur::engine::debug
