/*
 * Checks the lowering to the compile basis in two ways: numerically, by the distance between an
 * op's matrix and that of its lowering, and literally, by comparing gate sequences and counts.
 * Both are needed, since a longer or differently ordered sequence can have the right matrix. The
 * remaining tests cover what surrounds the lowering: angle bits, ops of the wrong shape, qubit
 * renumbering, the stream over a whole program and the NaN result of the check.
 */
#include "engine/synth/lower.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "engine/synth/mat.hpp"

namespace kiv_zuverur::engine::synth::lower {
namespace {

using qasm::Kind;
using qasm::Op;

constexpr double kPi = std::numbers::pi;

Op gate(Kind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
  return Op{kind, std::move(qubits), std::move(params)};
}

// An op list as text ("T 1, Cx 0 1, Rz(0.15) 1"), so a wrong sequence shows
// whole in the failure message.
std::string text_of(const std::vector<Op>& ops) {
  // Angles are printed with six decimals by std::to_string, so 1e-13 reads as 0.000000 and two
  // lists that differ only in low bits look alike in a message.
  std::string out;
  for (const Op& op : ops) {
    if (!out.empty()) out += ", ";
    out += qasm::kind_name(op.kind);
    for (std::size_t i = 0; i < op.params.size(); ++i) out += (i == 0 ? "(" : ", ") + std::to_string(op.params[i]);
    if (!op.params.empty()) out += ")";
    for (const auto q : op.qubits) out += " " + std::to_string(q);
  }
  return out;
}

// The basis is spelled out here rather than read from the gate table, so a record wrongly marked
// as a basis gate would fail the test instead of passing by its own flag.
bool in_basis(Kind kind) {
  switch (kind) {
    case Kind::H: case Kind::X: case Kind::Y: case Kind::Z: case Kind::S: case Kind::Sdg: case Kind::T:
    case Kind::Tdg: case Kind::Cx: case Kind::Cz: case Kind::Swap: case Kind::Rz:
      return true;
    default:
      return false;
  }
}

// Every kind with several angle sets, on qubits out of order and far apart
// (so the renumbering of the check is exercised too): each lowering is in
// the basis, uses only the op's own qubits, and agrees with the op's matrix
// up to a global phase within the lower pass's bound.
TEST(Lower, EveryKindAgreesWithItsMatrixUpToAGlobalPhase) {
  // Each kind takes as many angles from the front of a set as it has parameters. In the last set
  // 1e-13 counts as a zero turn, so its rotation may be dropped and the result must still meet the
  // bound.
  const std::vector<std::vector<double>> angle_sets = {
      {0.3, -1.7, 2.9, 0.4},
      {kPi / 2, kPi / 4, -kPi / 4, kPi},  // every rotation a quarter turn
      {-2.2, kPi / 2, 0.75, -3 * kPi / 4},  // some quarter turns, some not
      {1e-13, 2 * kPi, -1e-13, 5.5},
  };
  // Three places are enough for the widest kind. Their ranks in ascending order are 2, 0, 1, so a
  // renumbering that kept the order of the operands would be noticed.
  const std::vector<std::uint32_t> places = {9, 2, 5};
  for (std::uint8_t value = 0; value < qasm::kKindCount; ++value) {
    const Kind kind = *qasm::kind_from_value(value);
    for (const auto& angles : angle_sets) {
      Op op{kind,
            std::vector<std::uint32_t>(places.begin(), places.begin() + qasm::kind_arity(kind)),
            std::vector<double>(angles.begin(), angles.begin() + qasm::kind_param_count(kind))};
      const std::vector<Op> lowered = lower(op);
      for (const Op& part : lowered) {
        EXPECT_TRUE(in_basis(part.kind)) << qasm::kind_name(kind) << ": " << text_of(lowered);
        EXPECT_EQ(part.qubits.size(), qasm::kind_arity(part.kind));
        EXPECT_EQ(part.params.size(), part.kind == Kind::Rz ? 1u : 0u);
        // The distance below cannot be relied on for this: renumbered maps a qubit outside the op
        // to position 0, which would turn a stray qubit into a valid one.
        for (const auto q : part.qubits) EXPECT_NE(std::find(op.qubits.begin(), op.qubits.end(), q), op.qubits.end());
      }
      const double d = check(op);
      // A NaN distance fails here as well, since NaN <= 1e-12 is false.
      EXPECT_LE(d, 1e-12) << qasm::kind_name(kind) << " with " << angles[0] << ": " << text_of(lowered);
    }
  }
}

TEST(Lower, ExactSequences) {
  struct Case {
    Op op;
    std::vector<Op> want;
  };
  // Quarter turns are counted modulo 8: −3π/4 is k = 5 and gives Z then T, while 2π is k = 0 and
  // gives nothing, its factor −1 being a global phase. Controlled rotations halve their angle
  // first, so Crz(π/2) needs T and Tdg. The angles compare exactly, because halving 0.3 changes
  // just the exponent and yields the same double as 0.15.
  const std::vector<Case> cases = {
      {gate(Kind::Rz, {3}, {kPi / 4}), {gate(Kind::T, {3})}},
      {gate(Kind::Rz, {3}, {-kPi / 4}), {gate(Kind::Tdg, {3})}},
      {gate(Kind::Rz, {3}, {3 * kPi / 4}), {gate(Kind::S, {3}), gate(Kind::T, {3})}},
      {gate(Kind::Rz, {3}, {kPi}), {gate(Kind::Z, {3})}},
      {gate(Kind::Rz, {3}, {-3 * kPi / 4}), {gate(Kind::Z, {3}), gate(Kind::T, {3})}},
      {gate(Kind::Rz, {3}, {2 * kPi}), {}},
      {gate(Kind::Rz, {3}, {1e-13}), {}},
      {gate(Kind::P, {3}, {kPi / 2}), {gate(Kind::S, {3})}},
      {gate(Kind::Id, {3}), {}},
      {gate(Kind::Swap, {4, 1}), {gate(Kind::Swap, {4, 1})}},
      {gate(Kind::Crz, {0, 1}, {kPi / 2}),
       {gate(Kind::T, {1}), gate(Kind::Cx, {0, 1}), gate(Kind::Tdg, {1}), gate(Kind::Cx, {0, 1})}},
      {gate(Kind::Crz, {0, 1}, {0.3}),
       {gate(Kind::Rz, {1}, {0.15}), gate(Kind::Cx, {0, 1}), gate(Kind::Rz, {1}, {-0.15}), gate(Kind::Cx, {0, 1})}},
      {gate(Kind::Cp, {0, 1}, {kPi}),
       {gate(Kind::S, {0}), gate(Kind::Cx, {0, 1}), gate(Kind::Sdg, {1}), gate(Kind::Cx, {0, 1}), gate(Kind::S, {1})}},
      {gate(Kind::Cy, {6, 2}), {gate(Kind::Sdg, {2}), gate(Kind::Cx, {6, 2}), gate(Kind::S, {2})}},
  };
  for (const auto& c : cases) EXPECT_EQ(lower(c.op), c.want) << text_of({c.op}) << " gave " << text_of(lower(c.op));
}

// A matrix check cannot see a decomposition that grew longer, so the sizes are pinned. Of the 15
// gates of Ccx, 7 are T or Tdg, 6 are Cx and 2 are neither.
TEST(Lower, GateCountsOfTheLongDecompositions) {
  const auto count = [](const std::vector<Op>& ops, std::initializer_list<Kind> kinds) {
    return std::count_if(ops.begin(), ops.end(), [&](const Op& op) {
      return std::find(kinds.begin(), kinds.end(), op.kind) != kinds.end();
    });
  };
  const auto ccx = lower(gate(Kind::Ccx, {0, 1, 2}));
  EXPECT_EQ(ccx.size(), 15u);
  EXPECT_EQ(count(ccx, {Kind::T, Kind::Tdg}), 7);
  EXPECT_EQ(count(ccx, {Kind::Cx}), 6);
  EXPECT_EQ(lower(gate(Kind::Cswap, {0, 1, 2})).size(), 17u);
  EXPECT_EQ(lower(gate(Kind::Ch, {0, 1})).size(), 11u);
}

// An angle that is no quarter turn goes through with its exact bits, a NaN
// or an infinity included: no rounding, no dropped rotation.
TEST(Lower, ARotationKeepsItsAngleBits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 0.1 and 0.1 + 1e-11 must stay two different angles: an implementation that rounded or printed
  // and reparsed them could merge them.
  for (const double theta : {0.1, 0.1 + 1e-11, nan, -std::numeric_limits<double>::infinity()}) {
    const auto out = lower(gate(Kind::Rz, {7}, {theta}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, Kind::Rz);
    EXPECT_EQ(out[0].qubits, (std::vector<std::uint32_t>{7}));
    ASSERT_EQ(out[0].params.size(), 1u);
    // Compared as bit patterns because a NaN is unequal to itself, so an ordinary comparison would
    // fail even for an unchanged angle.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(out[0].params[0]), std::bit_cast<std::uint64_t>(theta));
  }
}

TEST(Lower, QuarterGatesCoverEveryEighthTurnAndNothingBeyond) {
  for (std::size_t k = 0; k < 8; ++k) {
    // Ties the angle path to the index path: 3π/4 has to be recognised as k = 3. As rz itself
    // calls quarter_gates, a wrong table entry would agree with itself here, and the literal Tdg
    // below guards one entry on its own.
    EXPECT_EQ(quarter_gates(k, 4), rz(4, static_cast<double>(k) * kPi / 4)) << k;
  }
  EXPECT_EQ(quarter_gates(7, 0), (std::vector<Op>{gate(Kind::Tdg, {0})}));
  EXPECT_TRUE(quarter_gates(8, 0).empty());
  // The largest size_t is 7 modulo 8, so an implementation that wrapped k would return Tdg. The
  // case k = 8 alone could not tell, since it would wrap to the empty k = 0.
  EXPECT_TRUE(quarter_gates(std::numeric_limits<std::size_t>::max(), 0).empty());
}

// The table reads qubits by position: a gate held whole under extra controls
// would come out as the wrong gates, so it stops instead.
TEST(Lower, AnOpOfAnotherShapeStopsTheProgram) {
  // Each statement runs in a child process that must die with a matching message. The three cases
  // are too many qubits, too few, and the right qubits without the angle; the last one gets past
  // the qubit tests to reach the parameter test.
  EXPECT_DEATH((void)lower(gate(Kind::Sx, {0, 1, 2})), "Sx held whole reached the basis lowering");
  EXPECT_DEATH((void)lower(gate(Kind::Cx, {0})), "Cx with fewer qubits");
  EXPECT_DEATH((void)lower(gate(Kind::Rx, {0})), "Rx without its parameters");
}

TEST(Renumbered, QubitsBecomeTheirPositionsInTheSortedList) {
  struct Case {
    std::vector<std::uint32_t> sorted;
    Op op;
    std::vector<std::uint32_t> want;
  };
  // List lengths of 0, 1, 2, 3, 5 and 7 exercise the uneven halving of the search. For 40 in {2,
  // 5, 9, 11, 40} the base moves from 0 to 2, 3 and 4. For 7 in {2, 5, 9} it ends on 5, which is
  // not equal, so the answer falls back to 0.
  const std::vector<Case> cases = {
      {{3, 7}, gate(Kind::Cx, {7, 3}), {1, 0}},
      {{5}, gate(Kind::Rz, {5}, {0.2}), {0}},
      {{}, gate(Kind::H, {9}), {0}},
      {{2, 5, 9, 11, 40}, gate(Kind::Ccx, {40, 2, 9}), {4, 0, 2}},
      {{2, 5, 9, 11, 40}, gate(Kind::Swap, {11, 5}), {3, 1}},
      {{0, 1, 2, 3, 4, 5, 6}, gate(Kind::Cswap, {6, 0, 3}), {6, 0, 3}},
      // Not in the list: position 0, as the check never asks for it.
      {{2, 5, 9}, gate(Kind::Cx, {7, 9}), {0, 2}},
  };
  for (const auto& c : cases) {
    const Op before = c.op;
    const Op local = renumbered(c.sorted, c.op);
    EXPECT_EQ(local.kind, c.op.kind);
    EXPECT_EQ(local.params, c.op.params);
    EXPECT_EQ(local.qubits, c.want) << text_of({c.op});
    EXPECT_EQ(c.op, before);
  }
}

TEST(Stream, GivesTheConcatenationOfTheLoweringsInOrder) {
  // Ops that lower to nothing stand at the start, side by side in the middle and at the end, Rz(0)
  // among them. The stream has to skip any run of them without reporting its end early.
  const std::vector<Op> program = {gate(Kind::Id, {0}),       gate(Kind::Ccx, {2, 0, 1}), gate(Kind::Rz, {1}, {0.4}),
                                   gate(Kind::Id, {2}),       gate(Kind::Id, {1}),        gate(Kind::Sx, {0}),
                                   gate(Kind::Rz, {2}, {0.0}), gate(Kind::Id, {0})};
  std::vector<Op> want;
  for (const Op& op : program) {
    const auto part = lower(op);
    want.insert(want.end(), part.begin(), part.end());
  }
  Stream stream(program);
  std::vector<Op> got;
  while (auto op = stream.next()) got.push_back(*op);
  EXPECT_EQ(got, want);
  // Ccx gives 15 gates, Rz(0.4) one and Sx three; the other five ops give none.
  EXPECT_EQ(got.size(), 15u + 1u + 3u);
  // Asking again after the end must keep answering none.
  EXPECT_FALSE(stream.next().has_value());

  Stream empty(std::span<const Op>{});
  EXPECT_FALSE(empty.next().has_value());
  // Kept in a named vector because the stream holds just a span of the ops and would otherwise
  // outlive them.
  const std::vector<Op> only_identities = {gate(Kind::Id, {0}), gate(Kind::Id, {1})};
  Stream nothing(only_identities);
  EXPECT_FALSE(nothing.next().has_value());
}

TEST(Check, ANaNMatrixIsNeverAPass) {
  // The check has to hand the NaN on rather than turn it into a number: 5e6 is past 2^20, about
  // 1.05e6, and the Cu below has a NaN in its last parameter alone.
  EXPECT_TRUE(std::isnan(check(gate(Kind::Rx, {3}, {5e6}))));
  EXPECT_TRUE(std::isnan(check(gate(Kind::Cu, {1, 0}, {0.1, 0.2, 0.3, std::numeric_limits<double>::quiet_NaN()}))));
}

}  // namespace
}  // namespace kiv_zuverur::engine::synth::lower
