#include <gtest/gtest.h>

#include "qasm/elab/elab_steps.test.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using testing_steps::Steps;
using testing_steps::steps_text;

std::string flow_outcome(const R<Flow>& f) {
  if (!f.ok()) return f.error().to_string();
  return "flow " + std::to_string(static_cast<int>(*f));
}

Frame frame(bool gate_body, std::size_t cond_depth = 0) {
  Frame f;
  f.keeps_line = gate_body;
  f.cond_depth = cond_depth;
  f.scope_base = 1;
  return f;
}

TEST(ElabFlow, BreakAndContinueBelongToTheLoopOfTheirOwnBody) {
  Steps t("break;\ncontinue;");
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(0))), "line 1: `break` outside a loop [Q314]");
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(1))), "line 2: `continue` outside a loop [Q314]");

  // A loop around the call of the current body is the caller's.
  t.el->loops.push_back(Loop{{}, {}, {}, {}, 0, 0});
  t.el->frames.push_back(frame(false));
  t.el->scopes.emplace_back();
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(0))), "line 1: `break` outside a loop [Q314]");
  t.el->frames.pop_back();
  t.el->scopes.pop_back();

  // On reading: the flow alone.
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(0))), "flow 2");
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(1))), "flow 1");
  EXPECT_TRUE(t.el->steps.empty());

  // Under a condition opened inside the loop: a pending jump and the state.
  t.el->cond_depth = 1;
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(0))), "flow 2");
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(1))), "flow 1");
  EXPECT_EQ(steps_text(t.el->steps), "j>? j>?");
  const Loop& loop = t.el->loops.back();
  EXPECT_EQ(loop.breaks, (std::vector<std::size_t>{0}));
  EXPECT_EQ(loop.continues, (std::vector<std::size_t>{1}));
  EXPECT_EQ(loop.break_states.size(), 1u);
  EXPECT_EQ(loop.continue_states.size(), 1u);
}

TEST(ElabFlow, EndUnderAMeasuredConditionJumpsPastEveryStep) {
  Steps t("end;");
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(0))), "flow 4");
  EXPECT_TRUE(t.el->steps.empty());
  t.el->cond_depth = 2;
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(0))), "flow 4");
  EXPECT_EQ(steps_text(t.el->steps), "j>?");
  EXPECT_EQ(t.el->end_jumps, (std::vector<std::size_t>{0}));
}

// `return` statements on lines 1 to 6, run inside a subroutine's frame.
struct Returns : Steps {
  Returns()
      : Steps("return;\nreturn 1;\nreturn q;\nreturn c;\nreturn u;\nreturn 1.5im;") {
    qubits("q", 1);
    bits("c", 2);
    el->bind("u", Binding{Binding::Variable{std::nullopt, Ty{Ty::Int{}}, "`u` is not known on reading", 0}});
  }
};

TEST(ElabFlow, ReturnKeepsItsValueOrBitsInTheFrame) {
  Returns t;
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(0))), "line 1: `return` outside a subroutine [Q314]");
  t.el->frames.push_back(frame(true));
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(0))), "line 1: a gate's body holds no `return` [Q212]");
  t.el->frames.back() = frame(false);

  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(0))), "flow 3");
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(1))), "flow 3");
  EXPECT_EQ(t.el->frames.back().return_value, value::int_val(1));
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(3))), "flow 3");
  ASSERT_TRUE(t.el->frames.back().returned_bits);
  EXPECT_EQ(*t.el->frames.back().returned_bits, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(2))), "line 3: `q` is qubits; a subroutine returns a value [Q110]");
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(4))), "line 5: `u` is not known on reading [Q315]");
  EXPECT_TRUE(t.el->steps.empty());
}

TEST(ElabFlow, ReturnUnderAMeasuredConditionJumpsToTheEndOfTheBody) {
  Returns t;
  t.el->frames.push_back(frame(false, 1));
  t.el->cond_depth = 2;
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(1))),
            "line 2: a `return` with a value under a condition on measured bits: the value would be known only at run "
            "time [Q315]");
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(0))), "flow 3");
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(3))), "flow 3");
  EXPECT_EQ(steps_text(t.el->steps), "j>? j>?");
  EXPECT_EQ(t.el->frames.back().return_jumps, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(t.el->frames.back().saved_scopes.size(), 2u);
  // At the frame's own measured depth a known value is returned.
  t.el->cond_depth = 1;
  EXPECT_EQ(flow_outcome(t.el->flow_stmt(t.stmt(1))), "flow 3");
  EXPECT_EQ(t.el->steps.size(), 2u);
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
