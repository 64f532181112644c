/*
 * Checks the wording of labels, step descriptions and accuracy statements without running a
 * debugger. `described` assembles a prepared program directly from operations, steps and lines, so
 * each kind of step can be placed at will, even in an order that no path would follow. Step
 * descriptions are compared as dumped JSON, which fixes the order of the keys as well as their
 * values.
 */
#include "engine/debug/describe.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/debug/prepare.hpp"

namespace kiv_zuverur::engine::debug {
namespace {

using qasm::Kind;
using qasm::Op;

// A prepared program of the given ops and steps, each step on the given line.
Prepared described(std::vector<Op> ops, std::vector<qasm::Instr> steps,
                   std::vector<std::optional<std::size_t>> lines, std::vector<bool> finals = {}) {
  Prepared prepared;
  prepared.program.qubit_count = 3;
  prepared.program.bit_count = 1;
  prepared.program.ops = std::move(ops);
  prepared.steps = std::move(steps);
  prepared.step_lines = std::move(lines);
  // Leaving `finals` out marks each step as not final. The size is read from `prepared.steps`, so
  // this has to come after the steps are moved in.
  prepared.final_flags = finals.empty() ? std::vector<bool>(prepared.steps.size(), false) : std::move(finals);
  return prepared;
}

TEST(DebugDescribe, DescribesEachKindOfStep) {
  namespace step = qasm::instr;
  // The branch's bits, value and targets and the jump's target are given here but appear in
  // neither description. Four lines are listed for five steps, which leaves the measurement
  // without one.
  const Prepared prepared =
      described({Op{Kind::H, {0}, {}}},
                {step::Gate{0}, step::Reset{2}, step::Branch{{0}, 1, 1, 4}, step::Jump{5}, step::Measure{1, 0}},
                {3, 4, 6, 7}, {false, false, false, false, true});
  EXPECT_EQ(prepared.describe(0).dump(),
            R"({"step":0,"kind":"gate","op":0,"line":3,"label":"h q0","qubits":[0]})");
  EXPECT_EQ(prepared.describe(1).dump(), R"({"step":1,"kind":"reset","line":4,"label":"reset q2","qubits":[2]})");
  EXPECT_EQ(prepared.describe(2).dump(), R"({"step":2,"kind":"jump","line":6})");
  EXPECT_EQ(prepared.describe(3).dump(), R"({"step":3,"kind":"jump","line":7})");
  // Past the step lines: no line.
  EXPECT_EQ(prepared.describe(4).dump(),
            R"({"step":4,"kind":"measure","line":null,"label":"measure q1 into bit 0","qubits":[1],"bit":0,)"
            R"("final":true})");
}

TEST(DebugDescribe, LabelsOperationsWithTheirAnglesAndQubits) {
  const double pi = std::numbers::pi;
  EXPECT_EQ(op_label(Op{Kind::U, {0}, {pi / 2, 0.0, pi}}), "u(π/2, 0, π) q0");
  EXPECT_EQ(op_label(Op{Kind::Cx, {0, 1}, {}}), "cx q0, q1");
  EXPECT_EQ(op_label(Op{Kind::Rz, {2}, {0.1}}), "rz(0.1) q2");
  EXPECT_EQ(op_label(Op{Kind::Id, {4}, {}}), "id q4");
  EXPECT_EQ(op_label(Op{Kind::Cswap, {0, 1, 2}, {}}), "cswap q0, q1, q2");
  // A gate held whole under further controls: its kind's name, controls first.
  EXPECT_EQ(op_label(Op{Kind::X, {3, 4, 0}, {}}), "x q3, q4, q0");
}

TEST(DebugDescribe, StatesEachMethodsAccuracy) {
  const Json exact = Method(Method::exact).accuracy();
  EXPECT_EQ(exact["class"], "bit-exact");
  EXPECT_EQ(exact.begin().key(), "class");
  EXPECT_EQ(Method(Method::statevector).accuracy()["class"], "exact");
  EXPECT_EQ(Method(Method::density_matrix).accuracy()["class"], "exact");
  // Both methods share the class "exact", so the note alone tells a reader which of the two is
  // meant.
  EXPECT_NE(Method(Method::density_matrix).accuracy()["note"], Method(Method::statevector).accuracy()["note"]);
}

}  // namespace
}  // namespace kiv_zuverur::engine::debug
