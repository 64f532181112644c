/*
 * Drives `measure` and `set_bits` directly on an elaborator built by the `Steps` fixture, then
 * compares the state they share: readout pairs, step list, bit count, written bits and bits set to
 * 1 on reading. Calls within a test build on each other, so their order matters. Failures are
 * compared as whole messages, code included.
 */
#include <gtest/gtest.h>

#include "qasm/elab/elab_steps.test.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using testing_steps::Steps;
using testing_steps::steps_text;

std::string done_outcome(const Done& d) { return d.ok() ? "ok" : d.error().to_string(); }

TEST(ElabMeasure, EachQubitGivesOnePairFromItsFirstMeasurement) {
  Steps t("qubit[3] q;");
  t.qubits("q", 3);
  const ast::Loc at = t.stmt(0).loc;
  ASSERT_EQ(done_outcome(t.el->measure({0, 1, 2}, {0, 1, 2}, at)), "ok");
  EXPECT_EQ(t.el->meas, (std::vector<Pair>{{0, 0}, {1, 1}, {2, 2}}));
  EXPECT_EQ(steps_text(t.el->steps), "m0:0 m1:1 m2:2");
  EXPECT_EQ(t.el->n_bits, 3u);
  EXPECT_FALSE(t.el->needs_steps);
  EXPECT_EQ(t.el->written, (std::set<std::uint32_t>{0, 1, 2}));

  // Again into another bit: a step, no pair, and the steps are kept.
  ASSERT_EQ(done_outcome(t.el->measure({1}, {5}, at)), "ok");
  EXPECT_EQ(t.el->meas.size(), 3u);
  EXPECT_EQ(steps_text(t.el->steps), "m0:0 m1:1 m2:2 m1:5");
  // The count is the highest bit plus one, so bit 5 gives 6 although bits 3 and 4 are never
  // written.
  EXPECT_EQ(t.el->n_bits, 6u);
  EXPECT_TRUE(t.el->needs_steps);

  EXPECT_EQ(done_outcome(t.el->measure({0, 1, 2}, {0, 1}, at)), "line 1: 3 qubits measured into 2 bits [Q321]");
}

TEST(ElabMeasure, HiddenBitsAndDeclaredRegistersLeaveTheBitCount) {
  Steps t("");
  t.qubits("q", 2);
  const ast::Loc at;
  // A hidden bit still gets its Measure step, but no pair and no place in the bit count.
  ASSERT_EQ(done_outcome(t.el->measure({1}, {kHiddenBase + 4}, at)), "ok");
  EXPECT_TRUE(t.el->meas.empty());
  EXPECT_TRUE(t.el->needs_steps);
  EXPECT_EQ(t.el->n_bits, 0u);

  Steps declared("");
  declared.qubits("q", 2);
  declared.bits("c", 1);
  ASSERT_EQ(done_outcome(declared.el->measure({1}, {7}, at)), "ok");
  // With a register declared the count stays at its size, even for a pair naming bit 7.
  EXPECT_EQ(declared.el->meas, (std::vector<Pair>{{1, 7}}));
  EXPECT_EQ(declared.el->n_bits, 1u);
}

TEST(ElabMeasure, BitsSetOnReadingAreMeasuredOnEveryRun) {
  Steps t("");
  t.qubits("q", 1);
  const ast::Loc at;
  t.el->set_bits({0, 1, 2}, Val{value::v::Bits{{1, 0, 1}}});
  EXPECT_EQ(t.el->ones, (std::set<std::uint32_t>{0, 2}));
  // Only bit 2 has a partner in the one-element value and is cleared; bit 0 keeps its 1.
  t.el->set_bits({2, 0}, Val{value::v::Bits{{0}}});  // the shorter length counts
  EXPECT_EQ(t.el->ones, (std::set<std::uint32_t>{0}));
  t.el->set_bits({0}, value::int_val(0));  // only bits have an effect
  EXPECT_EQ(t.el->ones, (std::set<std::uint32_t>{0}));

  t.el->cond_depth = 1;
  EXPECT_EQ(done_outcome(t.el->measure({0}, {0}, at)),
            "line 1: a bit set to 1 on reading is measured here only under a condition on measured bits: the runs "
            "that skip the measurement would read it as 0; measure it, or set it, on every run [Q319]");
  // The same measurement outside a condition succeeds and takes bit 0 out of `ones`.
  t.el->cond_depth = 0;
  ASSERT_EQ(done_outcome(t.el->measure({0}, {0}, at)), "ok");
  EXPECT_TRUE(t.el->ones.empty());
  EXPECT_TRUE(t.el->written.contains(0));
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
