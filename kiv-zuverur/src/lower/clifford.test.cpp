#include "lower/clifford.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "numeric/gates.hpp"
#include "qasm/matrix.hpp"
#include "qasm/ops.test.hpp"
#include "qasm/product.test.hpp"
#include "zuverur_tableau/zuverur_tableau.hpp"

namespace kiv_zuverur::qasm {
namespace {

using testing_ops::whole;
using testing_ops::matrix_of;

using zuverur_tableau::Clifford;
using CK = Clifford::Kind;
using Cx = std::complex<double>;
using testing_product::Dense;

Clifford g1(CK k, std::uint32_t q) { return Clifford{k, q, 0}; }
Clifford g2(CK k, std::uint32_t a, std::uint32_t b) { return Clifford{k, a, b}; }

std::vector<Clifford> gates_of(const std::vector<Op>& ops) {
  auto r = Program::clifford(ops);
  EXPECT_TRUE(r.ok()) << r.error().message;
  return r.ok() ? *r : std::vector<Clifford>{};
}

std::string refusal(const std::vector<Op>& ops) {
  auto r = Program::clifford(ops);
  return r.ok() ? std::string("(accepted)") : r.error().message;
}

// Whether the Clifford gates of `op` multiply to its matrix up to a global
// phase, over `n` qubits.
void expect_equal_up_to_phase(const Op& op, std::uint32_t n) {
  SCOPED_TRACE(std::string(kind_name(op.kind)) + (op.params.empty() ? "" : "(" + std::to_string(op.params[0]) + ")"));
  const auto gates = gates_of({op});
  Dense want(n), got(n);
  want.apply(matrix_of(op));
  for (const Clifford& c : gates) {
    Op as{kind_of(c.kind), c.is_two_qubit() ? std::vector<std::uint32_t>{c.a, c.b} : std::vector<std::uint32_t>{c.a}, {}};
    got.apply(matrix_of(as));
  }
  std::size_t pivot = 0;
  while (std::abs(want.m[pivot]) < 0.1) ++pivot;
  const Cx phase = got.m[pivot] / want.m[pivot];
  EXPECT_NEAR(std::abs(phase), 1.0, 1e-9);
  for (std::size_t i = 0; i < want.m.size(); ++i) {
    EXPECT_NEAR(std::abs(got.m[i] - phase * want.m[i]), 0.0, 1e-9) << "entry " << i;
  }
}

TEST(CliffordLowering, EveryCliffordRowEqualsTheMatrixUpToPhase) {
  for (Kind k : {Kind::Id, Kind::X, Kind::Y, Kind::Z, Kind::H, Kind::S, Kind::Sdg, Kind::Sx, Kind::Sxdg}) {
    expect_equal_up_to_phase(Op{k, {0}, {}}, 1);
  }
  for (int m = -5; m <= 5; ++m) {
    const double a = m * (std::numbers::pi / 2);
    for (Kind k : {Kind::Rx, Kind::Ry, Kind::Rz, Kind::P}) expect_equal_up_to_phase(Op{k, {0}, {a}}, 1);
    for (Kind k : {Kind::Rxx, Kind::Ryy, Kind::Rzz}) expect_equal_up_to_phase(Op{k, {1, 0}, {a}}, 2);
    const double b = m * std::numbers::pi;
    for (Kind k : {Kind::Cp, Kind::Crx, Kind::Cry, Kind::Crz}) expect_equal_up_to_phase(Op{k, {1, 0}, {b}}, 2);
  }
  const double quarters[] = {0, std::numbers::pi / 2, std::numbers::pi, -std::numbers::pi / 2, 3 * std::numbers::pi};
  for (double t : quarters) {
    for (double p : quarters) {
      for (double l : quarters) expect_equal_up_to_phase(Op{Kind::U, {0}, {t, p, l}}, 1);
    }
  }
  const double halves[] = {0, std::numbers::pi, -std::numbers::pi, 2 * std::numbers::pi};
  for (double t : halves) {
    for (double p : halves) {
      for (double l : halves) {
        for (double g : {0.0, std::numbers::pi / 2, -std::numbers::pi}) {
          if (!quarter_turns((p + l) * 0.5 + g)) continue;
          expect_equal_up_to_phase(Op{Kind::Cu, {0, 1}, {t, p, l, g}}, 2);
        }
      }
    }
  }
  for (Kind k : {Kind::Cx, Kind::Cy, Kind::Cz, Kind::Swap, Kind::Iswap}) {
    expect_equal_up_to_phase(Op{k, {0, 1}, {}}, 2);
    expect_equal_up_to_phase(Op{k, {2, 0}, {}}, 3);
  }
}

TEST(CliffordLowering, QuarterTurnTest) {
  struct Case {
    double angle;
    std::optional<std::uint32_t> k;
  };
  const Case cases[] = {
      {0, 0u},
      {std::numbers::pi / 2, 1u},
      {-std::numbers::pi / 2, 3u},
      {-std::numbers::pi, 2u},
      {std::numbers::pi / 2 + 5e-13, 1u},
      {std::numbers::pi / 2 + 1e-11, std::nullopt},
      {std::numbers::pi / 4, std::nullopt},
      {std::nan(""), std::nullopt},
      {INFINITY, std::nullopt},
      {1e300, 3u},    // saturates at the largest 64-bit count
      {-1e300, 0u},   // and at the smallest
  };
  for (const auto& c : cases) EXPECT_EQ(quarter_turns(c.angle), c.k) << c.angle;
}

TEST(CliffordLowering, TableOfGatesAndRefusals) {
  struct Case {
    Op op;
    std::vector<Clifford> gates;
    std::string refusal;  // empty when accepted
  };
  const Case cases[] = {
      {{Kind::Rz, {0}, {std::numbers::pi / 2}}, {g1(CK::S, 0)}, ""},
      {{Kind::Rz, {0}, {-std::numbers::pi / 2}}, {g1(CK::Sdg, 0)}, ""},
      {{Kind::Rz, {0}, {std::numbers::pi / 2 + 5e-13}}, {g1(CK::S, 0)}, ""},
      {{Kind::Rz, {0}, {std::numbers::pi / 2 + 1e-11}}, {}, "Rz(1.5707963268048966) is not a Clifford gate"},
      {{Kind::Rz, {0}, {0}}, {}, ""},
      {{Kind::P, {0}, {0}}, {}, ""},
      {{Kind::Rx, {3}, {0}}, {g1(CK::H, 3), g1(CK::H, 3)}, ""},
      {{Kind::Ry, {3}, {0}}, {g1(CK::Sdg, 3), g1(CK::H, 3), g1(CK::H, 3), g1(CK::S, 3)}, ""},
      {{Kind::Cp, {0, 1}, {0}}, {}, ""},
      {{Kind::Cp, {0, 1}, {std::numbers::pi}}, {g2(CK::Cz, 0, 1)}, ""},
      {{Kind::Cp, {0, 1}, {std::numbers::pi / 2}}, {}, "Cp(1.5707963267948966) is not a Clifford gate"},
      {{Kind::Crx, {4, 7}, {std::numbers::pi}}, {g1(CK::H, 7), g1(CK::Sdg, 4), g2(CK::Cz, 4, 7), g1(CK::H, 7)}, ""},
      {{Kind::Crz, {4, 7}, {2 * std::numbers::pi}}, {g1(CK::Z, 4)}, ""},
      {{Kind::Crz, {4, 7}, {std::numbers::pi / 2}}, {}, "Crz(1.5707963267948966) is not a Clifford gate"},
      {{Kind::Cu, {0, 1}, {0.5, 0, 0, 0}}, {}, "Cu(0.5, 0, 0, 0) is not a Clifford gate"},
      {{Kind::Cu, {0, 1}, {0, std::numbers::pi, 0, 0.25}}, {}, "Cu(0, 3.141592653589793, 0, 0.25) is not a Clifford gate"},
      {{Kind::U, {0}, {std::numbers::pi / 2, 0.3, 0}}, {}, "U(1.5707963267948966, 0.3, 0) is not a Clifford gate"},
      {{Kind::T, {0}, {}}, {}, "T is not a Clifford gate"},
      {{Kind::Tdg, {0}, {}}, {}, "Tdg is not a Clifford gate"},
      {{Kind::Ch, {0, 1}, {}}, {}, "Ch is not a Clifford gate"},
      {{Kind::Ccx, {0, 1, 2}, {}}, {}, "Ccx is not a Clifford gate"},
      {{Kind::Ccz, {0, 1, 2}, {}}, {}, "Ccz is not a Clifford gate"},
      {{Kind::Cswap, {0, 1, 2}, {}}, {}, "Cswap is not a Clifford gate"},
      // Far past 2^20 radians every double passes the quarter-turn test, so
      // such an angle is refused instead of trusted.
      {{Kind::Rz, {0}, {1e300}},
       {},
       "Rz(1e300) is not a Clifford gate: the angle 1e300 is beyond 1048576 radians"},
      {{Kind::Rx, {0}, {-2097152 * std::numbers::pi}}, {}, "Rx(-6588397.316661142) is not a Clifford gate: the angle -6588397.316661142 is beyond 1048576 radians"},
  };
  for (const auto& c : cases) {
    auto r = Program::clifford(std::vector<Op>{c.op});
    if (c.refusal.empty()) {
      ASSERT_TRUE(r.ok()) << kind_name(c.op.kind) << ": " << r.error().message;
      EXPECT_EQ(*r, c.gates) << kind_name(c.op.kind);
    } else {
      ASSERT_FALSE(r.ok()) << kind_name(c.op.kind);
      EXPECT_EQ(r.error().message, c.refusal);
    }
  }
}

TEST(CliffordLowering, FirstRefusalDropsEverything) {
  const std::vector<Op> ops = {{Kind::H, {0}, {}}, {Kind::T, {1}, {}}, {Kind::S, {2}, {}}};
  EXPECT_EQ(refusal(ops), "T is not a Clifford gate");
  auto r = Program::lower_clifford(ops);
  EXPECT_FALSE(r.ok());
}

TEST(CliffordLowering, EmptyListAndEndList) {
  auto empty = Program::lower_clifford(std::vector<Op>{});
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->first.empty());
  EXPECT_TRUE(empty->second.empty());

  const std::vector<Op> ops = {{Kind::U, {0}, {std::numbers::pi / 2, std::numbers::pi, -std::numbers::pi / 2}}, {Kind::Id, {1}, {}}, {Kind::Ryy, {0, 1}, {std::numbers::pi}}};
  auto r = Program::lower_clifford(ops);
  ASSERT_TRUE(r.ok());
  // U: S†, then S†, H, S, H, S, then Z: seven gates; Ryy: eleven.
  EXPECT_EQ(r->second, (std::vector<std::size_t>{7, 7, 18}));
  EXPECT_EQ(r->first.size(), 18u);
}

TEST(CliffordLowering, CliffordOpsPairsGatesWithQubits) {
  const std::vector<Op> ops = {{Kind::H, {0}, {}}, {Kind::Id, {1}, {}}, {Kind::Cx, {0, 1}, {}}};
  auto r = Program::clifford_ops(ops);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[0].first, (std::vector<Clifford>{g1(CK::H, 0)}));
  EXPECT_EQ((*r)[0].second, (std::vector<std::uint32_t>{0}));
  EXPECT_TRUE((*r)[1].first.empty());
  EXPECT_EQ((*r)[1].second, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ((*r)[2].first, (std::vector<Clifford>{g2(CK::Cx, 0, 1)}));
  EXPECT_EQ((*r)[2].second, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(Program::clifford_ops(std::vector<Op>{{Kind::T, {0}, {}}}).error().message, "T is not a Clifford gate");
}

TEST(CliffordLowering, WholeGatesGoThroughTheirStandardGates) {
  struct Case {
    Op op;
    std::string refusal;
  };
  const Case refused[] = {
      {whole(Kind::X, 3), "Ccx is not a Clifford gate"},
      {whole(Kind::Z, 4), "P(0.39269908169872414) in a gate under many controls is not a Clifford gate"},
      {whole(Kind::H, 3), "Ry(-0.7853981633974483) is not a Clifford gate"},
      {whole(Kind::S, 2), "Cp(1.5707963267948966) is not a Clifford gate"},
      {whole(Kind::Rz, 3, {2e6}), "Rz(2000000) is not a Clifford gate: the angle 2000000 is beyond 1048576 radians"},
  };
  for (const auto& c : refused) EXPECT_EQ(refusal({c.op}), c.refusal);

  // Rz(2π) under two controls: thirteen Gray-code gates and the CZ of Cp(−π).
  const auto gates = gates_of({whole(Kind::Rz, 3, {2 * std::numbers::pi})});
  ASSERT_EQ(gates.size(), 14u);
  for (std::size_t i = 0; i < 13; ++i) {
    EXPECT_TRUE(gates[i].kind == CK::S || gates[i].kind == CK::Sdg || gates[i].kind == CK::Cx) << i;
  }
  EXPECT_EQ(gates[13], g2(CK::Cz, 0, 1));
  expect_equal_up_to_phase(whole(Kind::Rz, 3, {2 * std::numbers::pi}), 3);
  expect_equal_up_to_phase(whole(Kind::Y, 2), 2);
  expect_equal_up_to_phase(whole(Kind::Z, 2), 2);
  expect_equal_up_to_phase(whole(Kind::X, 2), 2);
  expect_equal_up_to_phase(whole(Kind::P, 3, {-std::numbers::pi * 2}), 3);

  const std::vector<Op> ops = {{Kind::H, {2}, {}}, whole(Kind::Rz, 3, {2 * std::numbers::pi}), {Kind::X, {1}, {}}};
  auto r = Program::lower_clifford(ops);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->second, (std::vector<std::size_t>{1, 15, 16}));
}

}  // namespace
}  // namespace kiv_zuverur::qasm
