#include "engine/formats/jeff_runner.hpp"

#include <gtest/gtest.h>

#include "engine/formats/jeff_runner.test.hpp"

namespace kiv_zuverur::engine::formats::jeff {
namespace {

using namespace fixture;

// A function that gives back what it is given.
Fn pass_of(std::string name, Ty ty) { return Fn{std::move(name), {ty}, region_of({0}, {0})}; }

TEST(JeffRegion, RunsInDataFlowOrderAndRefusesBeforeRunning) {
  // Listed against their data flow: operation 0 needs what operation 1 gives.
  JeffRun ordered(module_of({{"main", {int_ty(8), int_ty(8), int_ty(8)},
                          region_of({0}, {2}, {op_of(ins::Call{1}, {1}, {2}), op_of(ins::Call{1}, {0}, {1})})},
                         pass_of("pass", int_ty(8))}));
  auto results = ordered.go({int_v(7, 8)});
  ASSERT_TRUE(results.ok()) << refusal_of(results);
  EXPECT_EQ(known_bits(results->at(0)), 7u);

  struct Case {
    const char* label;
    std::vector<Op> ops;
    std::string refusal;
  };
  const Case cases[] = {
      {"its own output",
       {op_of(ins::Call{1}, {0}, {1}), op_of(ins::Call{1}, {2}, {2})},
       "Q713: in function `main`: its operations' values form a cycle"},
      {"two givers", {op_of(ins::Call{1}, {0}, {1}), op_of(ins::Call{1}, {0}, {2, 2})},
       "Q713: in function `main`: value 2 is given by two operations"},
      {"outside", {op_of(ins::Call{1}, {0}, {5})},
       "Q713: in function `main`: operation 0 gives value 5, outside the function's 3 values"},
  };
  for (const Case& c : cases) {
    JeffRun run(module_of({{"main", {int_ty(8), int_ty(8), int_ty(8)}, region_of({0}, {}, c.ops)},
                       pass_of("pass", int_ty(8))}));
    EXPECT_EQ(refusal_of(run.go({int_v(1, 8)})), c.refusal) << c.label;
    EXPECT_EQ(run.runner.steps, 0u) << c.label << ": nothing runs before the order is known";
  }
}

TEST(JeffRegion, LinearValuesAreTakenOnceAndOthersAnyNumberOfTimes) {
  const auto twice = [](Ty ty, V arg) {
    JeffRun run(module_of({{"main", {ty, ty, ty}, region_of({0}, {}, {op_of(ins::Call{1}, {0}, {1}),
                                                                   op_of(ins::Call{1}, {0}, {2})})},
                       pass_of("pass", ty)}));
    return refusal_of(run.go({std::move(arg)}));
  };
  EXPECT_EQ(twice(qubit_ty(), qubit_v(0)),
            "Q713: in function `main`, operation 1: value 0 (a qubit or register) is used a second time");
  EXPECT_EQ(twice(int_ty(4), int_v(3, 4)), "ran");
  // A value of the wrong type for its slot.
  JeffRun wrong(module_of({{"main", {int_ty(16)}, region_of({0}, {})}}));
  EXPECT_EQ(refusal_of(wrong.go({int_v(1, 8)})),
            "Q713: in function `main`, a region's source: value 0 is declared Int(16), and the operation gives it "
            "something else");
}

// `for` over (start, stop, step) of one width, its body handing its index on
// as the carried value: the loop gives the last index.
struct Loop {
  std::uint8_t width;
  std::uint64_t start, stop, step;
};

JeffRun loop_of(std::uint8_t width) {
  const Ty w = int_ty(width);
  return JeffRun(module_of({{"main", {w, w, w, w, w, w, w},
                         region_of({0, 1, 2, 3}, {6}, {op_of(ins::For{region_of({4, 5}, {4})}, {0, 1, 2, 3}, {6})})}}));
}

TEST(JeffControl, ForRunsItsPassesAtTheValuesWidth) {
  struct Case {
    Loop loop;
    std::uint64_t passes;
    std::uint64_t last;
  };
  const Case cases[] = {
      {{32, 0, 3, 1}, 3, 2},
      {{32, 3, 0, 0xFFFFFFFF}, 3, 1},  // step −1
      {{8, 250, 5, 1}, 11, 4},         // −6 up to 5, written 250…255, 0…4
      {{32, 4, 4, 1}, 0, 99},          // no pass: the carried value stays
  };
  for (const Case& c : cases) {
    JeffRun run = loop_of(c.loop.width);
    const std::uint8_t w = c.loop.width;
    auto results = run.go({int_v(c.loop.start, w), int_v(c.loop.stop, w), int_v(c.loop.step, w), int_v(99, w)});
    ASSERT_TRUE(results.ok()) << refusal_of(results);
    EXPECT_EQ(run.runner.steps, 1 + c.passes) << c.loop.start;
    EXPECT_EQ(known_bits(results->at(0)), c.last) << c.loop.start;
  }

  JeffRun zero = loop_of(32);
  EXPECT_EQ(refusal_of(zero.go({int_v(3, 32), int_v(3, 32), int_v(0, 32), int_v(0, 32)})),
            "Q313: in function `main`, operation 0: a `for` with a step of 0");
  JeffRun measured = loop_of(1);
  EXPECT_EQ(refusal_of(measured.go({int_v(0, 1), bit_v(0), int_v(1, 1), int_v(0, 1)})),
            "Q714: in function `main`, operation 0: a loop's stop depends on a measurement");
}

TEST(JeffControl, EveryStepOfTheReadIsCounted) {
  for (const auto& [stop, refusal] : {std::pair<std::uint64_t, std::string>{2, "ran"},
                                      {3, "Q312: in function `main`, operation 0: the module runs to more than the "
                                          "4194304 operations the reader runs"}}) {
    JeffRun run = loop_of(32);
    run.runner.steps = kMostSteps - 3;
    EXPECT_EQ(refusal_of(run.go({int_v(0, 32), int_v(stop, 32), int_v(1, 32), int_v(0, 32)})), refusal);
  }
}

// A `switch` on its first source over the other two. Every branch gives
// both back in place; the default gives the second twice, or both swapped.
JeffRun switch_of(Ty ty, std::size_t branches, bool fallback, bool swapped_default = false, Ty selector = int_ty(8)) {
  std::vector<Region> list;
  for (std::size_t k = 0; k < branches; ++k) list.push_back(region_of({3, 4}, {3, 4}));
  ins::Switch s{std::move(list), std::nullopt};
  if (fallback) s.fallback = Box<Region>(swapped_default ? region_of({3, 4}, {4, 3}) : region_of({3, 4}, {4, 4}));
  return JeffRun(module_of({{"main", {selector, ty, ty, ty, ty, ty, ty},
                         region_of({0, 1, 2}, {5, 6}, {op_of(std::move(s), {0, 1, 2}, {5, 6})})}}));
}

TEST(JeffControl, SwitchOnAKnownValueRunsOneBranch) {
  JeffRun with_default = switch_of(int_ty(4), 3, true);
  auto results = with_default.go({int_v(5, 8), int_v(1, 4), int_v(2, 4)});
  ASSERT_TRUE(results.ok()) << refusal_of(results);
  EXPECT_EQ(known_bits(results->at(0)), 2u);  // the default's
  JeffRun without = switch_of(int_ty(4), 3, false);
  EXPECT_EQ(refusal_of(without.go({int_v(5, 8), int_v(1, 4), int_v(2, 4)})),
            "Q714: in function `main`, operation 0: a `switch` on 5 with no such branch and no default");
}

TEST(JeffControl, SwitchOnAMeasuredBitRunsBothSidesAndMergesThem) {
  auto selector_of = [] {
    std::vector<Ty> types{int_ty(1), int_ty(1), int_ty(1), int_ty(1), int_ty(1), int_ty(1), int_ty(1)};
    ins::Switch s{{region_of({3, 4}, {3, 3})}, Box<Region>(region_of({3, 4}, {4, 4}))};
    return JeffRun(module_of({{"main", types, region_of({0, 1, 2}, {5, 6}, {op_of(std::move(s), {0, 1, 2}, {5, 6})})}}));
  };
  JeffRun run = selector_of();
  // Branch 0 gives the known 0, the default (the 1-side) the known 1: the
  // merge is the selector's own condition.
  auto results = run.go({bit_v(4), int_v(0, 1), int_v(1, 1)});
  ASSERT_TRUE(results.ok()) << refusal_of(results);
  const auto* merged = results->at(0).as<V::Int>();
  ASSERT_TRUE(merged && !merged->value.is_known());
  EXPECT_EQ(merged->value.cond(), emit::Cond::bit(4));
  ASSERT_EQ(run.out.size(), 1u);
  const auto* branch = std::get_if<emit::Stmt::If>(&run.out[0].node);
  ASSERT_TRUE(branch != nullptr);
  EXPECT_EQ(branch->cond, emit::Cond::bit(4));

  // Qubits given back in the same places pass; swapped, they are refused.
  std::vector<Ty> types{int_ty(1), qubit_ty(), qubit_ty(), qubit_ty(), qubit_ty(), qubit_ty(), qubit_ty()};
  ins::Switch kept{{region_of({3, 4}, {3, 4})}, Box<Region>(region_of({3, 4}, {3, 4}))};
  ins::Switch crossed{{region_of({3, 4}, {3, 4})}, Box<Region>(region_of({3, 4}, {4, 3}))};
  for (auto& [s, refusal] : {std::pair{kept, std::string("ran")},
                             std::pair{crossed, std::string("Q708: in function `main`, operation 0: a qubit leaves "
                                                            "the two sides of a branch in different places")}}) {
    JeffRun r(module_of({{"main", types, region_of({0, 1, 2}, {5, 6}, {op_of(s, {0, 1, 2}, {5, 6})})}}));
    EXPECT_EQ(refusal_of(r.go({bit_v(0), qubit_v(0), qubit_v(1)})), refusal);
  }
  // A float that differs between the sides is refused only when used.
  JeffRun floats = switch_of(float_ty(), 1, true, true, int_ty(1));
  auto differing = floats.go({bit_v(0), float_v(1.0), float_v(2.0)});
  EXPECT_EQ(refusal_of(differing),
            "Q714: in function `main`, a region's targets: value 5 is not known on reading: it differs between the "
            "two sides of a branch on a measurement");
}

TEST(JeffControl, WhileEndsOnAKnownConditionOnly) {
  const std::vector<Ty> types{int_ty(1), int_ty(8), int_ty(1), int_ty(8), int_ty(8)};
  ins::While loop{region_of({2, 3}, {2, 3}), region_of({3}, {3})};
  JeffRun run(module_of({{"main", types, region_of({0, 1}, {4}, {op_of(loop, {0, 1}, {4})})}}));
  auto results = run.go({int_v(0, 1), int_v(9, 8)});
  ASSERT_TRUE(results.ok()) << refusal_of(results);
  EXPECT_EQ(known_bits(results->at(0)), 9u);
  JeffRun measured(module_of({{"main", types, region_of({0, 1}, {4}, {op_of(loop, {0, 1}, {4})})}}));
  EXPECT_EQ(refusal_of(measured.go({bit_v(0), int_v(9, 8)})),
            "Q714: in function `main`, operation 0: a `while` whose condition depends on a measurement");
}

TEST(JeffControl, CallsNestAtMost32Deep) {
  const auto chain = [](std::size_t depth) {
    std::vector<Fn> fns;
    for (std::size_t i = 0; i < depth; ++i) {
      fns.push_back({"f" + std::to_string(i), {qubit_ty(), qubit_ty()},
                     region_of({0}, {1}, {op_of(ins::Call{static_cast<std::uint16_t>(i + 1)}, {0}, {1})})});
    }
    fns.push_back(pass_of("leaf", qubit_ty()));
    JeffRun run(module_of(std::move(fns)));
    return refusal_of(run.go({qubit_v(0)}));
  };
  EXPECT_EQ(chain(32), "ran");
  EXPECT_EQ(chain(33), "Q209: in function `f32`, operation 0: calls nested deeper than 32");
}

TEST(JeffRunner, RenumbersBitsInMeasurementsAndConditions) {
  Stmts stmts;
  stmts.emplace_back(emit::Stmt::Measure{0, 1});
  Stmts inner;
  inner.emplace_back(emit::Stmt::Measure{1, 0});
  stmts.emplace_back(emit::Stmt::If{emit::Cond::not_node(emit::Cond::bit(1)), std::move(inner), {}});
  const std::uint32_t order[] = {2, 0};
  renumber(stmts, order);
  EXPECT_EQ(std::get<emit::Stmt::Measure>(stmts[0].node).bit, 0u);
  const auto& branch = std::get<emit::Stmt::If>(stmts[1].node);
  EXPECT_EQ(branch.cond, emit::Cond::not_node(emit::Cond::bit(0)));
  EXPECT_EQ(std::get<emit::Stmt::Measure>(branch.then_stmts[0].node).bit, 2u);
}

}  // namespace
}  // namespace kiv_zuverur::engine::formats::jeff
