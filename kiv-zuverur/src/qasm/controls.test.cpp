#include "qasm/controls.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "numeric/linalg.hpp"
#include "numeric/gates.hpp"

namespace kiv_zuverur::qasm::controls {
namespace {

constexpr double pi = std::numbers::pi;
using Qubits = std::vector<std::uint32_t>;
using Params = std::vector<double>;

// Keeps every gate it is given; refuses the gate after `fail_after` gates
// when that is set.
template <class E>
class Recorder final : public Sink<E> {
 public:
  explicit Recorder(bool whole = false, std::optional<std::size_t> fail_after = std::nullopt, E error = E{"full"})
      : whole_(whole), fail_after_(fail_after), error_(std::move(error)) {}

  Result<Unit, E> gate(Kind kind, std::vector<double> params, std::vector<std::uint32_t> qubits) override {
    if (fail_after_ && ops.size() == *fail_after_) return error_;
    ops.push_back(Op{kind, std::move(qubits), std::move(params)});
    return Unit{};
  }
  bool keeps_whole() const override { return whole_; }

  std::vector<Op> ops;

 private:
  bool whole_;
  std::optional<std::size_t> fail_after_;
  E error_;
};

using Rec = Recorder<Error>;

// Counts gates without keeping them, for the constructions too long to hold.
class Counter final : public Sink<Error> {
 public:
  Status gate(Kind, std::vector<double>, std::vector<std::uint32_t>) override {
    ++count;
    return Unit{};
  }
  bool keeps_whole() const override { return false; }
  std::uint64_t count = 0;
};

Op op(Kind kind, Qubits qubits, Params params = {}) { return Op{kind, std::move(qubits), std::move(params)}; }

std::string show(const std::vector<Op>& ops) {
  std::string out;
  for (const auto& o : ops) {
    out += std::string(kind_name(o.kind)) + "(";
    for (double p : o.params) out += std::to_string(p) + ",";
    out += ") on (";
    for (auto q : o.qubits) out += std::to_string(q) + ",";
    out += ")\n";
  }
  return out;
}

// ---- Dense products over a few qubits, for checking lowerings exactly ----

using linalg::C;
using Matrix = std::vector<C>;  // row-major, the first listed qubit the high bit

Matrix matrix_of(const Op& o) {
  auto g = o.matrix();
  if (!g.ok()) {
    ADD_FAILURE() << g.error().message;
    return {};
  }
  return std::move(g).value().matrix;
}

// The unitary of a register of `width` qubits (qubit q is bit q of an index).
struct Unitary {
  explicit Unitary(unsigned width) : dim(std::size_t{1} << width), m(dim * dim) {
    for (std::size_t i = 0; i < dim; ++i) m[i * dim + i] = C{1, 0};
  }

  // Left-multiplies by `g` on `qubits` (the first one its high bit), applied
  // only where every qubit of `controls` is 1.
  void apply(const Matrix& g, const Qubits& qubits, const Qubits& controls = {}) {
    const std::size_t k = qubits.size(), d = std::size_t{1} << k;
    std::size_t mask = 0, need = 0;
    for (auto q : qubits) mask |= std::size_t{1} << q;
    for (auto q : controls) need |= std::size_t{1} << q;
    std::vector<std::size_t> at(d);
    std::vector<C> in(d);
    for (std::size_t base = 0; base < dim; ++base) {
      if ((base & mask) != 0 || (base & need) != need) continue;
      for (std::size_t l = 0; l < d; ++l) {
        std::size_t idx = base;
        for (std::size_t p = 0; p < k; ++p) {
          if ((l >> (k - 1 - p)) & 1) idx |= std::size_t{1} << qubits[p];
        }
        at[l] = idx;
      }
      for (std::size_t col = 0; col < dim; ++col) {
        for (std::size_t l = 0; l < d; ++l) in[l] = m[at[l] * dim + col];
        for (std::size_t r = 0; r < d; ++r) {
          C sum{};
          for (std::size_t l = 0; l < d; ++l) sum = sum + g[r * d + l] * in[l];
          m[at[r] * dim + col] = sum;
        }
      }
    }
  }

  double distance(const Unitary& other) const {
    double worst = 0;
    for (std::size_t i = 0; i < m.size(); ++i) {
      const C d = m[i] - other.m[i];
      worst = std::max({worst, std::abs(d.re), std::abs(d.im)});
    }
    return worst;
  }

  std::size_t dim;
  Matrix m;
};

// ---- The gates under test ----

struct Base {
  Kind kind;
  Params params;
};

std::string name(const Base& b) {
  std::string out(kind_name(b.kind));
  for (double p : b.params) out += " " + std::to_string(p);
  return out;
}

// Every kind, with angles that reach the special cases of the phase
// construction (exactly π, −π, 2π and sums that halve to π).
const std::vector<Base>& bases() {
  static const std::vector<Base> all = {
      {Kind::Id, {}},
      {Kind::X, {}},
      {Kind::Y, {}},
      {Kind::Z, {}},
      {Kind::H, {}},
      {Kind::S, {}},
      {Kind::Sdg, {}},
      {Kind::T, {}},
      {Kind::Tdg, {}},
      {Kind::Sx, {}},
      {Kind::Sxdg, {}},
      {Kind::Rx, {0.3}},
      {Kind::Rx, {-pi}},
      {Kind::Ry, {0.3}},
      {Kind::Ry, {2.9}},
      {Kind::Rz, {0.3}},
      {Kind::Rz, {pi}},
      {Kind::Rz, {-2 * pi}},
      {Kind::P, {0.3}},
      {Kind::P, {pi}},
      {Kind::P, {std::nextafter(pi, 4.0)}},
      {Kind::P, {-pi}},
      {Kind::U, {0.3, 0.7, 1.1}},
      {Kind::U, {0.3, pi, pi}},
      {Kind::U, {-1.3, 2.0, -0.4}},
      {Kind::Cx, {}},
      {Kind::Cy, {}},
      {Kind::Cz, {}},
      {Kind::Ch, {}},
      {Kind::Cp, {0.3}},
      {Kind::Cp, {pi}},
      {Kind::Crx, {0.3}},
      {Kind::Cry, {-0.8}},
      {Kind::Crz, {1.7}},
      {Kind::Cu, {0.3, 0.7, 1.1, 0.4}},
      {Kind::Cu, {0.3, 0.7, 1.1, pi}},
      {Kind::Swap, {}},
      {Kind::Iswap, {}},
      {Kind::Rxx, {0.3}},
      {Kind::Ryy, {0.3}},
      {Kind::Ryy, {pi}},
      {Kind::Rzz, {0.3}},
      {Kind::Rzz, {-2 * pi}},
      {Kind::Ccx, {}},
      {Kind::Ccz, {}},
      {Kind::Cswap, {}},
  };
  return all;
}

// Controls and own qubits on shuffled labels, so that order mistakes show.
std::pair<Qubits, Qubits> layout(std::size_t n, std::size_t arity) {
  const std::size_t width = n + arity;
  Qubits labels(width);
  for (std::size_t i = 0; i < width; ++i) labels[i] = static_cast<std::uint32_t>((i * 5 + 3) % width);
  if (std::set<std::uint32_t>(labels.begin(), labels.end()).size() != width) {
    for (std::size_t i = 0; i < width; ++i) labels[i] = static_cast<std::uint32_t>(width - 1 - i);
  }
  return {Qubits(labels.begin(), labels.begin() + static_cast<std::ptrdiff_t>(n)),
          Qubits(labels.begin() + static_cast<std::ptrdiff_t>(n), labels.end())};
}

Unitary expected(const Base& b, const Qubits& controls, const Qubits& own) {
  Unitary u(static_cast<unsigned>(controls.size() + own.size()));
  u.apply(matrix_of(Op{b.kind, own, b.params}), own, controls);
  return u;
}

Unitary product(const std::vector<Op>& ops, unsigned width) {
  Unitary u(width);
  for (const auto& o : ops) u.apply(matrix_of(o), o.qubits);
  return u;
}

TEST(Controls, EveryLoweringMultipliesToTheControlledGate) {
  for (const auto& b : bases()) {
    const std::size_t arity = kind_arity(b.kind);
    for (std::size_t n = 1; n <= 4; ++n) {
      const auto [controls, own] = layout(n, arity);
      const std::set<std::uint32_t> allowed = [&] {
        std::set<std::uint32_t> s(controls.begin(), controls.end());
        s.insert(own.begin(), own.end());
        return s;
      }();
      const Unitary want = expected(b, controls, own);
      for (bool whole : {false, true}) {
        SCOPED_TRACE(name(b) + " under " + std::to_string(n) + (whole ? " controls, whole kept" : " controls"));
        Rec sink(whole);
        auto r = ctrl_gate(sink, b.kind, b.params, own, controls);
        ASSERT_TRUE(r.ok());
        for (const auto& o : sink.ops) {
          ASSERT_EQ(o.params.size(), kind_param_count(o.kind)) << show({o});
          if (o.is_whole()) {
            ASSERT_TRUE(whole) << show({o});
            ASSERT_EQ(kind_arity(o.kind), 1) << show({o});
          }
          ASSERT_GE(o.qubits.size(), kind_arity(o.kind)) << show({o});
          ASSERT_EQ(std::set<std::uint32_t>(o.qubits.begin(), o.qubits.end()).size(), o.qubits.size());
          for (auto q : o.qubits) ASSERT_TRUE(allowed.count(q)) << show({o});
        }
        const Unitary got = product(sink.ops, static_cast<unsigned>(n + arity));
        EXPECT_LT(got.distance(want), 1e-12) << show(sink.ops);
      }
    }
  }
}

TEST(Controls, PhaseAndXOnAnyNumberOfQubitsMultiplyExactly) {
  for (std::size_t k = 1; k <= 6; ++k) {
    const auto [qubits, none] = layout(k, 0);
    for (double theta : {0.3, pi, -pi, 2 * pi}) {
      SCOPED_TRACE("phase " + std::to_string(theta) + " on " + std::to_string(k));
      Rec sink;
      ASSERT_TRUE(phase_n(sink, qubits, theta).ok());
      Unitary want(static_cast<unsigned>(k));
      want.apply(matrix_of(op(Kind::P, {qubits.back()}, {theta})), {qubits.back()},
                 Qubits(qubits.begin(), qubits.end() - 1));
      EXPECT_LT(product(sink.ops, static_cast<unsigned>(k)).distance(want), 1e-12) << show(sink.ops);
    }
    Rec sink;
    ASSERT_TRUE(x_n(sink, qubits).ok());
    Unitary want(static_cast<unsigned>(k));
    want.apply(matrix_of(op(Kind::X, {qubits.back()})), {qubits.back()}, Qubits(qubits.begin(), qubits.end() - 1));
    EXPECT_LT(product(sink.ops, static_cast<unsigned>(k)).distance(want), 1e-12) << show(sink.ops);
  }
  Rec empty;
  ASSERT_TRUE(phase_n(empty, {}, 0.3).ok());
  EXPECT_TRUE(empty.ops.empty());
}

std::vector<std::uint32_t> iota(std::size_t count) {
  std::vector<std::uint32_t> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint32_t>(i);
  return out;
}

std::uint64_t emitted(Kind kind, const Params& params, std::size_t n) {
  Counter sink;
  const auto q = iota(n + 1);
  auto r = ctrl_one(sink, kind, params, std::span(q).first(n), q[n]);
  EXPECT_TRUE(r.ok());
  return sink.count;
}

TEST(Controls, WholeLenCountsWhatIsEmitted) {
  struct Case {
    Kind kind;
    Params params;
    std::size_t n;
    std::uint64_t count;
  };
  const Case cases[] = {
      {Kind::X, {}, 3, 31},
      {Kind::Y, {}, 3, 33},
      {Kind::Z, {}, 3, 29},
      {Kind::H, {}, 3, 31},
      {Kind::S, {}, 2, 13},
      {Kind::Rz, {0.3}, 2, 14},
      {Kind::Rz, {pi}, 2, 2},
      {Kind::Rz, {-2 * pi}, 3, 30},
      {Kind::Rx, {0.3}, 2, 16},
      {Kind::Ry, {0.3}, 2, 18},
      {Kind::Sx, {}, 2, 17},
      {Kind::Sxdg, {}, 3, 57},
      {Kind::U, {0.3, 0.7, 1.1}, 2, 47},
      {Kind::U, {0.3, 0.7, 1.1}, 3, 143},
      {Kind::X, {}, 16, 262143},
      {Kind::P, {0.3}, 16, 262141},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kind_name(c.kind)) + " under " + std::to_string(c.n));
    EXPECT_EQ(whole_len(c.kind, c.params, c.n), Count{c.count});
    EXPECT_EQ(emitted(c.kind, c.params, c.n), c.count);
  }
}

TEST(Controls, WholeLenAgreesForEveryWholeOpUpToEightControls) {
  for (const auto& b : bases()) {
    if (kind_arity(b.kind) != 1 || b.kind == Kind::Id) continue;
    // X, Y, Z and H are whole from three controls, the rest from two.
    const bool late = b.kind == Kind::X || b.kind == Kind::Y || b.kind == Kind::Z || b.kind == Kind::H;
    for (std::size_t n = late ? 3 : 2; n <= 8; ++n) {
      SCOPED_TRACE(name(b) + " under " + std::to_string(n));
      EXPECT_EQ(whole_len(b.kind, b.params, n), Count{emitted(b.kind, b.params, n)});
    }
  }
}

TEST(Controls, WholeLenBelowTheWholeThresholdsAndAtTheCap) {
  // Under few controls the formula still charges the many-control form.
  EXPECT_EQ(whole_len(Kind::X, {}, 1), Count{3});
  EXPECT_EQ(whole_len(Kind::X, {}, 2), Count{3});
  EXPECT_EQ(whole_len(Kind::Y, {}, 2), Count{5});
  EXPECT_EQ(whole_len(Kind::U, Params{0.3, 0.7, 1.1}, 1), Count{11});
  EXPECT_EQ(whole_len(Kind::Id, {}, 5), Count{1});
  EXPECT_EQ(whole_len(Kind::Cx, {}, 5), Count{1});
  EXPECT_EQ(whole_len(Kind::Cswap, {}, 5), Count{1});

  const Count cap = (Count{1} << 120) - 1;
  EXPECT_EQ(whole_len(Kind::P, Params{0.3}, 118), (Count{1} << 120) - 3);
  EXPECT_EQ(whole_len(Kind::P, Params{0.3}, 119), cap);
  EXPECT_EQ(whole_len(Kind::X, {}, 1000), cap + 2);
  // Four capped terms and a few constants: far from wrapping, for any n.
  const Count most = whole_len(Kind::U, Params{0.3, 0.7, 1.1}, std::numeric_limits<std::size_t>::max());
  EXPECT_EQ(most, cap * 7 + 4);
}

TEST(Controls, GrayCodeOfThreeQubits) {
  Rec sink;
  ASSERT_TRUE(phase_n(sink, Qubits{7, 2, 5}, 0.8).ok());
  const double a = 0.2;
  const std::vector<Op> want = {
      op(Kind::P, {7}, {a}),  op(Kind::P, {2}, {a}),  op(Kind::Cx, {7, 2}), op(Kind::P, {2}, {-a}),
      op(Kind::Cx, {7, 2}),   op(Kind::P, {5}, {a}),  op(Kind::Cx, {7, 5}), op(Kind::P, {5}, {-a}),
      op(Kind::Cx, {2, 5}),   op(Kind::P, {5}, {a}),  op(Kind::Cx, {7, 5}), op(Kind::P, {5}, {-a}),
      op(Kind::Cx, {2, 5}),
  };
  EXPECT_EQ(sink.ops, want) << show(sink.ops);
}

TEST(Controls, PhaseOnThreeQubitsIsOneCczOnlyForExactlyPi) {
  const Qubits q = {0, 1, 2};
  Rec exact;
  ASSERT_TRUE(ctrl_one(exact, Kind::Z, {}, Qubits{0, 1}, 2).ok());
  EXPECT_EQ(exact.ops, std::vector<Op>{op(Kind::Ccz, q)});
  Rec p_pi;
  ASSERT_TRUE(ctrl_one(p_pi, Kind::P, Params{pi}, Qubits{0, 1}, 2).ok());
  EXPECT_EQ(p_pi.ops, std::vector<Op>{op(Kind::Ccz, q)});
  for (double near : {std::nextafter(pi, 4.0), std::nextafter(pi, 0.0), -pi}) {
    Rec sink;
    ASSERT_TRUE(ctrl_one(sink, Kind::P, Params{near}, Qubits{0, 1}, 2).ok());
    EXPECT_EQ(sink.ops.size(), 13u);
  }
}

TEST(Controls, RzOfPiUnderTwoIsCczAndAPhase) {
  Rec sink;
  ASSERT_TRUE(ctrl_one(sink, Kind::Rz, Params{pi}, Qubits{4, 1}, 0).ok());
  EXPECT_EQ(sink.ops, (std::vector<Op>{op(Kind::Ccz, {4, 1, 0}), op(Kind::Cp, {4, 1}, {-pi / 2})}));
}

TEST(Controls, IdEmitsNothingAndDescribesNothing) {
  for (std::size_t n : {1u, 3u}) {
    Rec sink;
    const auto q = iota(n + 1);
    auto r = ctrl_one(sink, Kind::Id, {}, std::span(q).first(n), q[n]);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r->has_value());
    EXPECT_TRUE(sink.ops.empty());
  }
}

TEST(Controls, SwapUnderOneControlIsCswapAndUnderMoreAControlledXBetweenTwoCx) {
  Rec one;
  ASSERT_TRUE(ctrl_gate(one, Kind::Swap, {}, Qubits{1, 2}, Qubits{0}).ok());
  EXPECT_EQ(one.ops, std::vector<Op>{op(Kind::Cswap, {0, 1, 2})});
  // Two controls and the first swapped qubit control X on the second.
  Rec two;
  ASSERT_TRUE(ctrl_gate(two, Kind::Swap, {}, Qubits{2, 3}, Qubits{0, 1}).ok());
  Rec x;
  ASSERT_TRUE(x_n(x, Qubits{0, 1, 2, 3}).ok());
  std::vector<Op> want = {op(Kind::Cx, {3, 2})};
  want.insert(want.end(), x.ops.begin(), x.ops.end());
  want.push_back(op(Kind::Cx, {3, 2}));
  EXPECT_EQ(two.ops, want) << show(two.ops);
  EXPECT_EQ(two.ops.size(), 33u);
}

TEST(Controls, WholeGatesKept) {
  struct Case {
    Kind kind;
    Params params;
    Qubits controls;
    std::vector<Op> want;
  };
  const Case cases[] = {
      {Kind::Y, {}, {0, 1}, {op(Kind::Sdg, {2}), op(Kind::Ccx, {0, 1, 2}), op(Kind::S, {2})}},
      {Kind::H, {}, {0, 1}, {op(Kind::Ry, {2}, {-pi / 4}), op(Kind::Ccz, {0, 1, 2}), op(Kind::Ry, {2}, {pi / 4})}},
      {Kind::X, {}, {0, 1}, {op(Kind::Ccx, {0, 1, 2})}},
      {Kind::X, {}, {0, 1, 3}, {op(Kind::X, {0, 1, 3, 2})}},
      {Kind::Y, {}, {0, 1, 3}, {op(Kind::Y, {0, 1, 3, 2})}},
      {Kind::S, {}, {0, 1}, {op(Kind::S, {0, 1, 2})}},
      {Kind::P, {pi}, {0, 1, 3}, {op(Kind::Z, {0, 1, 3, 2})}},
      {Kind::P, {pi}, {0, 1}, {op(Kind::Ccz, {0, 1, 2})}},
      {Kind::P, {0.3}, {0, 1}, {op(Kind::P, {0, 1, 2}, {0.3})}},
      {Kind::Rx, {0.3}, {0}, {op(Kind::Crx, {0, 2}, {0.3})}},
      {Kind::Rx, {0.3}, {0, 1}, {op(Kind::Rx, {0, 1, 2}, {0.3})}},
      {Kind::Sx, {}, {0}, {op(Kind::Crx, {0, 2}, {pi / 2}), op(Kind::P, {0}, {pi / 4})}},
      {Kind::Sxdg, {}, {0, 1}, {op(Kind::Sxdg, {0, 1, 2})}},
      {Kind::U, {0.3, 0.7, 1.1}, {0, 1}, {op(Kind::U, {0, 1, 2}, {0.3, 0.7, 1.1})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kind_name(c.kind)) + " under " + std::to_string(c.controls.size()));
    Rec sink(true);
    ASSERT_TRUE(ctrl_one(sink, c.kind, c.params, c.controls, 2).ok());
    EXPECT_EQ(sink.ops, c.want) << show(sink.ops);
  }
  // A global phase under controls, kept whole.
  Rec phase(true);
  ASSERT_TRUE(phase_n(phase, Qubits{4, 5, 6}, 0.3).ok());
  EXPECT_EQ(phase.ops, std::vector<Op>{op(Kind::P, {4, 5, 6}, {0.3})});
}

TEST(Controls, CuUnderOneMoreControlIsUUnderTwoThenAPhase) {
  Rec cu;
  ASSERT_TRUE(ctrl_gate(cu, Kind::Cu, Params{0.3, 0.7, 1.1, 0.4}, Qubits{1, 2}, Qubits{0}).ok());
  Rec u;
  ASSERT_TRUE(ctrl_one(u, Kind::U, Params{0.3, 0.7, 1.1}, Qubits{0, 1}, 2).ok());
  ASSERT_EQ(u.ops.size(), 47u);
  u.ops.push_back(op(Kind::Cp, {0, 1}, {0.4}));
  EXPECT_EQ(cu.ops, u.ops);
}

TEST(Controls, NativeDescriptions) {
  struct Case {
    Kind kind;
    Params params;
    Qubits own;
    Qubits controls;
    std::optional<Native> want;
  };
  const auto native = [](Qubits controls, std::uint32_t target, Native::Base base, double angle) {
    return Native{.controls = std::move(controls), .angle = angle, .target = target, .base = base};
  };
  using B = Native::Base;
  const Case cases[] = {
      {Kind::X, {}, {9}, {3}, native({3}, 9, B::X, 0)},
      {Kind::Y, {}, {9}, {3, 4, 5}, native({3, 4, 5}, 9, B::Y, 0)},
      {Kind::Z, {}, {9}, {3, 4}, native({3, 4}, 9, B::Z, 0)},
      {Kind::H, {}, {9}, {3}, native({3}, 9, B::H, 0)},
      {Kind::S, {}, {9}, {3, 4}, native({3, 4}, 9, B::S, pi / 2)},
      {Kind::Sdg, {}, {9}, {3}, native({3}, 9, B::Sdg, -pi / 2)},
      {Kind::T, {}, {9}, {3}, native({3}, 9, B::T, pi / 4)},
      {Kind::Tdg, {}, {9}, {3}, native({3}, 9, B::Tdg, -pi / 4)},
      {Kind::P, {0.3}, {9}, {3, 4}, native({3, 4}, 9, B::Phase, 0.3)},
      {Kind::Cx, {}, {4, 9}, {3}, native({3, 4}, 9, B::X, 0)},
      {Kind::Cp, {0.3}, {4, 9}, {3}, native({3, 4}, 9, B::Phase, 0.3)},
      {Kind::Ccx, {}, {4, 5, 9}, {3}, native({3, 4, 5}, 9, B::X, 0)},
      {Kind::Ccz, {}, {4, 5, 9}, {3}, native({3, 4, 5}, 9, B::Z, 0)},
      {Kind::Id, {}, {9}, {3}, std::nullopt},
      {Kind::Sx, {}, {9}, {3}, std::nullopt},
      {Kind::Sxdg, {}, {9}, {3}, std::nullopt},
      {Kind::Rx, {0.3}, {9}, {3}, std::nullopt},
      {Kind::Ry, {0.3}, {9}, {3}, std::nullopt},
      {Kind::Rz, {0.3}, {9}, {3}, std::nullopt},
      {Kind::U, {0.3, 0.7, 1.1}, {9}, {3}, std::nullopt},
      {Kind::Crx, {0.3}, {4, 9}, {3}, std::nullopt},
      {Kind::Cu, {0.3, 0.7, 1.1, 0.4}, {4, 9}, {3}, std::nullopt},
      {Kind::Swap, {}, {4, 9}, {3}, std::nullopt},
      {Kind::Iswap, {}, {4, 9}, {3}, std::nullopt},
      {Kind::Rzz, {0.3}, {4, 9}, {3}, std::nullopt},
      {Kind::Cswap, {}, {4, 5, 9}, {3}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kind_name(c.kind));
    Rec sink;
    auto r = ctrl_gate(sink, c.kind, c.params, c.own, c.controls);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, c.want);
  }
}

TEST(Controls, SinkErrorStopsTheLoweringAndComesBackUnchanged) {
  // Refused at the fifth gate of X under three controls (31 gates).
  Recorder<Error> plain(false, 4, Error::coded("no room", "Q210"));
  auto r = ctrl_gate(plain, Kind::Ccx, {}, Qubits{1, 2, 3}, Qubits{0});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), Error::coded("no room", "Q210"));
  EXPECT_EQ(plain.ops.size(), 4u);

  // The same through every nesting: Iswap → Ryy → Rzz → Rz → phase.
  const diag::Diagnostic refusal("more than 2000000 gates", "Q210", diag::Location{3, 1, 9});
  for (std::size_t after : {0u, 20u, 30u}) {  // of 44 gates
    Recorder<diag::Diagnostic> located(false, after, refusal);
    auto s = ctrl_gate(located, Kind::Iswap, {}, Qubits{2, 3}, Qubits{0, 1});
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), refusal);
    EXPECT_EQ(located.ops.size(), after);
  }
  Recorder<diag::Diagnostic> phase(false, 7, refusal);
  auto p = phase_n(phase, Qubits{0, 1, 2, 3}, 0.3);
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error(), refusal);
}

TEST(ControlsDeathTest, TwoQubitKindIsNotAOneQubitGate) {
  Rec sink;
  EXPECT_DEATH((void)ctrl_one(sink, Kind::Cx, {}, Qubits{0}, 1), "not a one-qubit gate");
  EXPECT_DEATH((void)x_n(sink, {}), "without a qubit");
}

}  // namespace
}  // namespace kiv_zuverur::qasm::controls
