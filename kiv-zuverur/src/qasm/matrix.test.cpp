#include "qasm/matrix.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "splitmix.hpp"

namespace kiv_zuverur::qasm {
namespace {

using linalg::C;

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

gates::Gate matrix_of(Kind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
  auto g = Op{kind, std::move(qubits), std::move(params)}.matrix();
  if (!g.ok()) ADD_FAILURE() << g.error().message;
  return std::move(g).value();
}

// The real parts of a matrix of real entries with zero imaginary parts.
std::vector<std::vector<double>> real_rows(const gates::Gate& g) {
  const std::size_t n = std::size_t{1} << g.qubits.size();
  std::vector<std::vector<double>> rows(n, std::vector<double>(n));
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t c = 0; c < n; ++c) {
      EXPECT_EQ(g.matrix[r * n + c].im, 0.0) << r << "," << c;
      rows[r][c] = g.matrix[r * n + c].re;
    }
  }
  return rows;
}

TEST(OpMatrix, FirstListedQubitIsTheHighBit) {
  const auto g = matrix_of(Kind::Cx, {3, 1});
  EXPECT_EQ(g.qubits, (std::vector<std::uint32_t>{3, 1}));
  const std::vector<std::vector<double>> cx = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}};
  EXPECT_EQ(real_rows(g), cx);
}

TEST(OpMatrix, WholeGateIsItsControlledMatrix) {
  const auto whole = matrix_of(Kind::X, {5, 6, 2});
  EXPECT_EQ(whole.qubits, (std::vector<std::uint32_t>{5, 6, 2}));
  std::vector<std::vector<double>> toffoli(8, std::vector<double>(8));
  for (int i = 0; i < 6; ++i) toffoli[i][i] = 1;
  toffoli[6][7] = toffoli[7][6] = 1;
  EXPECT_EQ(real_rows(whole), toffoli);
  EXPECT_EQ(whole.matrix, matrix_of(Kind::Ccx, {5, 6, 2}).matrix);

  // A whole Rz under one control has the matrix of Crz.
  EXPECT_EQ(matrix_of(Kind::Rz, {0, 1}, {0.3}).matrix, matrix_of(Kind::Crz, {0, 1}, {0.3}).matrix);
}

TEST(OpMatrix, TwelveControlsAreBuilt) {
  std::vector<std::uint32_t> qubits;
  for (std::uint32_t q = 0; q < 13; ++q) qubits.push_back(q);
  const auto g = matrix_of(Kind::X, qubits);
  const std::size_t n = std::size_t{1} << 13;
  ASSERT_EQ(g.matrix.size(), n * n);
  EXPECT_EQ(g.matrix[0], (C{1, 0}));
  EXPECT_EQ(g.matrix[(n - 3) * n + (n - 3)], (C{1, 0}));
  EXPECT_EQ(g.matrix[(n - 2) * n + (n - 2)], (C{0, 0}));
  EXPECT_EQ(g.matrix[(n - 2) * n + (n - 1)], (C{1, 0}));
  EXPECT_EQ(g.matrix[(n - 1) * n + (n - 2)], (C{1, 0}));
}

TEST(OpMatrixDeathTest, ThirteenControlsStop) {
  std::vector<std::uint32_t> qubits;
  for (std::uint32_t q = 0; q < 14; ++q) qubits.push_back(q);
  EXPECT_DEATH((void)Op({Kind::X, qubits, {}}).matrix(),
               "13 controls: a whole gate's dense matrix has 4\\^14 entries; run it through Program::sv_ops, "
               "or write it in standard gates \\(Program::lowered\\)");
}

TEST(OneQubitDeathTest, MultiQubitKindStops) {
  EXPECT_DEATH((void)one_qubit(Kind::Cx, {}), "not a one-qubit gate");
  EXPECT_DEATH((void)one_qubit(Kind::Rx, {}), "a gate parameter missing");
}

TEST(OpMatrix, SignsOfZerosAtAngleZero) {
  const auto rz = matrix_of(Kind::Rz, {0}, {0.0});
  EXPECT_EQ(rz.matrix[0], (C{1, 0}));
  EXPECT_EQ(bits(rz.matrix[0].im), 0x8000000000000000ull);  // sine of 0·(−0.5) = −0
  EXPECT_EQ(bits(rz.matrix[3].im), 0u);
  EXPECT_EQ(rz.matrix[3], (C{1, 0}));

  const auto rx = matrix_of(Kind::Rx, {0}, {0.0});
  EXPECT_EQ(bits(rx.matrix[1].im), 0x8000000000000000ull);
  EXPECT_EQ(bits(rx.matrix[2].im), 0x8000000000000000ull);
}

TEST(OpMatrix, UAgainstHAndItsPhaseSum) {
  const auto u = *u_matrix(std::numbers::pi / 2, 0, std::numbers::pi);
  const auto h = *one_qubit(Kind::H, {});
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(u[i].re, h[i].re, 1e-15) << i;
    EXPECT_NEAR(u[i].im, h[i].im, 1e-15) << i;
  }
  // m11 is cis of the rounded sum φ + λ times the cosine, not a product of
  // two exponentials.
  const double theta = 0.7, phi = 0.1, lambda = 0.2;
  const auto m = *u_matrix(theta, phi, lambda);
  const auto [s, c] = sin_cos(theta * 0.5);
  const C e = cis(phi + lambda);
  EXPECT_EQ(bits(m[3].re), bits(e.re * c));
  EXPECT_EQ(bits(m[3].im), bits(e.im * c));
  EXPECT_EQ(bits(m[1].re), bits(-cis(lambda).re * s));
  EXPECT_EQ(bits(m[2].im), bits(cis(phi).im * s));
}

TEST(OpMatrix, CuWithoutPhaseIsControlledU) {
  const auto cu = matrix_of(Kind::Cu, {0, 1}, {0.4, 1.1, -2.3, 0.0});
  const auto u = *u_matrix(0.4, 1.1, -2.3);
  EXPECT_EQ(cu.matrix, controlled(u, 1));
  // With a phase, every entry of the block is cis(γ)·u entry.
  const auto phased = matrix_of(Kind::Cu, {0, 1}, {0.4, 1.1, -2.3, 0.9});
  const C g = cis(0.9);
  EXPECT_EQ(bits(phased.matrix[15].re), bits(g.re * u[3].re - g.im * u[3].im));
  EXPECT_EQ(bits(phased.matrix[15].im), bits(g.im * u[3].re + g.re * u[3].im));
}

TEST(OpMatrix, FixedTwoAndThreeQubitGates) {
  const auto sw = matrix_of(Kind::Swap, {4, 2});
  EXPECT_EQ(real_rows(sw), (std::vector<std::vector<double>>{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}));
  const auto isw = matrix_of(Kind::Iswap, {0, 1});
  EXPECT_EQ(isw.matrix[6], (C{0, 1}));
  EXPECT_EQ(isw.matrix[9], (C{0, 1}));
  EXPECT_EQ(isw.matrix[0], (C{1, 0}));
  EXPECT_EQ(isw.matrix[5], (C{0, 0}));

  const auto cswap = matrix_of(Kind::Cswap, {0, 1, 2});
  std::vector<std::vector<double>> fredkin(8, std::vector<double>(8));
  for (int i : {0, 1, 2, 3, 4, 7}) fredkin[i][i] = 1;
  fredkin[5][6] = fredkin[6][5] = 1;
  EXPECT_EQ(real_rows(cswap), fredkin);

  const auto ccz = matrix_of(Kind::Ccz, {0, 1, 2});
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(ccz.matrix[i * 9], (C{i == 7 ? -1.0 : 1.0, 0})) << i;
}

TEST(OpMatrix, PairRotations) {
  const double theta = 0.8;
  const auto [s, c] = sin_cos(theta * 0.5);
  const auto rxx = matrix_of(Kind::Rxx, {0, 1}, {theta});
  const auto ryy = matrix_of(Kind::Ryy, {0, 1}, {theta});
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rxx.matrix[i * 5], (C{c, 0})) << i;
    EXPECT_EQ(ryy.matrix[i * 5], (C{c, 0})) << i;
  }
  // Anti-diagonal: −is everywhere for Rxx; +is at the corners, −is inside for Ryy.
  for (std::size_t r = 0; r < 4; ++r) {
    EXPECT_EQ(rxx.matrix[r * 4 + 3 - r], (C{0, -s})) << r;
    EXPECT_EQ(ryy.matrix[r * 4 + 3 - r], (C{0, (r == 0 || r == 3) ? s : -s})) << r;
  }
  EXPECT_EQ(rxx.matrix[1], (C{0, 0}));

  const auto rzz = matrix_of(Kind::Rzz, {0, 1}, {theta});
  const auto [sn, cn] = sin_cos(theta * -0.5);
  EXPECT_EQ(rzz.matrix[0], (C{cn, sn}));
  EXPECT_EQ(rzz.matrix[5], (C{c, s}));
  EXPECT_EQ(rzz.matrix[10], (C{c, s}));
  EXPECT_EQ(rzz.matrix[15], (C{cn, sn}));
  EXPECT_EQ(rzz.matrix[1], (C{0, 0}));
}

// Every kind, at random angles, gives a unitary matrix of the right size: a
// sign or a swapped entry anywhere would break it.
TEST(OpMatrix, EveryKindIsUnitary) {
  splitmix::SplitMix64 rng(5);
  for (std::uint8_t v = 0; v < kKindCount; ++v) {
    const Kind kind = *kind_from_value(v);
    std::vector<std::uint32_t> qubits;
    for (std::uint32_t q = 0; q < kind_arity(kind); ++q) qubits.push_back(7 - q);
    std::vector<double> params;
    for (int i = 0; i < kind_param_count(kind); ++i) params.push_back((rng.next_double() * 2 - 1) * 10);
    const auto g = matrix_of(kind, qubits, params);
    const std::size_t n = std::size_t{1} << qubits.size();
    ASSERT_EQ(g.matrix.size(), n * n) << kind_name(kind);
    EXPECT_EQ(g.qubits, qubits);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        C sum{};
        for (std::size_t k = 0; k < n; ++k) sum = sum + g.matrix[i * n + k] * linalg::conj(g.matrix[j * n + k]);
        EXPECT_NEAR(sum.re, i == j ? 1.0 : 0.0, 1e-14) << kind_name(kind) << " " << i << "," << j;
        EXPECT_NEAR(sum.im, 0.0, 1e-14) << kind_name(kind) << " " << i << "," << j;
      }
    }
  }
}

struct Refusal {
  Kind kind;
  std::vector<std::uint32_t> qubits;
  std::vector<double> params;
  const char* message;
};

// An angle beyond 2^20 radians would make NaN entries: the gate is refused,
// naming the value and the limit.
TEST(OpMatrix, AnglesBeyondTheLimitAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  const Refusal cases[] = {
      {Kind::Rz, {0}, {2000000},
       "Rz(2000000): the angle 2000000 is beyond the 1048576 radians a gate's matrix is built for"},
      {Kind::Rx, {0}, {-1048577}, "Rx(-1048577): the angle -1048577 is beyond the 1048576 radians a gate's matrix is built for"},
      {Kind::P, {0}, {inf}, "P(inf): the angle inf is beyond the 1048576 radians a gate's matrix is built for"},
      {Kind::Rzz, {0, 1}, {3e6}, "Rzz(3000000): the angle 3000000 is beyond the 1048576 radians a gate's matrix is built for"},
      {Kind::Cu, {0, 1}, {0.5, 1, 2, -5e6},
       "Cu(0.5, 1, 2, -5000000): the angle -5000000 is beyond the 1048576 radians a gate's matrix is built for"},
      {Kind::U, {0}, {1, 1000000, 600000},
       "U(1, 1000000, 600000): the angle φ + λ 1600000 is beyond the 1048576 radians a gate's matrix is built for"},
      {Kind::Rz, {1, 2, 0}, {1e7},  // a whole gate too
       "Rz(10000000): the angle 10000000 is beyond the 1048576 radians a gate's matrix is built for"},
      // Numbers of any size in their brief form, never hundreds of digits.
      {Kind::Ry, {0}, {1e300}, "Ry(1e300): the angle 1e300 is beyond the 1048576 radians a gate's matrix is built for"},
      {Kind::U, {0}, {-1.5e20, 1, 2},
       "U(-1.5e20, 1, 2): the angle -1.5e20 is beyond the 1048576 radians a gate's matrix is built for"},
  };
  for (const auto& c : cases) {
    const auto g = Op{c.kind, c.qubits, c.params}.matrix();
    ASSERT_FALSE(g.ok()) << kind_name(c.kind);
    EXPECT_EQ(g.error().message, c.message);
  }
  EXPECT_FALSE(one_qubit(Kind::Ry, std::vector<double>{1e300}).ok());
  EXPECT_FALSE(u_matrix(1, 1048576, 1).ok());
  EXPECT_EQ(pair_rotation(*one_qubit(Kind::X, {}), -2e6).error().message,
            "the pair rotation by -2000000: the angle -2000000 is beyond the 1048576 radians a gate's matrix is built "
            "for");
  EXPECT_FALSE(gates::Gate::rzz(std::nan("")).ok());
}

TEST(OpMatrix, AnglesAtTheLimitAreBuilt) {
  for (Kind kind : {Kind::Rx, Kind::Ry, Kind::Rz, Kind::P, Kind::Rxx, Kind::Ryy, Kind::Rzz, Kind::Crz}) {
    const std::uint32_t arity = kind_arity(kind);
    const auto g = matrix_of(kind, arity == 1 ? std::vector<std::uint32_t>{0} : std::vector<std::uint32_t>{0, 1},
                             {-1048576.0});
    for (const C& e : g.matrix) EXPECT_TRUE(std::isfinite(e.re) && std::isfinite(e.im)) << kind_name(kind);
  }
  const auto u = matrix_of(Kind::U, {0}, {1048576.0, 524288.0, 524288.0});
  for (const C& e : u.matrix) EXPECT_TRUE(std::isfinite(e.re) && std::isfinite(e.im));
}

TEST(Controlled, IdentityWithTheBlockBottomRight) {
  const auto y = *one_qubit(Kind::Y, {});
  const auto m = controlled(y, 2);
  ASSERT_EQ(m.size(), 64u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(m[i * 9], (C{1, 0}));
  EXPECT_EQ(m[6 * 8 + 7], (C{0, -1}));
  EXPECT_EQ(m[7 * 8 + 6], (C{0, 1}));
  EXPECT_EQ(m[6 * 8 + 6], (C{0, 0}));
  EXPECT_EQ(controlled(y, 0), std::vector<C>(y.begin(), y.end()));
}

}  // namespace
}  // namespace kiv_zuverur::qasm
