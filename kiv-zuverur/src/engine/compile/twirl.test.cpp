/*
 * Checks the twirl pass at two levels: through the registered pass, where a seed decides the
 * frames, and through twirl_window, where the frame is given outright. Expected circuits are
 * written gate by gate, so both the Paulis and their order are fixed. The larger circuit checks
 * bounds and counts instead, since its draws are not spelled out.
 */
#include "engine/compile/twirl.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/compile/blocks.hpp"
#include "engine/compile/fixture.test.hpp"

namespace kiv_zuverur::engine::compile {
namespace {

using qasm::Kind;
using qasm::Op;
using fixture::gate_op;

// An empty seed is handed on as it is, which leaves the choice of default to the pass.
PassOutput twirled_with(std::optional<std::uint64_t> seed, const std::vector<Op>& ops, std::uint32_t qubits = 2) {
  Options options;
  options.twirl = seed;
  Result<PassOutput> out = builtin_pass("twirl", PassInput{ops, &options, 0.0, qubits});
  EXPECT_TRUE(out.ok());
  return std::move(out).value();
}

TEST(TwirlPass, FramesEachCliffordPairByTheSeededDraws) {
  // Two equal gates show that each gate takes a fresh draw, not one frame for the whole run.
  const std::vector<Op> two_cx = {gate_op(Kind::Cx, {0, 1}), gate_op(Kind::Cx, {0, 1})};
  // Frame 9 is 1001 in bits: x on the control and z on the target. Through the cx, x becomes x on
  // both qubits and z becomes z on both, and their product is y on both, as the second window
  // ends.
  const struct {
    const char* what;
    std::optional<std::uint64_t> seed;
    std::vector<Op> out;
    std::uint64_t frames_checked;
  } cases[] = {
      {"seed 1 draws frames 8 then 9",
       1,
       {gate_op(Kind::X, {0}), gate_op(Kind::Cx, {0, 1}), gate_op(Kind::X, {0}), gate_op(Kind::X, {1}),
        gate_op(Kind::X, {0}), gate_op(Kind::Z, {1}), gate_op(Kind::Cx, {0, 1}), gate_op(Kind::Y, {0}),
        gate_op(Kind::Y, {1})},
       2},
      {"no seed is seed 1",
       std::nullopt,
       {gate_op(Kind::X, {0}), gate_op(Kind::Cx, {0, 1}), gate_op(Kind::X, {0}), gate_op(Kind::X, {1}),
        gate_op(Kind::X, {0}), gate_op(Kind::Z, {1}), gate_op(Kind::Cx, {0, 1}), gate_op(Kind::Y, {0}),
        gate_op(Kind::Y, {1})},
       2},
      // Frame 0 leaves the first gate bare; frame 11 is x before the
      // control and y before the target, y and z after them.
      {"seed 2 draws frames 0 then 11",
       2,
       {gate_op(Kind::Cx, {0, 1}), gate_op(Kind::X, {0}), gate_op(Kind::Y, {1}), gate_op(Kind::Cx, {0, 1}),
        gate_op(Kind::Y, {0}), gate_op(Kind::Z, {1})},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PassOutput out = twirled_with(c.seed, two_cx);
    EXPECT_EQ(out.ops, c.out);
    EXPECT_EQ(out.record["verdict"], "proof");
    EXPECT_EQ(out.record["seed"], c.seed.value_or(1));
    EXPECT_EQ(out.record["twirled"], 2);
    // Counts distinct pairs of gate kind and frame, not gates; it is 2 here because the two draws
    // differ.
    EXPECT_EQ(out.record["frames_checked"], c.frames_checked);
    EXPECT_EQ(out.distance, 0.0);
    // The generator is built anew in each call, so a second run with the same seed must repeat the
    // first.
    EXPECT_EQ(twirled_with(c.seed, two_cx).ops, out.ops);
  }
}

// The cy acts on two qubits and still passes unframed, so the qubit count alone does not select a
// gate.
TEST(TwirlPass, LeavesAProgramWithoutPairGatesAsItIs) {
  // Only cx, cz and swap draw a frame; other two- and three-qubit gates pass.
  const std::vector<Op> ops = {gate_op(Kind::H, {0}), gate_op(Kind::Ccx, {0, 1, 2}), gate_op(Kind::Cy, {2, 1}),
                               gate_op(Kind::Rz, {1}, {0.3})};
  const PassOutput out = twirled_with(7, ops, 3);
  EXPECT_EQ(out.ops, ops);
  // With nothing to prove gate by gate the verdict is still "proof", and the whole-circuit check
  // runs all the same.
  EXPECT_EQ(out.record["verdict"], "proof");
  EXPECT_EQ(out.record["twirled"], 0);
  EXPECT_EQ(out.record["frames_checked"], 0);
  EXPECT_TRUE(out.record.contains("whole"));
}

TEST(TwirlPass, ManyGatesNeedAtMostOneProofPerKindAndFrame) {
  std::vector<Op> ops;
  for (int i = 0; i < 200; ++i) {
    ops.push_back(gate_op(Kind::Cx, {0, 1}));
    ops.push_back(gate_op(Kind::Cz, {1, 2}));
    ops.push_back(gate_op(Kind::Swap, {2, 0}));
  }
  const PassOutput out = twirled_with(5, ops, 3);
  EXPECT_EQ(out.record["verdict"], "proof");
  EXPECT_EQ(out.record["twirled"], 600);
  // 3 kinds times 16 frames is 48, however many of the 600 gates repeat a pair. More than 3 shows
  // that at least one kind drew more than one frame.
  EXPECT_LE(out.record["frames_checked"].get<std::uint64_t>(), 48u);
  EXPECT_GT(out.record["frames_checked"].get<std::uint64_t>(), 3u);
  // Only "different" makes the pass reject, so a whole check that reaches no decision is accepted
  // here too.
  EXPECT_NE(out.record["whole"]["verdict"], "different");
}

TEST(TwirlPass, CarriesEachFrameThroughItsGate) {
  // Frame bits follow the order in which the gate lists its qubits, not their indices: for cx {3,
  // 1}, frame 1 is z on qubit 1, the target.
  const struct {
    const char* what;
    Op gate;
    unsigned frame;
    std::vector<Op> window;
  } cases[] = {
      {"x on a cx's control spreads to its target",
       gate_op(Kind::Cx, {0, 1}),
       8,
       {gate_op(Kind::X, {0}), gate_op(Kind::Cx, {0, 1}), gate_op(Kind::X, {0}), gate_op(Kind::X, {1})}},
      {"z on a cx's target comes back on its control",
       gate_op(Kind::Cx, {3, 1}),
       1,
       {gate_op(Kind::Z, {1}), gate_op(Kind::Cx, {3, 1}), gate_op(Kind::Z, {3}), gate_op(Kind::Z, {1})}},
      {"x on a cz's second qubit adds z on its first",
       gate_op(Kind::Cz, {2, 5}),
       2,
       {gate_op(Kind::X, {5}), gate_op(Kind::Cz, {2, 5}), gate_op(Kind::Z, {2}), gate_op(Kind::X, {5})}},
      {"a swap moves z to the other qubit",
       gate_op(Kind::Swap, {0, 1}),
       4,
       {gate_op(Kind::Z, {0}), gate_op(Kind::Swap, {0, 1}), gate_op(Kind::Z, {1})}},
      {"y on both of a swap's qubits", gate_op(Kind::Swap, {4, 2}), 15,
       {gate_op(Kind::Y, {4}), gate_op(Kind::Y, {2}), gate_op(Kind::Swap, {4, 2}), gate_op(Kind::Y, {4}),
        gate_op(Kind::Y, {2})}},
      {"frame 0 is the gate alone", gate_op(Kind::Cz, {0, 1}), 0, {gate_op(Kind::Cz, {0, 1})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Op> window = twirl_window(c.gate, c.frame);
    EXPECT_EQ(window, c.window);
    const Op bare[] = {c.gate};
    // Backs the handwritten window with an equivalence check, so a wrong expectation cannot agree
    // with an equally wrong result.
    EXPECT_TRUE(window_equal(window, bare));
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
