#include "lower/clifford_t.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "numeric/gates.hpp"
#include "lower/clifford.hpp"
#include "qasm/ops.test.hpp"
#include "qasm/product.test.hpp"

namespace kiv_zuverur::qasm {
namespace {

using testing_ops::whole;
using testing_ops::matrix_of;

using linalg::C;
using testing_product::Cx;
using testing_product::Dense;
using zuverur_tableau::Clifford;
using CK = Clifford::Kind;


Program program_of(std::uint32_t qubits, std::vector<Op> ops) {
  Program p;
  p.qubit_count = qubits;
  p.ops = std::move(ops);
  return p;
}

Clifford one(CK kind, std::uint32_t q) { return Clifford{kind, q, 0}; }
Clifford two(CK kind, std::uint32_t a, std::uint32_t b) { return Clifford{kind, a, b}; }

// The product of the gates in list order, over n qubits (qubit 0 the high
// bit).
Dense product(std::uint32_t n, const std::vector<Clifford>& gates) {
  Dense d(n);
  for (const Clifford& c : gates) {
    Op as{kind_of(c.kind), c.is_two_qubit() ? std::vector<std::uint32_t>{c.a, c.b} : std::vector<std::uint32_t>{c.a},
          {}};
    d.apply(matrix_of(as));
  }
  return d;
}

Dense program_matrix(const Program& p) {
  Dense d(p.qubit_count);
  for (const Op& op : p.ops) d.apply(matrix_of(op));
  return d;
}

void expect_same(const Dense& want, const Dense& got, Cx phase) {
  ASSERT_EQ(want.m.size(), got.m.size());
  for (std::size_t i = 0; i < want.m.size(); ++i) {
    EXPECT_NEAR(std::abs(want.m[i] - phase * got.m[i]), 0.0, 1e-9) << "entry " << i;
  }
}

// The Clifford+T form of the program stands for the program's matrix,
// global phase included.
void expect_clifford_t_exact(const Program& p) {
  auto r = p.clifford_t();
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->qubits, p.qubit_count);
  ASSERT_LT(r->phase, 16);
  const Cx phase = std::polar(1.0, 2 * std::numbers::pi * r->phase / 16);
  expect_same(program_matrix(p), product(p.qubit_count, r->gates), phase);
}

std::string clifford_t_refusal(const Program& p) {
  auto r = p.clifford_t();
  return r.ok() ? std::string("(accepted)") : r.error().message;
}

std::string product_refusal(const Program& p) {
  auto r = p.product_measured();
  return r.ok() ? std::string("(accepted)") : r.error().message;
}

TEST(CliffordT, RotationsByEighthTurns) {
  struct Case {
    Op op;
    std::vector<Clifford> gates;
    unsigned phase;
  };
  const std::vector<Case> cases = {
      {{Kind::Rz, {0}, {std::numbers::pi / 2}}, {one(CK::S, 0)}, 14},
      {{Kind::Rz, {0}, {std::numbers::pi / 4}}, {one(CK::T, 0)}, 15},
      {{Kind::Rz, {0}, {3 * std::numbers::pi / 4}}, {one(CK::S, 0), one(CK::T, 0)}, 13},
      {{Kind::Rz, {0}, {-std::numbers::pi / 4}}, {one(CK::Sdg, 0), one(CK::T, 0)}, 1},
      {{Kind::Rz, {0}, {5 * std::numbers::pi / 4}}, {one(CK::Z, 0), one(CK::T, 0)}, 11},
      {{Kind::P, {0}, {std::numbers::pi / 4}}, {one(CK::T, 0)}, 0},
      {{Kind::T, {0}, {}}, {one(CK::T, 0)}, 0},
      {{Kind::Tdg, {0}, {}}, {one(CK::Tdg, 0)}, 0},
      {{Kind::Rx, {0}, {std::numbers::pi / 4}}, {one(CK::H, 0), one(CK::T, 0), one(CK::H, 0)}, 15},
      {{Kind::Ry, {0}, {std::numbers::pi / 4}},
       {one(CK::Sdg, 0), one(CK::H, 0), one(CK::T, 0), one(CK::H, 0), one(CK::S, 0)},
       15},
      {{Kind::Cp, {0, 1}, {std::numbers::pi / 2}},
       {one(CK::T, 0), one(CK::T, 1), two(CK::Cx, 0, 1), one(CK::Sdg, 1), one(CK::T, 1), two(CK::Cx, 0, 1)},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kind_name(c.op.kind)) + (c.op.params.empty() ? "" : std::to_string(c.op.params[0])));
    const Program p = program_of(2, {c.op});
    auto r = p.clifford_t();
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->gates, c.gates);
    EXPECT_EQ(r->phase, c.phase);
    EXPECT_EQ(r->qubits, 2u);
    expect_clifford_t_exact(p);
  }
}

TEST(CliffordT, ToffoliAndDoublyControlledZ) {
  const std::vector<Clifford> ccz = {
      two(CK::Cx, 1, 2), one(CK::Tdg, 2), two(CK::Cx, 0, 2), one(CK::T, 2),   two(CK::Cx, 1, 2),
      one(CK::Tdg, 2),   two(CK::Cx, 0, 2), one(CK::T, 1),   one(CK::T, 2),   two(CK::Cx, 0, 1),
      one(CK::T, 0),     one(CK::Tdg, 1), two(CK::Cx, 0, 1)};
  auto z = program_of(3, {{Kind::Ccz, {0, 1, 2}, {}}}).clifford_t();
  ASSERT_TRUE(z.ok());
  EXPECT_EQ(z->gates, ccz);
  EXPECT_EQ(z->phase, 0);

  auto x = program_of(3, {{Kind::Ccx, {0, 1, 2}, {}}}).clifford_t();
  ASSERT_TRUE(x.ok());
  ASSERT_EQ(x->gates.size(), 15u);
  EXPECT_EQ(x->gates.front(), one(CK::H, 2));
  EXPECT_EQ(x->gates.back(), one(CK::H, 2));
  EXPECT_EQ(std::vector<Clifford>(x->gates.begin() + 1, x->gates.end() - 1), ccz);

  // Qubits in another order.
  expect_clifford_t_exact(program_of(3, {{Kind::Ccx, {2, 0, 1}, {}}, {Kind::Ccz, {1, 2, 0}, {}}}));
}

TEST(CliffordT, RefusalsNameTheGate) {
  const std::vector<std::pair<Op, std::string>> cases = {
      {{Kind::Rz, {0}, {0.3}}, "Rz(0.3) is not a Clifford+T gate"},
      {{Kind::Cp, {0, 1}, {std::numbers::pi / 4}}, "Cp(0.7853981633974483) is not a Clifford+T gate"},
      {{Kind::Cp, {0, 1}, {std::nan("")}}, "Cp(NaN) is not a Clifford+T gate"},
      {{Kind::Rx, {0}, {std::nan("")}}, "Rx(NaN) is not a Clifford+T gate"},
      {{Kind::U, {0}, {0.1, 0.2, 0.3}}, "U(0.1, 0.2, 0.3) is not a Clifford+T gate"},
      {{Kind::Cswap, {0, 1, 2}, {}}, "Cswap is not a Clifford+T gate"},
      {{Kind::Crz, {0, 1}, {std::numbers::pi / 4}}, "Crz(0.7853981633974483) is not a Clifford+T gate"},
      // Far out every double counts as a whole number of eighth turns;
      // such angles are refused rather than taken as some T word.
      {{Kind::Rz, {0}, {1e300}},
       "Rz(1e300) is not a Clifford+T gate: the angle 1e300 is beyond 1048576 radians"},
      {{Kind::Cp, {0, 1}, {INFINITY}}, "Cp(inf) is not a Clifford+T gate: the angle inf is beyond 1048576 radians"},
  };
  for (const auto& [op, message] : cases) {
    EXPECT_EQ(clifford_t_refusal(program_of(3, {{Kind::H, {0}, {}}, op})), message);
  }
}

TEST(CliffordT, EveryCliffordOpKeepsItsPhase) {
  // Quarter turns of every rotation and every fixed Clifford, on qubits in
  // several orders; the form must equal the program's matrix exactly.
  std::vector<Op> ops;
  for (int m = -4; m <= 4; ++m) {
    const double a = m * (std::numbers::pi / 2);
    for (Kind k : {Kind::Rx, Kind::Ry, Kind::Rz, Kind::P}) ops.push_back({k, {static_cast<std::uint32_t>((m + 4) % 3)}, {a}});
    for (Kind k : {Kind::Rxx, Kind::Ryy, Kind::Rzz}) ops.push_back({k, {2, 0}, {a}});
    ops.push_back({Kind::Cp, {1, 2}, {m * std::numbers::pi}});
    ops.push_back({Kind::Crz, {2, 1}, {m * std::numbers::pi}});
    ops.push_back({Kind::Crx, {0, 2}, {m * std::numbers::pi}});
    ops.push_back({Kind::Cry, {1, 0}, {m * std::numbers::pi}});
    ops.push_back({Kind::U, {1}, {a, m * std::numbers::pi, -a}});
  }
  for (Kind k : {Kind::Id, Kind::X, Kind::Y, Kind::Z, Kind::H, Kind::S, Kind::Sdg, Kind::Sx, Kind::Sxdg}) {
    ops.push_back({k, {1}, {}});
  }
  for (Kind k : {Kind::Cx, Kind::Cy, Kind::Cz, Kind::Swap, Kind::Iswap}) ops.push_back({k, {2, 1}, {}});
  ops.push_back({Kind::Cu, {0, 2}, {std::numbers::pi, 0, std::numbers::pi, 0}});
  ops.push_back({Kind::Cu, {2, 1}, {0, 0, 0, std::numbers::pi / 2}});
  for (const Op& op : ops) {
    SCOPED_TRACE(std::string(kind_name(op.kind)) + (op.params.empty() ? "" : std::to_string(op.params[0])));
    expect_clifford_t_exact(program_of(3, {op}));
  }
  // All of them in one program, with T gates between.
  std::vector<Op> all;
  for (const Op& op : ops) {
    all.push_back(op);
    all.push_back({Kind::T, {op.qubits[0]}, {}});
  }
  expect_clifford_t_exact(program_of(3, all));
}

TEST(CliffordT, AQuarterTurnOffByRoundingStillHasAWholePhase) {
  const Program p = program_of(1, {{Kind::Rz, {0}, {(1 + 5e-13) * (std::numbers::pi / 2)}}});
  auto r = p.clifford_t();
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->gates, std::vector<Clifford>{one(CK::S, 0)});
  EXPECT_EQ(r->phase, 14);
}

TEST(CliffordT, EmptyProgram) {
  auto r = program_of(4, {}).clifford_t();
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->gates.empty());
  EXPECT_EQ(r->phase, 0);
  EXPECT_EQ(r->qubits, 4u);
}

TEST(CliffordT, WholeOpsAreWrittenInStandardGatesFirst) {
  // Z under two controls is Ccz, written as standard gates.
  const Program p = program_of(3, {{Kind::H, {0}, {}}, whole(Kind::Z, 3), whole(Kind::X, 3)});
  expect_clifford_t_exact(p);

  const Program refused = program_of(18, {whole(Kind::X, 18)});
  const std::string q208 =
      "written in standard gates, modifiers add at most 16 controls; a job on the state vector holds a gate under as "
      "many as 255 as one, and on the bit-exact method with \"options\": {\"controls\": \"whole\"} [Q208]";
  EXPECT_EQ(clifford_t_refusal(refused), q208);
  EXPECT_EQ(product_refusal(refused), q208);
}

TEST(LoweringPhase, ReadsTheFirstLargestEntry) {
  // Rz(π/2) = e^(−iπ/4)·S.
  const Op rz{Kind::Rz, {5}, {std::numbers::pi / 2}};
  auto z = lowering_phase(rz, std::vector<Clifford>{one(CK::S, 5)});
  ASSERT_TRUE(z.ok());
  EXPECT_NEAR(z->re, std::cos(std::numbers::pi / 4), 1e-15);
  EXPECT_NEAR(z->im, -std::sin(std::numbers::pi / 4), 1e-15);

  // Rxx(π/2) on qubits (7, 3): its first column is (1, 0, 0, −i)/√2; the
  // two largest entries are equal, so the first one is read.
  const Op rxx{Kind::Rxx, {7, 3}, {std::numbers::pi / 2}};
  const std::vector<Clifford> g = {one(CK::H, 7), one(CK::H, 3), two(CK::Cx, 7, 3), one(CK::S, 3),
                                   two(CK::Cx, 7, 3), one(CK::H, 7), one(CK::H, 3)};
  auto zz = lowering_phase(rxx, g);
  ASSERT_TRUE(zz.ok());
  // Whatever the phase, the op equals z times the product.
  Dense want(2), got(2);
  want.apply(gates::Gate{{0, 1}, matrix_of(rxx).matrix});
  for (const Clifford& c : g) {
    Op as{kind_of(c.kind), c.is_two_qubit() ? std::vector<std::uint32_t>{c.a == 7 ? 0u : 1u, c.b == 7 ? 0u : 1u}
                                             : std::vector<std::uint32_t>{c.a == 7 ? 0u : 1u},
          {}};
    got.apply(matrix_of(as));
  }
  expect_same(want, got, Cx(zz->re, zz->im));

  // No gates: the op's own first entry.
  auto id = lowering_phase(Op{Kind::Id, {0}, {}}, {});
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(*id, (C{1, 0}));
}

// The product form stands for the program's matrix.
void expect_product_exact(const Program& p) {
  auto r = p.product_measured();
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r->finals.size(), p.qubit_count);
  EXPECT_NEAR(std::hypot(r->phase.re, r->phase.im), 1.0, 1e-15);
  Dense got = product(p.qubit_count, r->gates);
  for (std::uint32_t q = 0; q < p.qubit_count; ++q) {
    got.apply(gates::one(q, r->finals[q]));
  }
  expect_same(program_matrix(p), got, Cx(r->phase.re, r->phase.im));
}

TEST(ProductMeasured, EmptyProgram) {
  auto r = program_of(3, {}).product_measured();
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->gates.empty());
  const gates::M2 identity{C{1, 0}, C{}, C{}, C{1, 0}};
  EXPECT_EQ(r->finals, std::vector<gates::M2>(3, identity));
  EXPECT_EQ(r->phase, (C{1, 0}));
}

TEST(ProductMeasured, OneLayerOfFinalGates) {
  const Program p = program_of(2, {{Kind::H, {0}, {}}, {Kind::Rz, {0}, {0.3}}, {Kind::S, {0}, {}}});
  auto r = p.product_measured();
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->gates, std::vector<Clifford>{one(CK::H, 0)});
  Dense final_gate(1);
  final_gate.apply(matrix_of(Op{Kind::Rz, {0}, {0.3}}));
  final_gate.apply(matrix_of(Op{Kind::S, {0}, {}}));
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(r->finals[0][i].re, final_gate.m[i].real(), 1e-15);
    EXPECT_NEAR(r->finals[0][i].im, final_gate.m[i].imag(), 1e-15);
  }
  expect_product_exact(p);

  Program more = p;
  more.ops.push_back({Kind::Cx, {0, 1}, {}});
  EXPECT_EQ(product_refusal(more),
            "Cx on qubits [0, 1] comes after a gate on qubit 0 that is not Clifford; cutrank takes a Clifford circuit, "
            "then one layer of one-qubit gates");
  Program second = p;
  second.ops.push_back({Kind::Cz, {1, 0}, {}});
  EXPECT_EQ(product_refusal(second),
            "Cz on qubits [1, 0] comes after a gate on qubit 0 that is not Clifford; cutrank takes a Clifford circuit, "
            "then one layer of one-qubit gates");

  EXPECT_EQ(product_refusal(program_of(3, {{Kind::Ccx, {0, 1, 2}, {}}})),
            "Ccx is not a Clifford gate; cutrank takes a Clifford circuit, then one layer of one-qubit gates");
}

TEST(ProductMeasured, PhasesOfCliffordOpsMultiply) {
  auto r = program_of(1, {{Kind::Rz, {0}, {std::numbers::pi / 2}}, {Kind::Rz, {0}, {std::numbers::pi / 2}}}).product_measured();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->gates, (std::vector<Clifford>{one(CK::S, 0), one(CK::S, 0)}));
  EXPECT_NEAR(r->phase.re, 0.0, 1e-15);
  EXPECT_NEAR(r->phase.im, -1.0, 1e-15);
}

TEST(ProductMeasured, MixedProgramsStandForTheirMatrix) {
  expect_product_exact(program_of(3, {{Kind::H, {0}, {}},
                                      {Kind::Cx, {0, 2}, {}},
                                      {Kind::Rzz, {2, 1}, {std::numbers::pi / 2}},
                                      {Kind::Cy, {1, 0}, {}},
                                      {Kind::U, {1}, {0.1, 0.2, 0.3}},
                                      {Kind::Rx, {0}, {std::numbers::pi}},
                                      {Kind::Ry, {2}, {0.7}},
                                      {Kind::T, {1}, {}},
                                      {Kind::Sx, {0}, {}}}));
  // Whole ops lowered first.
  expect_product_exact(
      program_of(3, {{Kind::H, {2}, {}}, {Kind::Z, {2, 0}, {}}, {Kind::X, {0, 1}, {}}, {Kind::Rz, {1}, {0.25}}}));
}

TEST(ProductMeasured, AnAngleBeyondTheLimitIsRefused) {
  const std::string message = product_refusal(program_of(1, {{Kind::Rz, {0}, {2e6}}}));
  EXPECT_NE(message.find("2000000"), std::string::npos) << message;
  EXPECT_NE(message.find("1048576"), std::string::npos) << message;
}

}  // namespace
}  // namespace kiv_zuverur::qasm
