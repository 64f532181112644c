#include "engine/synth/euler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/synth/mat.hpp"
#include "qasm/matrix.hpp"
#include "numeric/random_gates.test.hpp"

namespace kiv_zuverur::engine::synth::euler {
namespace {

using gates::M2;
using linalg::C;
using qasm::Kind;
using qasm::Op;

constexpr double kPi = 3.141592653589793;

M2 gate(Kind kind, std::vector<double> params = {}) { return qasm::one_qubit(kind, params).value(); }

M2 scaled(const M2& m, C factor) {
  M2 out{};
  for (std::size_t i = 0; i < 4; ++i) out[i] = factor * m[i];
  return out;
}

M2 product(const M2& a, const M2& b) {
  return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2], a[2] * b[1] + a[3] * b[3]};
}

mat::Dense dense(const M2& m) { return mat::Dense{{m.begin(), m.end()}, 1}; }

TEST(EulerOps, NamedGates) {
  struct Case {
    const char* what;
    M2 matrix;
    std::vector<Op> want;  // parameters compared to 1e-12
  };
  const M2 identity = gate(Kind::Id);
  const std::vector<Case> cases = {
      {"I", identity, {}},
      {"-I", scaled(identity, C{-1, 0}), {}},
      {"e^(0.7i) I", scaled(identity, qasm::cis(0.7)), {}},
      {"Rz(0.3)", gate(Kind::Rz, {0.3}), {Op{Kind::Rz, {4}, {0.3}}}},
      {"S", gate(Kind::S), {Op{Kind::Rz, {4}, {kPi / 2}}}},
      {"Z", gate(Kind::Z), {Op{Kind::Rz, {4}, {kPi}}}},
      {"H", gate(Kind::H), {Op{Kind::U, {4}, {kPi / 2, 0.0, kPi}}}},
      {"X", gate(Kind::X), {Op{Kind::U, {4}, {kPi, -kPi / 2, kPi / 2}}}},
      {"P(2π)", gate(Kind::P, {2 * kPi}), {}},
      {"P(-4π)", gate(Kind::P, {-4 * kPi}), {}},
      {"P(1e-3)", gate(Kind::P, {1e-3}), {Op{Kind::Rz, {4}, {1e-3}}}},
      {"P(-3)", gate(Kind::P, {-3.0}), {Op{Kind::Rz, {4}, {-3.0}}}},
  };
  for (const auto& c : cases) {
    const auto got = ops(c.matrix, 4);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    if (got.empty()) continue;
    EXPECT_EQ(got[0].kind, c.want[0].kind) << c.what;
    EXPECT_EQ(got[0].qubits, c.want[0].qubits) << c.what;
    ASSERT_EQ(got[0].params.size(), c.want[0].params.size()) << c.what;
    for (std::size_t i = 0; i < got[0].params.size(); ++i) {
      EXPECT_NEAR(got[0].params[i], c.want[0].params[i], 1e-12) << c.what << " parameter " << i;
    }
  }
}

// A vanishing entry of the lower row leaves one of φ ± λ undetermined; it is
// then taken as zero rather than read from rounding noise.
TEST(EulerZyz, AVanishingEntryTiesPhiToLambda) {
  const Angles diagonal = zyz(M2{qasm::cis(-0.2), C{}, C{}, qasm::cis(0.5)});
  EXPECT_EQ(diagonal.phi, diagonal.lambda);
  EXPECT_EQ(diagonal.theta, 0.0);
  const Angles anti = zyz(M2{C{}, qasm::cis(0.4), qasm::cis(0.9), C{}});
  EXPECT_EQ(anti.lambda, -anti.phi);
  EXPECT_EQ(anti.theta, kPi);
}

// The angles rebuild the matrix, phase included, and the op equals it up to
// a global phase.
TEST(EulerZyz, AnglesRebuildRandomUnitaries) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200; ++i) {
    const auto u = random_gates::random_unitary(2, rng);
    const M2 m{u[0], u[1], u[2], u[3]};
    const Angles a = zyz(m);
    ASSERT_GE(a.theta, 0.0);
    ASSERT_LE(a.theta, kPi);
    const M2 rebuilt = scaled(
        product(gate(Kind::Rz, {a.phi}), product(gate(Kind::Ry, {a.theta}), gate(Kind::Rz, {a.lambda}))),
        qasm::cis(a.alpha));
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_NEAR(rebuilt[k].re, m[k].re, 1e-14) << i;
      EXPECT_NEAR(rebuilt[k].im, m[k].im, 1e-14) << i;
    }
    const auto got = ops(m, 0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_LE(mat::distance(mat::Dense::of(1, got), dense(m)), 1e-14) << i;
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::synth::euler
