#include "engine/rewrite/loop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <span>
#include <string>
#include <vector>

#include "engine/rewrite/fixture.test.hpp"

namespace kiv_zuverur::engine::rewrite {
namespace {

using qasm::Kind;
using qasm::Op;

using fixture::gates_of;
using fixture::lines_of;

TEST(Simplify, TakesTheFirstStepAtTheFirstPositionUntilNoneIsLeft) {
  const struct {
    const char* body;
    const char* result;
    std::vector<std::string> whys;
  } cases[] = {
      {"", "", {}},
      {"h q[0]; h q[0]; x q[1];", "x q[1];", {"h q[0] and h q[0] cancel"}},
      {"t q[0]; t q[0]; t q[0]; t q[0];", "z q[0];",
       {"t q[0] and t q[0] merge into s q[0]", "s q[0] and t q[0] merge into p(3π/4) q[0]",
        "p(3π/4) q[0] and t q[0] merge into z q[0]"}},
      {"cx q[0], q[1]; cx q[1], q[0];", "cx q[0], q[1];cx q[1], q[0];", {}},
      // Each rewrite opens the next one further out.
      {"h q[0]; s q[0]; x q[1]; sdg q[0]; h q[0]; rz(2*pi) q[2];", "x q[1];",
       {"s q[0] and sdg q[0] cancel", "h q[0] and h q[0] cancel", "rz(2π) q[2] does nothing"}},
      // The t between the two h q[1] keeps them apart until it is gone; the
      // scan then goes back to the first h.
      {"h q[1]; t q[0]; cx q[0], q[1]; tdg q[0]; h q[1];", "cz q[0], q[1];",
       {"t q[0], carried past cx q[0], q[1], which it commutes with, and tdg q[0] cancel",
        "cx q[0], q[1] between two h q[1] is cz q[0], q[1]"}},
  };
  for (const auto& c : cases) {
    const auto [ops, steps] = simplify(gates_of(c.body));
    EXPECT_EQ(lines_of(ops), c.result) << c.body;
    std::vector<std::string> whys;
    for (const Step& step : steps) whys.push_back(step.why);
    EXPECT_EQ(whys, c.whys) << c.body;
  }
}

TEST(Simplify, StepsReferToTheListAsItStoodWhenTaken) {
  const auto [ops, steps] = simplify(gates_of("t q[0]; t q[0]; t q[0]; t q[0];"));
  ASSERT_EQ(steps.size(), 3u);
  for (const Step& step : steps) {
    EXPECT_EQ(step.rule, Rule::Merge);
    EXPECT_EQ(step.positions, (std::vector<std::size_t>{0, 1}));
  }
  EXPECT_EQ(ops, (std::vector<Op>{Op{Kind::Z, {0}, {}}}));
}

TEST(Simplify, ACallerCheckerKeepsItsProofsAcrossCalls) {
  Checker checker;
  simplify_ops(gates_of("h q[0]; h q[0];"), checker);
  const std::size_t proofs = checker.size();
  EXPECT_GT(proofs, 0u);
  const auto [ops, steps] = simplify_ops(gates_of("h q[2]; h q[2];"), checker);
  EXPECT_TRUE(ops.empty());
  EXPECT_EQ(steps.size(), 1u);
  EXPECT_EQ(checker.size(), proofs);
}

TEST(Simplify, StopsAtTheStepCapWithWhatItHas) {
  // Every id is dropped on its own; two more than the cap stay.
  const std::vector<Op> ops(kMostSteps + 2, Op{Kind::Id, {0}, {}});
  const auto [left, steps] = simplify(ops);
  EXPECT_EQ(steps.size(), kMostSteps);
  EXPECT_EQ(left.size(), 2u);
}

// The stop flag is looked at before every position the scan tries: set
// before the loop starts, or by the loop's own filter once some steps were
// found, the loop answers "cancelled" and takes no further step.
TEST(SimplifyWithin, EndsCancelledOnceTheStopIsSet) {
  const std::vector<Op> ops = gates_of("h q[0]; h q[0]; t q[1]; t q[1]; x q[2]; x q[2]; s q[3]; s q[3];");
  for (const std::size_t after : {std::size_t{0}, std::size_t{2}}) {
    std::atomic<bool> stop{after == 0};
    std::size_t found = 0;
    const Admit stop_after = [&](const Step&) {
      if (++found == after) stop = true;
      return true;
    };
    Limits limits;
    limits.stop = &stop;
    Checker checker;
    const auto rewritten = simplify_within(ops, checker, limits, "simplify", 0, stop_after);
    ASSERT_FALSE(rewritten.ok()) << after;
    EXPECT_EQ(rewritten.error().message, "cancelled");
    EXPECT_EQ(found, after);
  }
}

// The steps are held to the memory allowed beside what the caller keeps.
TEST(SimplifyWithin, RefusesStepsThatPassTheMemoryAllowed) {
  Limits limits;
  limits.memory_bytes = std::uint64_t{1} << 20;
  Checker checker;
  const auto rewritten = simplify_within(gates_of("h q[0]; h q[0];"), checker, limits, "simplify", limits.memory_bytes);
  ASSERT_FALSE(rewritten.ok());
  EXPECT_EQ(rewritten.error().message,
            "simplify: keeping the steps of this rewriting holds about 2 MiB, more than this job was admitted with "
            "(1 MiB)");
}

// A full proof cache forgets its answers rather than grow past its bound,
// and proves a forgotten window again when asked.
TEST(Checker, ForgetsItsAnswersRatherThanPassItsBound) {
  // Room for one answer and not two.
  Checker bounded(200);
  const std::vector<Op> hh = gates_of("h q[0]; h q[0];");
  const std::vector<Op> tt = gates_of("t q[1]; t q[1];");
  const std::vector<Op> s = gates_of("s q[1];");
  const std::span<const Op> nothing;
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(bounded.same(hh, nothing));
    EXPECT_TRUE(bounded.same(tt, s));
    EXPECT_FALSE(bounded.same(tt, nothing));
    EXPECT_EQ(bounded.size(), 1u);
    EXPECT_LE(bounded.bytes(), 200u);
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::rewrite
