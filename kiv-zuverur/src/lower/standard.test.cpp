/*
 * Tests the standard-gate lowering from its bounds to its matrices. Small programs with
 * hand-counted expansions show how op indices, steps, timing and native records move, and programs
 * placed exactly on a bound and one past it show where a refusal starts. The three-qubit gates are
 * multiplied back together and compared entry by entry. The last tests cover the state-vector
 * form, which keeps whole ops and so is not held to the control bound.
 */
#include "lower/standard.hpp"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "numeric/gates.hpp"
#include "lower/clifford.hpp"
#include "qasm/matrix.hpp"
#include "qasm/ops.test.hpp"
#include "qasm/product.test.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::qasm {
namespace {

using testing_ops::whole;


// The code in brackets at the end is part of the text, both in the diagnostic and in the plain
// error message made from it.
const char* kQ208 =
    "written in standard gates, modifiers add at most 16 controls; a job on the state vector holds a gate under as "
    "many as 255 as one, and on the bit-exact method with \"options\": {\"controls\": \"whole\"} [Q208]";

TEST(StandardGates, SixteenControlsPassSeventeenAreRefused) {
  const std::vector<Op> sixteen = {whole(Kind::X, 17)};
  auto ok = Program::standard_within(sixteen);
  ASSERT_TRUE(ok.ok());
  EXPECT_TRUE(*ok == 262143);  // 2^18 − 1

  // An ordinary H stands first, so the check has to look past an op without controls. X on 18
  // qubits has 17 of them.
  const std::vector<Op> seventeen = {{Kind::H, {0}, {}}, whole(Kind::X, 18)};
  auto refused = Program::standard_within(seventeen);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), kQ208);
  EXPECT_FALSE(refused.error().location().has_value());

  Program p;
  p.ops = seventeen;
  p.qubit_count = 18;
  // The callers must all give the same text, whether they return the diagnostic itself or an error
  // made from it.
  EXPECT_EQ(p.lowered_lines().error().to_string(), kQ208);
  EXPECT_EQ(p.matrices().error().message, kQ208);
  EXPECT_EQ(p.local_matrices().error().message, kQ208);
  EXPECT_EQ(Program::clifford(seventeen).error().message, kQ208);
}

// Whole X gates under three to sixteen controls (2^(k+2) − 1 gates each) and
// plain ops, making exactly `total` standard gates with few ops.
std::vector<Op> ops_making(std::uint64_t total) {
  std::vector<Op> ops;
  std::uint64_t left = total;
  // Takes the largest gate that still fits, again and again, and fills the rest with H. For
  // 2,000,000 that is seven gates of 262,143, one each of 131,071, 32,767, 1,023 and 127, and
  // eleven H: 22 ops. The loop stops at k = 2, so the unsigned counter does not wrap.
  for (std::uint32_t k = 16; k >= 3; --k) {
    const std::uint64_t each = (std::uint64_t{1} << (k + 2)) - 1;
    while (left >= each) {
      ops.push_back(whole(Kind::X, k + 1));
      left -= each;
    }
  }
  for (; left > 0; --left) ops.push_back(Op{Kind::H, {0}, {}});
  return ops;
}

TEST(StandardGates, TwoMillionPassOneMoreIsRefused) {
  const auto exact = ops_making(2000000);
  EXPECT_LT(exact.size(), 100u);
  EXPECT_TRUE(Program::standard_gates(exact) == 2000000);
  auto ok = Program::standard_within(exact);
  ASSERT_TRUE(ok.ok());
  EXPECT_TRUE(*ok == 2000000);

  // One gate more than the bound, made by a twelfth H.
  const auto over = ops_making(2000001);
  auto refused = Program::standard_within(over);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "2000001 gates written in standard gates; more than 2000000 [Q210]");
  // Nothing is lowered: the refusal comes from counting alone.
  Program p;
  p.ops = over;
  p.qubit_count = 17;
  // The program's lowering reports the same bound before it reserves any room for gates.
  EXPECT_EQ(p.lowered_lines().error().code(), "Q210");
  EXPECT_EQ(Program::lower_clifford(over).error().message,
            "2000001 gates written in standard gates; more than 2000000 [Q210]");
}

TEST(StandardGates, CountsSaturateAtTheLargest128BitNumber) {
  // X under 120 controls counts 2^120 + 1; 256 of them pass 2^128.
  const std::vector<Op> ops(300, whole(Kind::X, 121));
  // The sum passes the maximum at the 256th op, and the 44 after it must leave it there and not
  // wrap it.
  EXPECT_TRUE(Program::standard_gates(ops) == ~static_cast<unsigned __int128>(0));
  EXPECT_EQ(count_text(~static_cast<unsigned __int128>(0)), "340282366920938463463374607431768211455");
  EXPECT_EQ(count_text(0), "0");
  // Above sixteen controls the control bound speaks first.
  EXPECT_EQ(Program::standard_within(ops).error().code(), "Q208");
  // An empty list makes no gate; an ordinary op of any kind makes one.
  EXPECT_TRUE(Program::standard_gates(std::vector<Op>{}) == 0);
  // An ordinary op counts as one gate whatever its arity; Ccx is not counted as its fifteen
  // smaller gates.
  EXPECT_TRUE(Program::standard_gates(std::vector<Op>{{Kind::Ccx, {0, 1, 2}, {}}, {Kind::Cu, {0, 1}, {1, 2, 3, 4}}}) == 2);
  // A whole Id counts 1 even though it lowers to nothing, so a count is not a promise of that many
  // ops.
  EXPECT_TRUE(Program::standard_gates(std::vector<Op>{whole(Kind::Id, 5)}) == 1);
}

TEST(LoweredLines, WithoutWholeOpsTheProgramIsUnchanged) {
  Program p;
  p.ops = {{Kind::H, {0}, {}}, {Kind::Cx, {0, 1}, {}}, {Kind::Rz, {1}, {0.25}}};
  p.pairs = {{0, 0}, {1, 1}};
  p.steps = std::vector<Instr>{instr::Gate{0}, instr::Measure{0, 0}, instr::Gate{1}, instr::Gate{2}};
  p.extra.timing = {Timing{{0}, std::nullopt, 1, Timing::Kind::Barrier}};
  p.qubit_count = 2;
  p.bit_count = 2;
  auto r = p.lowered_lines();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->first, p);
  // An empty index, not an identity map, is the sign that no position moved.
  EXPECT_TRUE(r->second.empty());

  auto m = p.matrices();
  ASSERT_TRUE(m.ok());
  ASSERT_EQ(m->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ((*m)[i], *p.ops[i].matrix());
}

TEST(LoweredLines, StepsTimingAndNativesFollowTheLoweredOps) {
  Program p;
  // Op 1, Rx(π) under two controls, lowers to four ops: H, Ccz, Cp(−π/2), H.
  p.ops = {{Kind::X, {3}, {}}, whole(Kind::Rx, 3, {std::numbers::pi}), {Kind::Z, {3}, {}}};
  // The jump goes to step 3. The second gate step grows to four, so old step 2 moves to 5 and old
  // step 3 to 6, which is the new target.
  p.steps = std::vector<Instr>{instr::Gate{0}, instr::Gate{1}, instr::Jump{3}, instr::Gate{2}};
  // Position 2 is the op after the whole one, position 3 the end of the program.
  p.extra.timing = {Timing{{0}, std::nullopt, 2, Timing::Kind::Barrier},
                    Timing{{}, std::nullopt, 3, Timing::Kind::BoxEnd}};
  p.extra.natives = {Native{{0, 1}, 1, 2, 0, 2, Native::Base::X}};
  p.extra.kept_texts = {"cal { }"};
  p.pairs = {{3, 0}};
  p.qubit_count = 4;
  p.bit_count = 1;

  auto r = p.lowered_lines();
  ASSERT_TRUE(r.ok());
  const auto& [low, index] = *r;
  // One entry for each old op and one for the end: the whole op fills new positions 1 to 4.
  EXPECT_EQ(index, (std::vector<std::size_t>{0, 1, 5, 6}));
  const std::vector<Op> want = {{Kind::X, {3}, {}},
                                {Kind::H, {2}, {}},
                                {Kind::Ccz, {0, 1, 2}, {}},
                                {Kind::Cp, {0, 1}, {-std::numbers::pi / 2}},
                                {Kind::H, {2}, {}},
                                {Kind::Z, {3}, {}}};
  EXPECT_EQ(low.ops, want);
  const std::vector<Instr> steps = {instr::Gate{0}, instr::Gate{1}, instr::Gate{2}, instr::Gate{3},
                                    instr::Gate{4}, instr::Jump{6},  instr::Gate{5}};
  ASSERT_TRUE(low.steps.has_value());
  EXPECT_TRUE(steps_equal(*low.steps, steps));
  EXPECT_EQ(low.extra.timing[0].position, 5u);
  EXPECT_EQ(low.extra.timing[1].position, 6u);  // the end stays the end
  EXPECT_EQ(low.extra.natives[0].first_op, 1u);
  // The native record covered the whole op alone and now covers its four gates, 1 up to but not
  // including 5.
  EXPECT_EQ(low.extra.natives[0].end_op, 5u);
  EXPECT_EQ(low.extra.kept_texts, p.extra.kept_texts);
  EXPECT_EQ(low.pairs, p.pairs);
  EXPECT_EQ(low.qubit_count, 4u);
  EXPECT_EQ(low.bit_count, 1u);

  auto m = p.matrices();
  ASSERT_TRUE(m.ok());
  // The list follows the lowered ops, six of them, and not the three of the program.
  EXPECT_EQ(m->size(), 6u);
  EXPECT_EQ((*m)[2], *want[2].matrix());
}

TEST(LoweredLines, WholeIdLowersToNothingAndBranchesMoveOn) {
  Program p;
  p.ops = {{Kind::H, {0}, {}}, whole(Kind::Id, 3), {Kind::X, {1}, {}}};
  // The first branch points at the gate step of the whole Id, which disappears. Its target stays
  // 2, where the step of the X now stands. The last branch points at the end, which moves from 5
  // to 4.
  p.steps = std::vector<Instr>{instr::Branch{{0}, 1, 1, 2}, instr::Gate{0}, instr::Gate{1}, instr::Gate{2},
                               instr::Branch{{0}, 0, 0, 5}};
  p.qubit_count = 3;
  p.bit_count = 1;
  auto r = p.lowered_lines();
  ASSERT_TRUE(r.ok());
  // The repeated 1 is the empty range of the whole Id.
  EXPECT_EQ(r->second, (std::vector<std::size_t>{0, 1, 1, 2}));
  EXPECT_EQ(r->first.ops, (std::vector<Op>{{Kind::H, {0}, {}}, {Kind::X, {1}, {}}}));
  const std::vector<Instr> steps = {instr::Branch{{0}, 1, 1, 2}, instr::Gate{0}, instr::Gate{1},
                                    instr::Branch{{0}, 0, 0, 4}};
  EXPECT_TRUE(steps_equal(*r->first.steps, steps));
}

// The product of a list of dense gates over n qubits.
testing_product::Dense product(const std::vector<gates::Gate>& gs, std::uint32_t n) {
  testing_product::Dense d(n);
  for (const auto& g : gs) d.apply(g);
  return d;
}

TEST(LocalMatrices, ThreeQubitGatesBecomeExactProductsOfOneAndTwoQubitGates) {
  struct Case {
    Op op;
    std::size_t count;
  };
  // The qubit orders are mixed, so a step that took its qubits from the wrong slots would show in
  // the product. Ccz and Cswap have two gates around the fifteen of the Toffoli, hence 17.
  const Case cases[] = {
      {{Kind::Ccx, {2, 0, 1}, {}}, 15},
      {{Kind::Ccz, {1, 2, 0}, {}}, 17},
      {{Kind::Cswap, {0, 1, 2}, {}}, 17},
      {{Kind::Cswap, {2, 0, 1}, {}}, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kind_name(c.op.kind)));
    Program p;
    p.ops = {c.op};
    p.qubit_count = 3;
    auto local = p.local_matrices();
    ASSERT_TRUE(local.ok());
    ASSERT_EQ(local->size(), c.count);
    for (const auto& g : *local) EXPECT_LE(g.qubits.size(), 2u);
    const auto got = product(*local, 3);
    const auto want = product({*c.op.matrix()}, 3);
    // No phase is divided out here: the products must match in phase as well, unlike in the
    // rotation form.
    for (std::size_t i = 0; i < want.m.size(); ++i) EXPECT_NEAR(std::abs(got.m[i] - want.m[i]), 0.0, 1e-12) << i;
  }

  // Cswap: Cx, the fifteen of the Toffoli, Cx.
  Program p;
  p.ops = {{Kind::Cswap, {0, 1, 2}, {}}};
  std::vector<Kind> kinds;
  // The callback sees the gates before any matrix is built, which lets the order of the kinds be
  // checked directly.
  Program::local_steps(p.ops, [&](Kind k, std::span<const std::uint32_t>, std::span<const double> params) {
    EXPECT_TRUE(params.empty());
    kinds.push_back(k);
  });
  ASSERT_EQ(kinds.size(), 17u);
  EXPECT_EQ(kinds.front(), Kind::Cx);
  EXPECT_EQ(kinds[1], Kind::H);
  EXPECT_EQ(kinds.back(), Kind::Cx);
}

TEST(LocalMatrices, OtherOpsStayThemselvesAndWholeOpsAreWrittenOutFirst) {
  Program p;
  p.ops = {{Kind::Rxx, {1, 0}, {0.5}}, whole(Kind::Z, 3)};  // Z under two controls: one Ccz
  p.qubit_count = 3;
  auto local = p.local_matrices();
  ASSERT_TRUE(local.ok());
  // Rxx stays one gate. The whole Z lowers to one Ccz, which is then split into 17.
  ASSERT_EQ(local->size(), 1u + 17u);
  EXPECT_EQ((*local)[0], *p.ops[0].matrix());
}

TEST(DenseViews, AnAngleBeyondTheLimitIsPassedOnAsARefusal) {
  Program p;
  // The H before it has a valid matrix, so the refusal comes from a later op and must still reach
  // the caller.
  p.ops = {{Kind::H, {0}, {}}, {Kind::Rz, {0}, {2000000}}};
  p.qubit_count = 1;
  EXPECT_EQ(p.matrices().error().message, "Rz(2000000): the angle 2000000 is beyond the 1048576 radians a gate's matrix is built for");
  // Both views must report the same text, although the local one carries the error out of a
  // callback.
  EXPECT_EQ(p.local_matrices().error().message, p.matrices().error().message);
}

TEST(SvOps, WholeOpsStayOneControlledStep) {
  // The last op has 199 controls, far above the 16 of the standard form, and is still accepted
  // because nothing is written out.
  const std::vector<Op> ops = {{Kind::X, {0, 1, 2, 3}, {}}, {Kind::Cx, {2, 0}, {}}, whole(Kind::Rz, 200, {0.3})};
  auto r = Program::sv_ops(ops);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 3u);

  const auto& x = std::get<zuverur_sv::SvOp::Controlled>((*r)[0].step);
  EXPECT_EQ(x.controls, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(x.target, 3u);
  EXPECT_EQ(x.matrix, *one_qubit(Kind::X, {}));

  const auto& cx = std::get<zuverur_sv::SvOp::Dense>((*r)[1].step).gate;
  // Cx has a control as well, but it is an ordinary op on its two qubits and so becomes a dense
  // 4×4 gate.
  EXPECT_EQ(cx.qubits, (std::vector<std::uint32_t>{2, 0}));
  ASSERT_EQ(cx.matrix.size(), 16u);
  // Qubit 2, the control, is the high index bit: rows 2 and 3 are swapped.
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t col = 0; col < 4; ++col) {
      // Rows 0 and 1 keep their place, while 5 − row sends 2 to 3 and 3 to 2.
      const std::size_t one = row < 2 ? row : 5 - row;
      EXPECT_EQ(cx.matrix[row * 4 + col], (linalg::C{col == one ? 1.0 : 0.0, 0.0})) << row << "," << col;
    }
  }

  // 199 controls: still one step of a 2×2 matrix.
  const auto& rz = std::get<zuverur_sv::SvOp::Controlled>((*r)[2].step);
  EXPECT_EQ(rz.controls.size(), 199u);
  EXPECT_EQ(rz.target, 199u);
  const double theta[] = {0.3};
  EXPECT_EQ(rz.matrix, *one_qubit(Kind::Rz, theta));

  EXPECT_TRUE(Program::sv_ops(std::vector<Op>{})->empty());
}

TEST(SvOps, AnAngleBeyondTheLimitIsPassedOnAsARefusal) {
  // Crz is an ordinary op and fails while its own matrix is built, so the text names Crz.
  const std::vector<Op> dense = {{Kind::Crz, {0, 1}, {-3e6}}};
  EXPECT_EQ(Program::sv_ops(dense).error().message,
            "Crz(-3000000): the angle -3000000 is beyond the 1048576 radians a gate's matrix is built for");
  // The whole P fails while its 2×2 matrix is built, so the text names P and says nothing of the
  // three controls.
  const std::vector<Op> controlled = {whole(Kind::P, 4, {1e7})};
  EXPECT_EQ(Program::sv_ops(controlled).error().message,
            "P(10000000): the angle 10000000 is beyond the 1048576 radians a gate's matrix is built for");
}

}  // namespace
}  // namespace kiv_zuverur::qasm
