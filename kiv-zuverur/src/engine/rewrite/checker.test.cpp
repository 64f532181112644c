#include "engine/rewrite/checker.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/rewrite/fixture.test.hpp"
#include "engine/rewrite/loop.hpp"
#include "engine/synth/mat.hpp"

namespace kiv_zuverur::engine::rewrite {
namespace {

using fixture::gates_of;
using fixture::lines_of;

TEST(Checker, CommutesByAxesWithoutAProofAndOtherwiseOnlyToRounding) {
  struct Case {
    const char* pair;
    bool commute;
  };
  const Case cases[] = {
      {"rz(0.3) q[0]; cx q[0], q[1];", true},     // both diagonal on the control
      {"rx(0.3) q[1]; cx q[0], q[1];", true},     // both about x on the target
      {"ry(0.3) q[1]; cry(0.2) q[0], q[1];", true},
      {"rzz(0.4) q[0], q[1]; cz q[1], q[2];", true},
      {"rx(0.3) q[0]; cx q[0], q[1];", false},
      {"ry(1e-4) q[0]; rz(pi) q[0];", false},     // off by 1e-4: no tolerance lets it pass
      {"rz(1e-9) q[0]; x q[0];", false},
      {"h q[0]; h q[0];", true},                  // the same gate, proved on the matrices
  };
  for (const Case& c : cases) {
    const std::vector<qasm::Op> ops = gates_of(c.pair);
    ASSERT_EQ(ops.size(), 2u) << c.pair;
    Checker checker;
    EXPECT_EQ(checker.commute(ops[0], ops[1]), c.commute) << c.pair;
  }
  // A pair commuting by its axes is settled without a proof to cache.
  Checker checker;
  const std::vector<qasm::Op> ops = gates_of("rz(0.3) q[0]; cz q[0], q[1];");
  EXPECT_TRUE(checker.commute(ops[0], ops[1]));
  EXPECT_EQ(checker.size(), 0u);
}

TEST(Checker, NoStepMovesARotationToTheWrongSideOfAHalfTurn) {
  // rz(π)·ry(θ) is ry(−θ)·rz(π): carrying the ry past unturned is wrong by
  // about θ, and so is dropping a rotation a little off a whole turn.
  for (const std::string body : {"rz(pi) q[0]; ry(1e-4) q[0]; rz(pi) q[0];",
                                 "h q[0]; ry(1e-4) q[0]; h q[0]; z q[0]; ry(1e-4) q[0]; z q[0];",
                                 "rz(pi/2) q[0]; rx(1e-5) q[0]; rz(-pi/2) q[0];"}) {
    const std::vector<qasm::Op> in = gates_of(body);
    const auto [out, steps] = simplify(in);
    EXPECT_LE(synth::mat::distance(synth::mat::Dense::of(1, out), synth::mat::Dense::of(1, in)), 1e-12)
        << body << " gave " << lines_of(out);
  }
  const auto [kept, steps] = simplify(gates_of("rz(2*pi + 1e-10) q[0]; x q[0];"));
  EXPECT_EQ(lines_of(kept), "rz(2π) q[0];x q[0];");
  EXPECT_TRUE(steps.empty());
}

}  // namespace
}  // namespace kiv_zuverur::engine::rewrite
