/*
 * Checks the lowering pass from its gate keys up to whole circuits. The keys decide how many
 * checks a circuit needs, so they are tested first, then seen again through the record's "checked"
 * count. Other tests compare the output with exact gates or, for every kind at once, with the
 * input's matrix. The last requires an error for gates that have no matrix to compare with.
 */
#include "engine/compile/lower.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/compile/runner.hpp"
#include "engine/synth/mat.hpp"

namespace kiv_zuverur::engine::compile {
namespace {

using qasm::Kind;
using qasm::Op;

// π as a double, so that multiples such as kPi / 2 are recognized as quarter rotations and become
// exact gates.
constexpr double kPi = 3.141592653589793;

// The options are static, so the pointer in the input stays valid after the call too. The pass is
// reached by its registered name, not by calling its function.
Result<PassOutput> lower_of(const std::vector<Op>& ops, std::uint32_t qubits) {
  static const Options options;
  return builtin_pass("lower", PassInput{ops, &options, 0.0, qubits});
}

// The cases act on various qubits, none of which shows in the key; only their number does. The
// long decimals are the doubles' bits: 0.5 has exponent field 1022 and no fraction, which gives
// 1022 · 2^52 = 4602678819172646912, and −0.0 has just the sign bit, 2^63.
TEST(GateKey, KindQubitCountAndParameterBits) {
  const struct {
    Op op;
    const char* key;
  } cases[] = {
      {Op{Kind::Rz, {4}, {kPi / 2}}, "Rz1[4609753056924675352]"},
      {Op{Kind::Rx, {0}, {0.5}}, "Rx1[4602678819172646912]"},
      {Op{Kind::Ccx, {5, 3, 4}, {}}, "Ccx3[]"},
      {Op{Kind::Rx, {0}, {0.0}}, "Rx1[0]"},
      // −0.0 is another bit pattern, so another gate to check.
      {Op{Kind::Rx, {0}, {-0.0}}, "Rx1[9223372036854775808]"},
      {Op{Kind::U, {2}, {0.5, 0.0, -0.0}}, "U1[4602678819172646912, 0, 9223372036854775808]"},
  };
  for (const auto& c : cases) EXPECT_EQ(gate_key(c.op), c.key);
}

TEST(LowerPass, EmptyInputGivesAnEmptyExactRecord) {
  const Result<PassOutput> out = lower_of({}, 1);
  ASSERT_TRUE(out.ok()) << out.error().message;
  EXPECT_TRUE(out->ops.empty());
  // Compared as JSON values, members in order: the distance is a double.
  EXPECT_EQ(out->record,
            nlohmann::ordered_json::parse(
                R"({"how":"each kind of gate against its decomposition, on its own qubits","verdict":"exact",)"
                R"("checked":0,"distance":0})"));
  // The same members in another order must not be equal, which shows that the comparison above
  // does test the order.
  EXPECT_NE(out->record,
            nlohmann::ordered_json::parse(
                R"({"verdict":"exact","how":"each kind of gate against its decomposition, on its own qubits",)"
                R"("checked":0,"distance":0})"));
  EXPECT_EQ(out->distance, 0.0);
  EXPECT_FALSE(out->approximated.has_value());
  EXPECT_FALSE(out->rotation_records.has_value());
}

// An Rz whose angle is no quarter multiple is copied without a look at its matrix. That holds even
// for NaN, which would fail the pass if it were checked.
TEST(LowerPass, BasisGatesAndFreeRotationsPassUnchecked) {
  const std::vector<Op> ops = {
      Op{Kind::X, {0}, {}},      Op{Kind::Y, {1}, {}},    Op{Kind::Z, {2}, {}},       Op{Kind::H, {0}, {}},
      Op{Kind::S, {1}, {}},      Op{Kind::Sdg, {2}, {}},  Op{Kind::T, {0}, {}},       Op{Kind::Tdg, {1}, {}},
      Op{Kind::Cx, {2, 0}, {}},  Op{Kind::Cz, {0, 1}, {}}, Op{Kind::Swap, {1, 2}, {}}, Op{Kind::Rz, {0}, {0.3}},
      Op{Kind::Rz, {1}, {std::numeric_limits<double>::quiet_NaN()}},
  };
  const Result<PassOutput> out = lower_of(ops, 3);
  ASSERT_TRUE(out.ok()) << out.error().message;
  ASSERT_EQ(out->ops.size(), ops.size());
  // The ops are compared by kind and qubits, not whole: NaN is unequal to itself, so the last op
  // would not equal its own copy. The two angles are looked at separately below.
  for (std::size_t i = 0; i < ops.size(); ++i) {
    EXPECT_EQ(out->ops[i].kind, ops[i].kind) << i;
    EXPECT_EQ(out->ops[i].qubits, ops[i].qubits) << i;
  }
  EXPECT_EQ(out->ops[11].params, ops[11].params);
  EXPECT_TRUE(std::isnan(out->ops[12].params.at(0)));
  EXPECT_EQ(out->record["checked"], 0);
}

// The key leaves out the qubits, so both Ccx share one check, yet each is lowered on its own: 15
// gates apiece, 30 in all.
TEST(LowerPass, OneCheckPerGateWhereverItActs) {
  const std::vector<Op> ops = {Op{Kind::Ccx, {0, 1, 2}, {}}, Op{Kind::Ccx, {5, 3, 4}, {}}};
  const Result<PassOutput> out = lower_of(ops, 6);
  ASSERT_TRUE(out.ok()) << out.error().message;
  EXPECT_EQ(out->record["checked"], 1);
  ASSERT_EQ(out->ops.size(), 30u);
  // Each copy on its own op's qubits: the second is the first moved by
  // 0 → 5, 1 → 3, 2 → 4.
  const std::uint32_t moved[] = {5, 3, 4};
  for (std::size_t i = 0; i < 15; ++i) {
    Op expected = out->ops[i];
    for (std::uint32_t& q : expected.qubits) {
      // Stops the test before an unexpected qubit could index past the end of the table.
      ASSERT_LT(q, 3u);
      q = moved[q];
    }
    EXPECT_EQ(out->ops[15 + i], expected) << i;
  }
}

// An Rx lowers to 3 gates, so two of them give 6 whether or not they share a key. The first pair
// differs by 1e-10 in its angle, which is enough for other bits and a second check.
TEST(LowerPass, CheckedCountsDistinctGateKeys) {
  const struct {
    std::vector<Op> ops;
    int checked;
    std::size_t out;
  } cases[] = {
      {{Op{Kind::Rx, {0}, {0.5}}, Op{Kind::Rx, {0}, {0.5000000001}}}, 2, 6},
      {{Op{Kind::Rx, {0}, {0.5}}, Op{Kind::Rx, {1}, {0.5}}}, 1, 6},
      // A quarter rotation is checked and becomes its exact gate.
      {{Op{Kind::Rz, {1}, {kPi / 2}}}, 1, 1},
      // An identity vanishes, checked against its empty decomposition.
      {{Op{Kind::Id, {0}, {}}, Op{Kind::Id, {1}, {}}}, 1, 0},
  };
  for (const auto& c : cases) {
    const Result<PassOutput> out = lower_of(c.ops, 2);
    ASSERT_TRUE(out.ok()) << out.error().message;
    EXPECT_EQ(out->record["checked"], c.checked) << gate_key(c.ops[0]);
    EXPECT_EQ(out->ops.size(), c.out) << gate_key(c.ops[0]);
  }
  const Result<PassOutput> s = lower_of({Op{Kind::Rz, {1}, {kPi / 2}}}, 2);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->ops, (std::vector<Op>{Op{Kind::S, {1}, {}}}));
}

// Puts one op of every kind into a single circuit on 4 qubits and compares the matrices of input
// and output, so a wrong decomposition, placement or order shows up as distance.
TEST(LowerPass, EveryKindComesOutInTheBasisComputingTheSame) {
  std::vector<Op> ops;
  for (std::uint8_t v = 0; v < qasm::kKindCount; ++v) {
    const Kind kind = *qasm::kind_from_value(v);
    // Qubits out of order, so renumbering and placement both matter.
    const std::uint32_t qubits[] = {3, 1, 2};
    Op op{kind, {qubits, qubits + qasm::kind_arity(kind)}, {}};
    // The angle differs for each parameter and each kind, so swapped parameters cannot cancel out
    // unseen.
    for (std::uint8_t p = 0; p < qasm::kind_param_count(kind); ++p) op.params.push_back(0.3 + 0.7 * p + 0.01 * v);
    ops.push_back(std::move(op));
  }
  // The loop gives its Rz a whole number of hundredths, which stays a rotation; this one is −3
  // quarter steps of π/4 and takes the way into exact gates.
  ops.push_back(Op{Kind::Rz, {0}, {-3 * kPi / 4}});
  const Result<PassOutput> out = lower_of(ops, 4);
  ASSERT_TRUE(out.ok()) << out.error().message;
  EXPECT_TRUE(inside(registry::GateSet::Basis, out->ops));
  const double d = synth::mat::distance(synth::mat::Dense::of(4, ops), synth::mat::Dense::of(4, out->ops));
  // Looser than the 1e-12 each gate is held to, since the small errors of all the gates add up
  // over the circuit.
  EXPECT_LE(d, 1e-9);
  const double recorded = out->record["distance"].get<double>();
  EXPECT_GE(recorded, 0.0);
  EXPECT_LE(recorded, 1e-12);
}

// A gate whose matrix cannot be built has no distance to check; it must not
// come out of the pass as checked and exact.
TEST(LowerPass, AGateItCannotCheckFailsThePass) {
  const struct {
    Op op;
    const char* message;
  } cases[] = {
      {Op{Kind::Rx, {0}, {2e6}},
       "Rx(2000000): the angle 2000000 is beyond the 1048576 radians a gate's matrix is built for"},
      {Op{Kind::Ry, {1}, {std::numeric_limits<double>::infinity()}},
       "Ry(inf): the angle inf is beyond the 1048576 radians a gate's matrix is built for"},
  };
  for (const auto& c : cases) {
    // The H ahead of it is copied without trouble, so the case also shows that one uncheckable
    // gate fails the whole pass instead of giving part of an output.
    const Result<PassOutput> out = lower_of({Op{Kind::H, {0}, {}}, c.op}, 2);
    ASSERT_FALSE(out.ok()) << c.message;
    EXPECT_EQ(out.error().message, c.message);
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
