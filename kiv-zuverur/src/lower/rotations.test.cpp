/*
 * Checks the Pauli-rotation form by turning it back into matrices. A small program goes through
 * `rotations`, each operation of the resulting circuit is made a dense gate again, and the product
 * is compared with that of the program's own op matrices, leaving one global phase free. Rotations
 * are rebuilt here from their Pauli letters, so the comparison does not lean on the gate table for
 * them. Further tests pin what a matrix comparison cannot see: the number and order of operations,
 * the exact angles, and the agreement of two step tables.
 */
#include "lower/rotations.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "lower/ccz_steps.hpp"
#include "numeric/gates.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/ops.test.hpp"
#include "qasm/product.test.hpp"

namespace kiv_zuverur::qasm {
namespace {

using testing_ops::matrix_of;

namespace op = zuverur_spd::op;
using testing_product::Cx;
using testing_product::Dense;
using zuverur_spd::Factor;
using zuverur_spd::RotCircuit;


Program program_with(std::uint32_t qubits, std::vector<Op> ops) {
  Program p;
  p.qubit_count = qubits;
  p.ops = std::move(ops);
  return p;
}

// A refusal is recorded as a test failure and an empty circuit is returned, so the caller goes on
// without reading a missing value.
RotCircuit rotations_of(const Program& p) {
  auto r = p.rotations();
  EXPECT_TRUE(r.ok()) << r.error().message;
  return r.ok() ? *r : RotCircuit{};
}

// exp(−iθ/2·P) over the factors' qubits, as a dense gate.
gates::Gate rotation_gate(const op::Rotation& r) {
  const std::size_t k = r.pauli.size();
  const std::size_t dim = std::size_t{1} << k;
  // P as a product of one-qubit Paulis, built entry by entry.
  std::vector<Cx> p(dim * dim, 0);
  // A Pauli string has exactly one nonzero entry in each column. The row starts at the column, X
  // and Y flip their factor's bit, and Y and Z also change the value.
  for (std::size_t col = 0; col < dim; ++col) {
    std::size_t row = col;
    Cx value = 1;
    for (std::size_t j = 0; j < k; ++j) {
      // The first factor is the highest index bit: with two factors, j = 0 gives bit 2 and j = 1
      // gives bit 1. The qubits are pushed in the same order below, which keeps the matrix and its
      // qubit list in agreement.
      const std::size_t bit = std::size_t{1} << (k - 1 - j);
      const bool one = (col & bit) != 0;
      switch (r.pauli[j].letter) {
        case zuverur_spd::kLetterX: row ^= bit; break;
        case zuverur_spd::kLetterY:
          row ^= bit;
          // Y takes |0⟩ to i|1⟩ and |1⟩ to −i|0⟩, so the sign depends on the bit of the column,
          // not of the row.
          value *= one ? Cx(0, -1) : Cx(0, 1);
          break;
        default:
          if (one) value = -value;
          break;
      }
    }
    p[row * dim + col] = value;
  }
  gates::Gate g;
  for (const Factor& f : r.pauli) g.qubits.push_back(f.qubit);
  // P squares to the identity, so the exponential is cos(θ/2)·I − i·sin(θ/2)·P and needs no
  // series.
  const double c = std::cos(r.angle / 2), s = std::sin(r.angle / 2);
  for (std::size_t i = 0; i < dim * dim; ++i) {
    // The matrix is row-major: i / dim is the row and i % dim the column, and the cosine belongs
    // on the diagonal alone.
    const Cx e = (i / dim == i % dim ? Cx(c, 0) : Cx(0, 0)) - Cx(0, s) * p[i];
    g.matrix.push_back(linalg::C{e.real(), e.imag()});
  }
  return g;
}

// The fixed Cliffords borrow the matrix of the program op of the same kind. `std::visit` needs an
// overload for each alternative, which is why the Pauli Clifford has one that only reports a
// failure.
gates::Gate gate_of(const zuverur_spd::Op& o) {
  struct Visitor {
    gates::Gate operator()(const op::H& g) const { return matrix_of(Op{Kind::H, {g.qubit}, {}}); }
    gates::Gate operator()(const op::S& g) const { return matrix_of(Op{Kind::S, {g.qubit}, {}}); }
    gates::Gate operator()(const op::Sdg& g) const { return matrix_of(Op{Kind::Sdg, {g.qubit}, {}}); }
    gates::Gate operator()(const op::Sx& g) const { return matrix_of(Op{Kind::Sx, {g.qubit}, {}}); }
    gates::Gate operator()(const op::Sxdg& g) const { return matrix_of(Op{Kind::Sxdg, {g.qubit}, {}}); }
    gates::Gate operator()(const op::X& g) const { return matrix_of(Op{Kind::X, {g.qubit}, {}}); }
    gates::Gate operator()(const op::Y& g) const { return matrix_of(Op{Kind::Y, {g.qubit}, {}}); }
    gates::Gate operator()(const op::Z& g) const { return matrix_of(Op{Kind::Z, {g.qubit}, {}}); }
    gates::Gate operator()(const op::Cx& g) const { return matrix_of(Op{Kind::Cx, {g.control, g.target}, {}}); }
    gates::Gate operator()(const op::Cz& g) const { return matrix_of(Op{Kind::Cz, {g.a, g.b}, {}}); }
    gates::Gate operator()(const op::Swap& g) const { return matrix_of(Op{Kind::Swap, {g.a, g.b}, {}}); }
    gates::Gate operator()(const op::Rotation& g) const { return rotation_gate(g); }
    gates::Gate operator()(const op::PauliClifford&) const {
      ADD_FAILURE() << "the program form never writes a Pauli Clifford";
      return {};
    }
  };
  return std::visit(Visitor{}, o);
}

// The circuit equals the program's matrix up to one global phase.
void expect_equal_up_to_phase(const Program& p) {
  const RotCircuit c = rotations_of(p);
  EXPECT_EQ(c.qubits, p.qubit_count);
  Dense want(p.qubit_count), got(p.qubit_count);
  for (const Op& o : p.ops) want.apply(matrix_of(o));
  for (const auto& o : c.ops) got.apply(gate_of(o));
  // The phase is read from an entry of at least 0.1, since dividing by a nearly zero one would
  // blow up rounding errors. The search ends for the sizes used here: the first row or column of a
  // unitary on four qubits has 16 entries and norm 1, so one of them is at least 0.25.
  std::size_t pivot = 0;
  while (std::abs(got.m[pivot]) < 0.1) ++pivot;
  const Cx phase = want.m[pivot] / got.m[pivot];
  // One entry fixes the phase, and it must have magnitude 1. A factor of any other size would let
  // a wrongly scaled circuit pass the entry checks below.
  EXPECT_NEAR(std::abs(phase), 1.0, 1e-12);
  for (std::size_t i = 0; i < want.m.size(); ++i) {
    EXPECT_NEAR(std::abs(want.m[i] - phase * got.m[i]), 0.0, 1e-12) << "entry " << i;
  }
}

TEST(Rotations, EveryKindEqualsItsMatrixUpToPhase) {
  // The four angles differ in size and one is negative, so a swapped parameter or a lost sign
  // changes the matrix. Many ops below also list a higher qubit before a lower one, to catch
  // exchanged roles.
  const double a = 0.37, b = -1.21, c = 2.45, d = 0.81;
  const std::vector<Op> ops = {
      {Kind::Id, {1}, {}},         {Kind::X, {1}, {}},          {Kind::Y, {0}, {}},
      {Kind::Z, {2}, {}},          {Kind::H, {1}, {}},          {Kind::S, {0}, {}},
      {Kind::Sdg, {2}, {}},        {Kind::T, {1}, {}},          {Kind::Tdg, {0}, {}},
      {Kind::Sx, {2}, {}},         {Kind::Sxdg, {1}, {}},       {Kind::Rx, {0}, {a}},
      {Kind::Ry, {2}, {b}},        {Kind::Rz, {1}, {c}},        {Kind::P, {0}, {d}},
      {Kind::U, {2}, {a, b, c}},   {Kind::Cx, {2, 0}, {}},      {Kind::Cy, {1, 2}, {}},
      {Kind::Cz, {0, 2}, {}},      {Kind::Ch, {2, 1}, {}},      {Kind::Cp, {1, 0}, {a}},
      {Kind::Crx, {0, 1}, {b}},    {Kind::Cry, {2, 0}, {c}},    {Kind::Crz, {1, 2}, {d}},
      {Kind::Cu, {2, 1}, {a, b, c, d}}, {Kind::Swap, {0, 2}, {}}, {Kind::Iswap, {2, 1}, {}},
      {Kind::Rxx, {1, 0}, {a}},    {Kind::Ryy, {0, 2}, {b}},    {Kind::Rzz, {2, 1}, {c}},
      {Kind::Ccx, {2, 0, 1}, {}},  {Kind::Ccz, {1, 2, 0}, {}},  {Kind::Cswap, {0, 2, 1}, {}},
  };
  for (const Op& o : ops) {
    SCOPED_TRACE(std::string(kind_name(o.kind)));
    expect_equal_up_to_phase(program_with(3, {o}));
  }
  // All the ops in one program: the phases dropped op by op must still add up to a single global
  // one, and the order of the ops now matters.
  expect_equal_up_to_phase(program_with(3, ops));
}

TEST(Rotations, TIsOneRotationOfExactlyAnEighthTurn) {
  // T and Tdg give one rotation each and Iswap gives two, hence four operations.
  const RotCircuit c = rotations_of(program_with(2, {{Kind::T, {1}, {}}, {Kind::Tdg, {0}, {}}, {Kind::Iswap, {0, 1}, {}}}));
  ASSERT_EQ(c.ops.size(), 4u);
  const auto* t = std::get_if<op::Rotation>(&c.ops[0]);
  ASSERT_NE(t, nullptr);
  // The bits are compared, so an angle off by one unit in the last place fails. Tdg's pattern
  // differs from T's in the sign bit alone.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(t->angle), 0x3FE921FB54442D18u);
  EXPECT_EQ(t->pauli, (std::vector<Factor>{{1, zuverur_spd::kLetterZ}}));
  const auto* tdg = std::get_if<op::Rotation>(&c.ops[1]);
  ASSERT_NE(tdg, nullptr);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(tdg->angle), 0xBFE921FB54442D18u);
  EXPECT_EQ(c.ops[2], (zuverur_spd::Op{op::Rotation{-std::numbers::pi / 2, {{0, zuverur_spd::kLetterX}, {1, zuverur_spd::kLetterX}}}}));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(std::get<op::Rotation>(c.ops[3]).angle), 0xBFF921FB54442D18u);
}

// For Cp(1.0) the Z rotations give |11⟩ the phase 0.25 + 0.25 and the ZZ rotation another 0.25,
// 0.75 in all. The other three basis states get −0.25, so the difference is the wanted 1.0. Halves
// are exact in binary, so plain equality holds.
TEST(Rotations, ControlledPhaseAngles) {
  const RotCircuit c = rotations_of(program_with(2, {{Kind::Cp, {0, 1}, {1.0}}}));
  const std::vector<zuverur_spd::Op> want = {
      op::Rotation{0.5, {{0, zuverur_spd::kLetterZ}}},
      op::Rotation{0.5, {{1, zuverur_spd::kLetterZ}}},
      op::Rotation{-0.5, {{0, zuverur_spd::kLetterZ}, {1, zuverur_spd::kLetterZ}}},
  };
  EXPECT_EQ(c.ops, want);
}

TEST(Rotations, ThreeQubitGatesAroundTheToffoli) {
  const RotCircuit ccx = rotations_of(program_with(3, {{Kind::Ccx, {0, 1, 2}, {}}}));
  // The sizes are asserted before the lists are sliced with begin() + 1 and end() - 1, which need
  // at least two operations.
  ASSERT_EQ(ccx.ops.size(), 15u);
  const RotCircuit ccz = rotations_of(program_with(3, {{Kind::Ccz, {0, 1, 2}, {}}}));
  ASSERT_EQ(ccz.ops.size(), 17u);
  EXPECT_EQ(ccz.ops.front(), zuverur_spd::Op{op::H{2}});
  EXPECT_EQ(ccz.ops.back(), zuverur_spd::Op{op::H{2}});
  // Ccz is H on its last qubit, the fifteen operations of Ccx, and H again. Nothing is cancelled,
  // even where two H meet.
  EXPECT_EQ(std::vector<zuverur_spd::Op>(ccz.ops.begin() + 1, ccz.ops.end() - 1), ccx.ops);

  const RotCircuit cswap = rotations_of(program_with(3, {{Kind::Cswap, {0, 1, 2}, {}}}));
  ASSERT_EQ(cswap.ops.size(), 17u);
  EXPECT_EQ(cswap.ops.front(), (zuverur_spd::Op{op::Cx{2, 1}}));
  EXPECT_EQ(cswap.ops.back(), (zuverur_spd::Op{op::Cx{2, 1}}));
  EXPECT_EQ(std::vector<zuverur_spd::Op>(cswap.ops.begin() + 1, cswap.ops.end() - 1), ccx.ops);
}

// The qubit count comes from the program, not from the operations, so it stays 5 with an empty
// list.
TEST(Rotations, OnlyIdentitiesGiveNoOperations) {
  const RotCircuit c = rotations_of(program_with(5, {{Kind::Id, {0}, {}}, {Kind::Id, {4}, {}}}));
  EXPECT_TRUE(c.ops.empty());
  EXPECT_EQ(c.qubits, 5u);
}

TEST(Rotations, WholeOpsAreWrittenInStandardGatesFirst) {
  // X under three controls, then Z under one.
  expect_equal_up_to_phase(program_with(4, {{Kind::H, {3}, {}}, {Kind::X, {0, 1, 2, 3}, {}}, {Kind::Z, {3, 1}, {}}}));
  // X on 18 qubits has 17 controls, one more than the standard form accepts. The code is searched
  // for in the message because `rotations` hands the refusal on as plain error text.
  Program refused = program_with(18, {});
  Op big{Kind::X, {}, {}};
  for (std::uint32_t q = 0; q < 18; ++q) big.qubits.push_back(q);
  refused.ops.push_back(big);
  auto r = refused.rotations();
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find("[Q208]"), std::string::npos) << r.error().message;
}


// The Toffoli's basis steps in the gate table and the doubly controlled Z
// table the Clifford+T forms read are one construction: H on the target, the
// CCZ steps with the second H where the target is done with.
TEST(Rotations, TheToffolisBasisStepsAreTheCczTableBetweenTwoH) {
  std::vector<GateStep> want = {GateStep{Kind::H, {2}, {}}};
  for (std::size_t i = 0; i < ccz_steps::kCcz.size(); ++i) {
    // The second H goes in before the step at this index, not after it.
    if (i == ccz_steps::kCczTargetDone) want.push_back(GateStep{Kind::H, {2}, {}});
    const ccz_steps::Step& step = ccz_steps::kCcz[i];
    switch (step.gate) {
      case ccz_steps::Gate::Cx: want.push_back(GateStep{Kind::Cx, {step.first, step.second}, {}}); break;
      case ccz_steps::Gate::T: want.push_back(GateStep{Kind::T, {step.first}, {}}); break;
      case ccz_steps::Gate::Tdg: want.push_back(GateStep{Kind::Tdg, {step.first}, {}}); break;
    }
  }
  const std::span<const GateStep> got = gate_record(Kind::Ccx).basis_steps;
  // Equal lengths are asserted first, as the loop indexes both lists with one counter.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << "step " << i;
    // Only the qubit slots the kind uses are compared. The parameters of the steps are not.
    const std::size_t arity = kind_arity(want[i].kind);
    for (std::size_t j = 0; j < arity; ++j) EXPECT_EQ(got[i].on[j], want[i].on[j]) << "step " << i;
  }
}

}  // namespace
}  // namespace kiv_zuverur::qasm
