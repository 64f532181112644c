#include "engine/rewrite/step.hpp"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "engine/rewrite/fixture.test.hpp"

namespace kiv_zuverur::engine::rewrite {
namespace {

using qasm::Kind;
using qasm::Op;

constexpr double kPi = std::numbers::pi;

using fixture::gates_of;
using fixture::lines_of;

TEST(OpText, NamesParametersAndQubits) {
  const struct {
    Op op;
    const char* text;
  } cases[] = {
      {Op{Kind::Cx, {0, 1}, {}}, "cx q[0], q[1]"},
      {Op{Kind::Rz, {3}, {kPi / 2}}, "rz(π/2) q[3]"},
      {Op{Kind::U, {1}, {kPi / 2, 0.0, kPi}}, "u(π/2, 0, π) q[1]"},
      {Op{Kind::Rx, {2}, {0.3}}, "rx(0.3) q[2]"},
      {Op{Kind::Rz, {0}, {2 * kPi}}, "rz(2π) q[0]"},
      {Op{Kind::P, {0}, {-kPi}}, "p(-π) q[0]"},
      {Op{Kind::P, {0}, {-kPi / 8}}, "p(-π/8) q[0]"},
      {Op{Kind::P, {0}, {3 * kPi / 4}}, "p(3π/4) q[0]"},
      // A third of a turn is tried before a quarter: 2π/3, not a multiple of π/6.
      {Op{Kind::Ry, {0}, {2 * kPi / 3}}, "ry(2π/3) q[0]"},
      {Op{Kind::Ry, {0}, {-5 * kPi / 6}}, "ry(-5π/6) q[0]"},
      {Op{Kind::Rzz, {4, 2}, {0.1234567}}, "rzz(0.123457) q[4], q[2]"},
      {Op{Kind::Rx, {0}, {0.5}}, "rx(0.5) q[0]"},
      {Op{Kind::Rx, {0}, {2.0}}, "rx(2) q[0]"},
      {Op{Kind::Rx, {0}, {-1e-10}}, "rx(0) q[0]"},
      {Op{Kind::Rx, {0}, {kPi / 4 + 1e-6}}, "rx(0.785399) q[0]"},
      {Op{Kind::Sxdg, {7}, {}}, "sxdg q[7]"},
      {Op{Kind::Ccx, {0, 1, 2}, {}}, "ccx q[0], q[1], q[2]"},
  };
  for (const auto& c : cases) EXPECT_EQ(op_text(c.op), c.text);
}

struct Found {
  const char* rule;
  std::string why;
};

TEST(StepsAt, EveryRuleInItsOrder) {
  const struct {
    const char* body;
    std::size_t at;
    bool moves;
    std::vector<Found> steps;
    // The list once the first step is applied.
    const char* after;
  } cases[] = {
      {"rz(2*pi) q[0];", 0, false, {{"drop", "rz(2π) q[0] does nothing"}}, ""},
      {"rz(-4*pi) q[0]; x q[1];", 0, false, {{"drop", "rz(-4π) q[0] does nothing"}}, "x q[1];"},
      {"rz(0.3) q[0];", 0, false, {}, ""},
      {"id q[2];", 0, false, {{"drop", "id q[2] does nothing"}}, ""},
      // A whole turn of rx is −1, the identity up to a global phase.
      {"rx(2*pi) q[0]; rx(2*pi) q[0];", 0, false,
       {{"drop", "rx(2π) q[0] does nothing"}, {"cancel", "rx(2π) q[0] and rx(2π) q[0] cancel"}},
       "rx(2π) q[0];"},
      {"h q[0]; h q[0];", 0, false, {{"cancel", "h q[0] and h q[0] cancel"}}, ""},
      {"cx q[0], q[1]; x q[2]; cx q[0], q[1];", 0, false, {{"cancel", "cx q[0], q[1] and cx q[0], q[1] cancel"}},
       "x q[2];"},
      {"cx q[0], q[1]; cx q[1], q[0];", 0, false, {}, ""},
      // A gate between that touches either gate keeps them apart.
      {"cx q[0], q[1]; z q[1]; cx q[0], q[1];", 0, false, {}, ""},
      // An x on the target commutes with cx: the first cx is carried past it.
      {"cx q[0], q[1]; x q[1]; cx q[0], q[1];", 0, false,
       {{"through", "cx q[0], q[1], carried past x q[1], which it commutes with, and cx q[0], q[1] cancel"}},
       "x q[1];"},
      {"t q[0]; t q[0];", 0, false, {{"merge", "t q[0] and t q[0] merge into s q[0]"}}, "s q[0];"},
      {"s q[0]; t q[0];", 0, false, {{"merge", "s q[0] and t q[0] merge into p(3π/4) q[0]"}}, "p(3π/4) q[0];"},
      {"p(3*pi/4) q[0]; t q[0];", 0, false, {{"merge", "p(3π/4) q[0] and t q[0] merge into z q[0]"}}, "z q[0];"},
      {"rz(0.2) q[0]; x q[1]; rz(0.3) q[0];", 0, false,
       {{"merge", "rz(0.2) q[0] and rz(0.3) q[0] merge into rz(0.5) q[0]"}}, "x q[1];rz(0.5) q[0];"},
      {"crz(0.25) q[1], q[0]; crz(0.5) q[1], q[0];", 0, false,
       {{"merge", "crz(0.25) q[1], q[0] and crz(0.5) q[1], q[0] merge into crz(0.75) q[1], q[0]"}},
       "crz(0.75) q[1], q[0];"},
      // Qubits in another order are another gate: no merge.
      {"crz(0.25) q[1], q[0]; crz(0.5) q[0], q[1];", 0, false, {}, ""},
      {"h q[0]; x q[0]; h q[0];", 0, false, {{"conjugate", "x q[0] between two h q[0] is z q[0]"}}, "z q[0];"},
      {"h q[1]; cx q[0], q[1]; h q[1];", 0, false,
       {{"conjugate", "cx q[0], q[1] between two h q[1] is cz q[0], q[1]"}}, "cz q[0], q[1];"},
      {"h q[1]; cx q[0], q[1]; x q[0]; h q[1];", 0, false, {}, ""},
      {"h q[0]; t q[0]; y q[2]; h q[0];", 0, false,
       {{"conjugate", "t q[0] between two h q[0] is rx(π/4) q[0]"}}, "rx(π/4) q[0];y q[2];"},
      {"t q[0]; cx q[0], q[1]; tdg q[0];", 0, false,
       {{"through", "t q[0], carried past cx q[0], q[1], which it commutes with, and tdg q[0] cancel"}},
       "cx q[0], q[1];"},
      {"rz(0.25) q[1]; cz q[0], q[1]; x q[0]; cz q[1], q[2]; rz(0.5) q[1];", 0, false,
       {{"through", "rz(0.25) q[1], carried past cz q[0], q[1] and cz q[1], q[2], which it commutes with, and "
                    "rz(0.5) q[1] merge into rz(0.75) q[1]"}},
       "cz q[0], q[1];x q[0];cz q[1], q[2];rz(0.75) q[1];"},
      // An X on the control does not commute with cx: nothing is carried.
      {"x q[0]; cx q[0], q[1]; x q[0];", 0, false, {}, ""},
      {"x q[0]; z q[1];", 0, true, {}, ""},
      {"rz(0.1) q[0]; cz q[0], q[1];", 0, true,
       {{"move", "rz(0.1) q[0] and cz q[0], q[1] commute: they trade places"}}, "cz q[0], q[1];rz(0.1) q[0];"},
      {"rz(0.1) q[0]; cz q[0], q[1];", 0, false, {}, ""},
  };
  for (const auto& c : cases) {
    const std::vector<Op> ops = gates_of(c.body);
    Checker checker;
    const std::vector<Step> steps = steps_at(ops, c.at, checker, c.moves);
    ASSERT_EQ(steps.size(), c.steps.size()) << c.body;
    for (std::size_t k = 0; k < steps.size(); ++k) {
      EXPECT_EQ(rule_name(steps[k].rule), c.steps[k].rule) << c.body;
      EXPECT_EQ(steps[k].why, c.steps[k].why) << c.body;
    }
    if (steps.empty()) {
      EXPECT_FALSE(first_step_at(ops, c.at, checker).has_value()) << c.body;
      continue;
    }
    EXPECT_EQ(lines_of(rewrite::apply(ops, steps.front())), c.after) << c.body;
    if (!c.moves) {
      EXPECT_EQ(first_step_at(ops, c.at, checker), steps.front()) << c.body;
    }
  }
}

TEST(StepsAt, PositionsAndReplacementsOfEachShape) {
  const std::vector<Op> merge = gates_of("rz(0.2) q[0]; x q[1]; rz(0.3) q[0];");
  Checker checker;
  const std::vector<Step> merged = steps_at(merge, 0, checker, false);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].positions, (std::vector<std::size_t>{0, 2}));
  ASSERT_EQ(merged[0].replacement.size(), 1u);
  EXPECT_EQ(merged[0].replacement[0].first, 2u);
  EXPECT_EQ(merged[0].replacement[0].second, (Op{Kind::Rz, {0}, {0.5}}));

  const std::vector<Op> sandwich = gates_of("h q[1]; x q[3]; cx q[0], q[1]; h q[1];");
  const std::vector<Step> conjugated = steps_at(sandwich, 0, checker, false);
  ASSERT_EQ(conjugated.size(), 1u);
  EXPECT_EQ(conjugated[0].positions, (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_EQ(conjugated[0].replacement,
            (std::vector<std::pair<std::size_t, Op>>{{2, Op{Kind::Cz, {0, 1}, {}}}}));
}

TEST(StepsAt, CarriesAGatePastAtMost32Gates) {
  const auto carried = [](int count) {
    std::string body = "t q[0];";
    for (int k = 0; k < count; ++k) body += "cz q[0], q[" + std::to_string(1 + k % 3) + "];";
    return gates_of(body + "tdg q[0];");
  };
  Checker checker;
  const std::vector<Op> within = carried(31);
  const std::vector<Step> steps = steps_at(within, 0, checker, false);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].rule, Rule::Through);
  EXPECT_EQ(steps[0].positions, (std::vector<std::size_t>{0, 32}));
  EXPECT_TRUE(steps_at(carried(32), 0, checker, false).empty());
}

TEST(StepsAt, AGateOnMoreThanEightQubitsIsNeverRewritten) {
  std::vector<std::uint32_t> wide(10);
  for (std::uint32_t q = 0; q < 10; ++q) wide[q] = q;
  // An x under nine controls, held whole, twice: the identity, but beyond
  // what a window proves.
  const std::vector<Op> ops = {Op{Kind::Cx, wide, {}}, Op{Kind::Cx, wide, {}}, Op{Kind::Id, wide, {}}};
  Checker checker;
  for (std::size_t i = 0; i < ops.size(); ++i) EXPECT_TRUE(steps_at(ops, i, checker, true).empty()) << i;
}

TEST(Conjugate, EveryProposalIsProvedByTheChecker) {
  const struct {
    Op gate;
    std::uint32_t q;
    std::optional<Op> result;
  } cases[] = {
      {Op{Kind::X, {2}, {}}, 2, Op{Kind::Z, {2}, {}}},
      {Op{Kind::Y, {2}, {}}, 2, Op{Kind::Y, {2}, {}}},
      {Op{Kind::Z, {2}, {}}, 2, Op{Kind::X, {2}, {}}},
      {Op{Kind::S, {2}, {}}, 2, Op{Kind::Sx, {2}, {}}},
      {Op{Kind::Sdg, {2}, {}}, 2, Op{Kind::Sxdg, {2}, {}}},
      {Op{Kind::T, {2}, {}}, 2, Op{Kind::Rx, {2}, {kPi / 4}}},
      {Op{Kind::Tdg, {2}, {}}, 2, Op{Kind::Rx, {2}, {-kPi / 4}}},
      {Op{Kind::Sx, {2}, {}}, 2, Op{Kind::S, {2}, {}}},
      {Op{Kind::Sxdg, {2}, {}}, 2, Op{Kind::Sdg, {2}, {}}},
      {Op{Kind::Rx, {2}, {0.3}}, 2, Op{Kind::Rz, {2}, {0.3}}},
      {Op{Kind::Ry, {2}, {0.3}}, 2, Op{Kind::Ry, {2}, {-0.3}}},
      {Op{Kind::Rz, {2}, {0.3}}, 2, Op{Kind::Rx, {2}, {0.3}}},
      {Op{Kind::P, {2}, {0.3}}, 2, Op{Kind::Rx, {2}, {0.3}}},
      {Op{Kind::Cx, {0, 2}, {}}, 2, Op{Kind::Cz, {0, 2}, {}}},
      {Op{Kind::Cz, {2, 0}, {}}, 2, Op{Kind::Cx, {0, 2}, {}}},
      {Op{Kind::Cz, {0, 2}, {}}, 2, Op{Kind::Cx, {0, 2}, {}}},
      {Op{Kind::Cx, {2, 0}, {}}, 2, std::nullopt},
      {Op{Kind::X, {1}, {}}, 2, std::nullopt},
      {Op{Kind::H, {2}, {}}, 2, std::nullopt},
      {Op{Kind::Swap, {0, 2}, {}}, 2, std::nullopt},
  };
  Checker checker;
  for (const auto& c : cases) {
    const std::optional<Op> m = conjugate(c.gate, c.q);
    EXPECT_EQ(m, c.result) << op_text(c.gate);
    if (!m) continue;
    const Op before[] = {Op{Kind::H, {c.q}, {}}, c.gate, Op{Kind::H, {c.q}, {}}};
    EXPECT_TRUE(checker.same(before, std::span(&*m, 1))) << op_text(c.gate);
  }
}

TEST(Checker, ProvesOnTheTouchedQubitsOnceAPattern) {
  Checker checker;
  const std::vector<Op> here = gates_of("h q[0]; cx q[0], q[2];");
  const std::vector<Op> there = gates_of("h q[1]; cx q[1], q[3];");
  const std::vector<Op> none;
  EXPECT_FALSE(checker.same(here, none));
  EXPECT_EQ(checker.size(), 1u);
  // The same pattern on other qubits is the same window.
  EXPECT_FALSE(checker.same(there, none));
  EXPECT_EQ(checker.size(), 1u);
  // Gates on no common qubit commute without a proof.
  EXPECT_TRUE(checker.commute(here[0], there[0]));
  EXPECT_EQ(checker.size(), 1u);
  EXPECT_TRUE(checker.commute(Op{Kind::Z, {0}, {}}, here[1]));
  EXPECT_FALSE(checker.commute(Op{Kind::X, {0}, {}}, here[1]));
  EXPECT_TRUE(checker.commute(Op{Kind::X, {2}, {}}, here[1]));
  // Nothing touched proves nothing.
  EXPECT_FALSE(checker.same(none, none));
}

TEST(Apply, WritesEachReplacementAtItsPositionInOrder) {
  const std::vector<Op> ops = gates_of("x q[0]; y q[0]; z q[0]; h q[0];");
  const Step step{{2, 0}, {{2, Op{Kind::S, {1}, {}}}, {0, Op{Kind::T, {1}, {}}}, {2, Op{Kind::Sdg, {1}, {}}}}, "", {}};
  EXPECT_EQ(lines_of(rewrite::apply(ops, step)), "t q[1];y q[0];s q[1];sdg q[1];h q[0];");
}

}  // namespace
}  // namespace kiv_zuverur::engine::rewrite
