#include "qasm/dyadic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace kiv_zuverur::qasm {
namespace {

using quantum::BaseGate;
using quantum::Gate;
constexpr double pi = std::numbers::pi;
constexpr std::uint64_t kTurn = std::uint64_t{1} << 33;

Program program(std::uint32_t n, std::vector<Op> ops) {
  Program p;
  p.qubit_count = n;
  p.ops = std::move(ops);
  return p;
}

Op op(Kind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
  return Op{kind, std::move(qubits), std::move(params)};
}

Gate pk(std::uint16_t k, std::uint8_t target, std::vector<std::uint8_t> controls = {}) {
  return Gate{std::move(controls), k, BaseGate::P, target};
}

std::pair<quantum::Circuit, DyadicReport> lower(const Program& p, bool natives = false) {
  auto r = p.lower_dyadic_reported(natives);
  if (!r.ok()) {
    ADD_FAILURE() << r.error().to_string();
    return {};
  }
  return std::move(r).value();
}

TEST(Dyadic, QuarterTurnOfRzIsOnePhaseGate) {
  auto [c, report] = lower(program(1, {op(Kind::Rz, {0}, {pi / 4})}));
  EXPECT_EQ(c.gates, (std::vector<Gate>{pk(3, 0)}));
  EXPECT_EQ(c.n_qubits, 1);
  EXPECT_EQ(report.phase, kTurn - (std::uint64_t{1} << 29));
  EXPECT_EQ(report.below, 0u);
  EXPECT_EQ(report.rounded, 0u);
}

TEST(Dyadic, PhaseBitsLowestFirst) {
  struct Case {
    double theta;
    std::vector<std::uint16_t> exponents;
  };
  const Case cases[] = {
      {3 * pi / 4, {3, 2}},
      {-pi / 2, {2, 1}},  // M = 3·2^30
      {pi, {1}},
      {0, {}},
      {2 * pi, {}},
      {-2 * pi, {}},
      {2 * pi / 4294967296.0, {32}},
      {2 * pi * (1 - 1 / 4294967296.0), {32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
                                          16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {9 * pi, {1}},
  };
  for (const Case& c : cases) {
    auto [circuit, report] = lower(program(2, {op(Kind::P, {1}, {c.theta})}));
    std::vector<Gate> want;
    for (std::uint16_t k : c.exponents) want.push_back(pk(k, 1));
    EXPECT_EQ(circuit.gates, want) << c.theta;
    EXPECT_EQ(report, DyadicReport{}) << c.theta;  // P keeps no phase, nothing rounded
  }
}

TEST(Dyadic, TinyAndRoundedAngles) {
  auto [c1, r1] = lower(program(1, {op(Kind::P, {0}, {1e-20})}));
  EXPECT_TRUE(c1.gates.empty());
  EXPECT_EQ(r1.below, 1u);
  EXPECT_NEAR(r1.below_max, 1e-20, 1e-30);
  EXPECT_EQ(r1.rounded, 0u);

  // Within 10^-14 of a turn of an eighth turn: run as P 3 and counted.
  const double theta = pi / 4 + 5e-14;
  auto [c2, r2] = lower(program(1, {op(Kind::P, {0}, {theta}), op(Kind::P, {0}, {pi / 4})}));
  EXPECT_EQ(c2.gates, (std::vector<Gate>{pk(3, 0), pk(3, 0)}));
  EXPECT_EQ(r2.rounded, 1u);
  EXPECT_NEAR(r2.rounded_max, 5e-14, 1e-15);
  EXPECT_EQ(r2.below, 0u);
}

TEST(Dyadic, NonDyadicAnglesAreRefused) {
  struct Case {
    double theta;
    const char* shown;
  };
  const Case cases[] = {{0.1, "0.1"}, {1e-10, "0.0000000001"}, {pi / 4 + 1e-12, "0.7853981633984483"},
                        {NAN, "NaN"}, {INFINITY, "inf"}};
  for (const Case& c : cases) {
    // The first non-dyadic angle in circuit order is named.
    auto r = program(2, {op(Kind::H, {0}), op(Kind::Rz, {1}, {c.theta}), op(Kind::Rz, {0}, {0.3})})
                 .lower_dyadic_reported(false);
    ASSERT_FALSE(r.ok()) << c.shown;
    const std::string message = std::string("the angle ") + c.shown + " is not a dyadic multiple of 2π (2πm/2^k, k ≤ 32)";
    EXPECT_EQ(r.error(), diag::Diagnostic(message, "Q500"));
    EXPECT_FALSE(r.error().location().has_value());
  }
  // Crz names the half angle first: -0.05 for 0.1.
  auto r = program(2, {op(Kind::Crz, {0, 1}, {0.1})}).dyadic_with_report();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "the angle -0.05 is not a dyadic multiple of 2π (2πm/2^k, k ≤ 32) [Q500]");
  EXPECT_EQ(r.error().code(), "Q500");
  auto d = program(1, {op(Kind::Rz, {0}, {0.1})}).dyadic();
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().message, "the angle 0.1 is not a dyadic multiple of 2π (2πm/2^k, k ≤ 32) [Q500]");
}

// Past 2^20 radians a double keeps no fraction of a turn: 1e17 would lower
// to no phase at all and run as "bit-exact". Such angles are refused with the
// refusal every method gives; the limit itself is only a non-dyadic angle.
TEST(Dyadic, AnglesPastTheMatrixLimitAreRefused) {
  const std::string beyond = " is beyond the 1048576 radians a gate's matrix is built for [Q117]";
  struct Case {
    Op op;
    std::string message;
  };
  const Case cases[] = {
      {op(Kind::Rz, {0}, {1e17}), "Rz(1e17): the angle 1e17" + beyond},
      {op(Kind::Rx, {0}, {-2000000.0}), "Rx(-2000000): the angle -2000000" + beyond},
      {op(Kind::U, {0}, {0.5, 600000.0, 600000.0}), "U(0.5, 600000, 600000): the angle φ + λ 1200000" + beyond},
      {op(Kind::Cp, {1, 0}, {1048577.0}), "Cp(1048577): the angle 1048577" + beyond},
      {op(Kind::Rz, {0}, {1048576.0}),
       "the angle 1048576 is not a dyadic multiple of 2π (2πm/2^k, k ≤ 32) [Q500]"},
  };
  for (const Case& c : cases) {
    auto r = program(2, {op(Kind::H, {0}), c.op, op(Kind::H, {0})}).dyadic_with_report();
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.error().message, c.message);
  }
  Program p = program(2, {op(Kind::H, {0})});
  Native phase;
  phase.first_op = 1;
  phase.end_op = 1;
  phase.controls = {1};
  phase.base = Native::Base::Phase;
  phase.angle = 1e17;
  p.extra.natives = {phase};
  auto r = p.lower_dyadic_reported(true);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code(), "Q117");
}

TEST(Dyadic, QubitBound) {
  auto r = program(256, {}).lower_dyadic_reported(false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), diag::Diagnostic("256 qubits; the dyadic circuit holds at most 255", "Q501"));
  EXPECT_EQ(program(70000, {}).dyadic().error().message, "70000 qubits; the dyadic circuit holds at most 255 [Q501]");
  auto ok = program(255, {op(Kind::Cx, {254, 0})}).dyadic();
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->n_qubits, 255);
  EXPECT_EQ(ok->gates, (std::vector<Gate>{Gate{{254}, 0, BaseGate::X, 0}}));
}

TEST(Dyadic, OnlyPlainRotationsMoveThePhase) {
  const double q = pi / 4;
  // Rz(π/4) is e^(−iπ/8) times P(π/4): −2^29 in units of 2π/2^33.
  const std::uint64_t eighth = std::uint64_t{1} << 29;
  struct Case {
    Op o;
    std::uint64_t phase;
  };
  const Case cases[] = {
      {op(Kind::Rz, {0}, {q}), kTurn - eighth},
      {op(Kind::Rz, {0}, {-q}), eighth},
      {op(Kind::Rx, {0}, {q}), kTurn - eighth},
      {op(Kind::Ry, {0}, {q}), kTurn - eighth},
      {op(Kind::U, {0}, {q, pi, pi / 2}), kTurn - eighth},
      {op(Kind::Rxx, {0, 1}, {q}), kTurn - eighth},
      {op(Kind::Ryy, {0, 1}, {q}), kTurn - eighth},
      {op(Kind::Rzz, {0, 1}, {q}), kTurn - eighth},
      {op(Kind::P, {0}, {q}), 0},
      {op(Kind::Cp, {0, 1}, {q}), 0},
      {op(Kind::Crz, {0, 1}, {q}), 0},
      {op(Kind::Cu, {0, 1}, {q, q, q, q}), 0},
      {op(Kind::P, {2, 0, 1}, {q}), 0},
      {op(Kind::Rz, {2, 0, 1}, {q}), 0},
      {op(Kind::U, {2, 1}, {q, q, q}), 0},
  };
  for (const Case& c : cases) {
    auto [circuit, report] = lower(program(3, {c.o}));
    EXPECT_EQ(report.phase, c.phase) << kind_name(c.o.kind);
  }
  // Phases add up modulo 2^33: eight quarter-turn rotations make one turn.
  std::vector<Op> ops(8, op(Kind::Rz, {0}, {pi / 2}));
  EXPECT_EQ(lower(program(1, ops)).second.phase, 0u);
  ops.resize(3);
  EXPECT_EQ(lower(program(1, ops)).second.phase, kTurn - 3 * (std::uint64_t{1} << 30));
}

TEST(Dyadic, WholeIdentityWritesNothing) {
  auto [c, report] = lower(program(5, {op(Kind::Id, {0, 1, 2, 3, 4}), op(Kind::Id, {3}), op(Kind::Id, {1, 0})}));
  EXPECT_TRUE(c.gates.empty());
  EXPECT_EQ(report, DyadicReport{});
}

TEST(Dyadic, NativeEntriesReplaceTheirRanges) {
  std::vector<Op> ops;
  for (std::uint32_t i = 0; i < 10; ++i) ops.push_back(op(Kind::X, {i % 4}));
  Program p = program(6, ops);
  Native cover;  // ops 3 to 7 become one gate
  cover.controls = {0, 1, 2};
  cover.first_op = 3;
  cover.end_op = 8;
  cover.target = 5;
  cover.base = Native::Base::Tdg;
  Native insert;  // an empty range only inserts its gate
  insert.first_op = 9;
  insert.end_op = 9;
  insert.controls = {4};
  insert.target = 0;
  insert.base = Native::Base::Phase;
  insert.angle = -pi / 2;
  Native after;  // at the end of the ops: written after the last one
  after.first_op = 10;
  after.end_op = 10;
  after.target = 2;
  after.base = Native::Base::H;
  p.extra.natives = {cover, insert, after};

  auto [c, report] = lower(p, true);
  std::vector<Gate> want;
  auto x = [](std::uint8_t q) { return Gate{{}, 0, BaseGate::X, q}; };
  for (std::uint8_t i = 0; i < 3; ++i) want.push_back(x(i % 4));
  want.push_back(Gate{{0, 1, 2}, 0, BaseGate::Tdg, 5});
  want.push_back(x(8 % 4));
  want.push_back(pk(2, 0, {4}));
  want.push_back(pk(1, 0, {4}));
  want.push_back(x(9 % 4));
  want.push_back(Gate{{}, 0, BaseGate::H, 2});
  EXPECT_EQ(c.gates, want);

  // Not asked for, or a list whose entries overlap: every op as itself.
  EXPECT_EQ(lower(p, false).first.gates.size(), 10u);
  Program overlapping = p;
  overlapping.extra.natives[1].first_op = 7;
  overlapping.extra.natives[1].end_op = 9;
  EXPECT_EQ(lower(overlapping, true).first.gates.size(), 10u);
  Program past_end = p;
  past_end.extra.natives[2].end_op = 11;
  EXPECT_EQ(lower(past_end, true).first.gates.size(), 10u);
  // A refused native angle ends the lowering.
  Program bad = p;
  bad.extra.natives[1].angle = 0.1;
  EXPECT_EQ(bad.lower_dyadic_reported(true).error().code(), "Q500");
}

// ---- Exactness: every kind's circuit is its gate up to the reported phase.
// Kept in a namespace of their own: other tests of the program model build
// dense matrices under the same names.
namespace exactness {

using Amp = std::complex<double>;
using Mat = std::vector<std::vector<Amp>>;

Mat identity(std::size_t d) {
  Mat m(d, std::vector<Amp>(d));
  for (std::size_t i = 0; i < d; ++i) m[i][i] = 1;
  return m;
}

Mat product(const Mat& a, const Mat& b) {
  Mat m(a.size(), std::vector<Amp>(a.size()));
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t k = 0; k < a.size(); ++k)
      for (std::size_t j = 0; j < a.size(); ++j) m[i][j] += a[i][k] * b[k][j];
  return m;
}

// A k-qubit matrix (first listed qubit most significant) on `qubits` of an
// n-qubit register (qubit q is bit q of the index).
Mat embed(const Mat& g, const std::vector<std::uint32_t>& qubits, std::uint32_t n) {
  const std::size_t d = std::size_t{1} << n, k = qubits.size();
  Mat m(d, std::vector<Amp>(d));
  for (std::size_t col = 0; col < d; ++col) {
    std::size_t sub = 0;
    for (std::size_t a = 0; a < k; ++a) sub |= ((col >> qubits[a]) & 1) << (k - 1 - a);
    for (std::size_t r = 0; r < g.size(); ++r) {
      std::size_t row = col;
      for (std::size_t a = 0; a < k; ++a) {
        const std::size_t bit = (r >> (k - 1 - a)) & 1;
        row = (row & ~(std::size_t{1} << qubits[a])) | (bit << qubits[a]);
      }
      m[row][col] += g[r][sub];
    }
  }
  return m;
}

// The gate under `c` controls (the controls most significant).
Mat controlled(const Mat& g, std::size_t c) {
  const std::size_t d = g.size() << c;
  Mat m = identity(d);
  const std::size_t off = d - g.size();
  for (std::size_t i = 0; i < g.size(); ++i)
    for (std::size_t j = 0; j < g.size(); ++j) m[off + i][off + j] = g[i][j];
  return m;
}

const Amp I1{0, 1};

Mat dense_one_qubit(Kind kind, const std::vector<double>& p) {
  const double r = 1 / std::sqrt(2.0);
  switch (kind) {
    case Kind::Id: return identity(2);
    case Kind::X: return {{0, 1}, {1, 0}};
    case Kind::Y: return {{0, -I1}, {I1, 0}};
    case Kind::Z: return {{1, 0}, {0, -1}};
    case Kind::H: return {{r, r}, {r, -r}};
    case Kind::S: return {{1, 0}, {0, I1}};
    case Kind::Sdg: return {{1, 0}, {0, -I1}};
    case Kind::T: return {{1, 0}, {0, std::polar(1.0, pi / 4)}};
    case Kind::Tdg: return {{1, 0}, {0, std::polar(1.0, -pi / 4)}};
    case Kind::Sx: return {{Amp(0.5, 0.5), Amp(0.5, -0.5)}, {Amp(0.5, -0.5), Amp(0.5, 0.5)}};
    case Kind::Sxdg: return {{Amp(0.5, -0.5), Amp(0.5, 0.5)}, {Amp(0.5, 0.5), Amp(0.5, -0.5)}};
    case Kind::Rx: return {{std::cos(p[0] / 2), -I1 * std::sin(p[0] / 2)}, {-I1 * std::sin(p[0] / 2), std::cos(p[0] / 2)}};
    case Kind::Ry: return {{std::cos(p[0] / 2), -std::sin(p[0] / 2)}, {std::sin(p[0] / 2), std::cos(p[0] / 2)}};
    case Kind::Rz: return {{std::polar(1.0, -p[0] / 2), 0}, {0, std::polar(1.0, p[0] / 2)}};
    case Kind::P: return {{1, 0}, {0, std::polar(1.0, p[0])}};
    case Kind::U: {
      const double t = p[0], f = p[1], l = p[2];
      return {{std::cos(t / 2), -std::polar(1.0, l) * std::sin(t / 2)},
              {std::polar(1.0, f) * std::sin(t / 2), std::polar(1.0, f + l) * std::cos(t / 2)}};
    }
    default: return {};
  }
}

Mat pauli_pair(const Mat& a, double theta) {  // exp(−iθ/2·a⊗a)
  Mat m(4, std::vector<Amp>(4));
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t j = 0; j < 4; ++j) {
      m[i][j] = -I1 * std::sin(theta / 2) * a[i >> 1][j >> 1] * a[i & 1][j & 1];
      if (i == j) m[i][j] += std::cos(theta / 2);
    }
  return m;
}

Mat matrix_of(Kind kind, const std::vector<double>& p) {
  switch (kind) {
    case Kind::Cx: return controlled(dense_one_qubit(Kind::X, {}), 1);
    case Kind::Cy: return controlled(dense_one_qubit(Kind::Y, {}), 1);
    case Kind::Cz: return controlled(dense_one_qubit(Kind::Z, {}), 1);
    case Kind::Ch: return controlled(dense_one_qubit(Kind::H, {}), 1);
    case Kind::Cp: return controlled(dense_one_qubit(Kind::P, p), 1);
    case Kind::Crx: return controlled(dense_one_qubit(Kind::Rx, p), 1);
    case Kind::Cry: return controlled(dense_one_qubit(Kind::Ry, p), 1);
    case Kind::Crz: return controlled(dense_one_qubit(Kind::Rz, p), 1);
    case Kind::Cu: {
      Mat u = dense_one_qubit(Kind::U, p);
      for (auto& row : u)
        for (Amp& v : row) v *= std::polar(1.0, p[3]);
      return controlled(u, 1);
    }
    case Kind::Swap: return {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}};
    case Kind::Iswap: return {{1, 0, 0, 0}, {0, 0, I1, 0}, {0, I1, 0, 0}, {0, 0, 0, 1}};
    case Kind::Rxx: return pauli_pair(dense_one_qubit(Kind::X, {}), p[0]);
    case Kind::Ryy: return pauli_pair(dense_one_qubit(Kind::Y, {}), p[0]);
    case Kind::Rzz: return pauli_pair(dense_one_qubit(Kind::Z, {}), p[0]);
    case Kind::Ccx: return controlled(dense_one_qubit(Kind::X, {}), 2);
    case Kind::Ccz: return controlled(dense_one_qubit(Kind::Z, {}), 2);
    case Kind::Cswap: return controlled(matrix_of(Kind::Swap, {}), 1);
    default: return dense_one_qubit(kind, p);
  }
}

Mat base_matrix(const Gate& g) {
  switch (g.base) {
    case BaseGate::I: return identity(2);
    case BaseGate::X: return dense_one_qubit(Kind::X, {});
    case BaseGate::Y: return dense_one_qubit(Kind::Y, {});
    case BaseGate::Z: return dense_one_qubit(Kind::Z, {});
    case BaseGate::H: return dense_one_qubit(Kind::H, {});
    case BaseGate::S: return dense_one_qubit(Kind::S, {});
    case BaseGate::Sdg: return dense_one_qubit(Kind::Sdg, {});
    case BaseGate::T: return dense_one_qubit(Kind::T, {});
    case BaseGate::Tdg: return dense_one_qubit(Kind::Tdg, {});
    case BaseGate::P: return {{1, 0}, {0, std::polar(1.0, 2 * pi / std::ldexp(1.0, g.k))}};
  }
  return {};
}

Mat circuit_matrix(const quantum::Circuit& c) {
  Mat m = identity(std::size_t{1} << c.n_qubits);
  for (const Gate& g : c.gates) {
    std::vector<std::uint32_t> qubits(g.controls.begin(), g.controls.end());
    qubits.push_back(g.target);
    m = product(embed(controlled(base_matrix(g), g.controls.size()), qubits, c.n_qubits), m);
  }
  return m;
}

void expect_exact(const Op& o, std::uint32_t n) {
  auto [circuit, report] = lower(program(n, {o}));
  ASSERT_TRUE(circuit.validate().ok());
  const Amp phase = std::polar(1.0, 2 * pi * std::ldexp(static_cast<double>(report.phase), -33));
  const Mat got = circuit_matrix(circuit);
  const std::size_t k = o.qubits.size() - (o.is_whole() ? 1 : 0);
  const Mat g = o.is_whole() ? controlled(dense_one_qubit(o.kind, o.params), k) : matrix_of(o.kind, o.params);
  const Mat want = embed(g, o.qubits, n);
  double worst = 0;
  for (std::size_t i = 0; i < want.size(); ++i)
    for (std::size_t j = 0; j < want.size(); ++j) worst = std::max(worst, std::abs(want[i][j] - phase * got[i][j]));
  EXPECT_LT(worst, 1e-12) << kind_name(o.kind) << " on " << o.qubits.size() << " qubits";
  EXPECT_EQ(report.below + report.rounded, 0u) << kind_name(o.kind);
}

TEST(Dyadic, EveryKindIsExactUpToTheReportedPhase) {
  // Dyadic angles whose halves are dyadic too, one of them negative.
  const double t = 2 * pi * 3 / 16, f = -2 * pi * 5 / 32, l = 2 * pi * 7 / 64, g = 2 * pi / 128;
  for (std::uint8_t v = 0; v < kKindCount; ++v) {
    const Kind kind = *kind_from_value(v);
    const std::vector<double> all = {t, f, l, g};
    const std::vector<double> params(all.begin(), all.begin() + kind_param_count(kind));
    const std::vector<std::uint32_t> qubits = {2, 0, 3};
    expect_exact(op(kind, std::vector<std::uint32_t>(qubits.begin(), qubits.begin() + kind_arity(kind)), params), 4);
    if (kind_arity(kind) == 1) {
      expect_exact(op(kind, {3, 1}, params), 4);
      expect_exact(op(kind, {1, 3, 0, 2}, params), 4);
    }
  }
}

TEST(Dyadic, LoweredCircuitRunsBitExactly) {
  // H then Rz(π/2) then H: the fixed-point state of Rx(π/2) up to e^(iπ/4).
  auto c = program(1, {op(Kind::H, {0}), op(Kind::Rz, {0}, {pi / 2}), op(Kind::H, {0})}).dyadic();
  ASSERT_TRUE(c.ok());
  auto state = c->simulate_from();
  ASSERT_TRUE(state.ok());
  // (1 + i)/2 and (1 − i)/2 after rounding.
  EXPECT_EQ(state->amplitudes[0], (quantum::Amplitude{536870912, 536870912}));
  EXPECT_EQ(state->amplitudes[1], (quantum::Amplitude{536870912, -536870912}));
}

}  // namespace exactness
}  // namespace
}  // namespace kiv_zuverur::qasm
