#include "qasm/step_list.hpp"

#include <gtest/gtest.h>

namespace kiv_zuverur::qasm::step_list {
namespace {

TEST(StepList, CountsGateStepsAndKeepsTheOthersInTheirPlaces) {
  StepList steps;
  steps.emplace_back(instr::Gate{0});
  steps.emplace_back(instr::Measure{0, 0});
  steps.emplace_back(instr::Gate{1});
  steps.emplace_back(instr::Jump{9});
  steps.emplace_back(instr::Gate{2});
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[2], Instr{instr::Gate{1}});
  EXPECT_EQ(steps[4], Instr{instr::Gate{2}});
  // A kept step is changed in place, as a jump is patched.
  std::get<instr::Jump>(steps[3]).target = 5;
  EXPECT_EQ(steps.kept().size(), 2u);
  const std::vector<Instr> expected = {instr::Gate{0}, instr::Measure{0, 0}, instr::Gate{1}, instr::Jump{5},
                                       instr::Gate{2}};
  EXPECT_TRUE(steps_equal(steps.take(), expected));
  EXPECT_TRUE(steps.empty());
}

TEST(StepList, AGateStepOutOfOrderIsKeptAsItIs) {
  StepList steps;
  steps.emplace_back(instr::Gate{0});
  steps.emplace_back(instr::Gate{5});
  steps.emplace_back(instr::Gate{1});
  const std::vector<Instr> expected = {instr::Gate{0}, instr::Gate{5}, instr::Gate{1}};
  EXPECT_EQ(steps[1], Instr{instr::Gate{5}});
  EXPECT_EQ(steps[2], Instr{instr::Gate{1}});
  EXPECT_TRUE(steps_equal(steps.take(), expected));
}

}  // namespace
}  // namespace kiv_zuverur::qasm::step_list
