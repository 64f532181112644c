/*
 * Checks inverses, integer powers and fractional powers of short step lists in two ways. Some
 * tests turn the steps into dense matrices and compare them entry by entry, so the expected result
 * comes from arithmetic; the tables compare the exact text that shown() gives. The matrix tests
 * call invert, int_power and root directly, while the tables of powers go through Elab::power in a
 * fresh PowerFixture for each case, which also covers the refusals. A list is in order of
 * execution: its first step is applied first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "qasm/elab/elab.hpp"
#include "qasm/matrix.hpp"
#include "qasm/product.test.hpp"
#include "qasm/elab/elab_prims.test.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using testing_prims::gate;
using testing_prims::phase;

using testing_product::Cx;
using testing_product::Dense;


Prim barrier(std::vector<std::uint32_t> qubits) { return Prim{{}, std::nullopt, G{G::Barrier{std::move(qubits)}}}; }

// "Sdg 0; P(0.5) 1 ctrl 0,!2; Phase(1); Barrier 0,1": parameters in their
// shortest round-trip form, so equal texts mean equal bits.
std::string shown(const std::vector<Prim>& prims) {
  // An empty list gives an empty text, so "" in a table's expected column means that no step is
  // left. A negative control is written with "!" before its qubit.
  std::string out;
  auto list = [](const std::vector<std::uint32_t>& qs) {
    std::string s;
    for (std::size_t i = 0; i < qs.size(); ++i) s += (i ? "," : "") + std::to_string(qs[i]);
    return s;
  };
  for (const Prim& p : prims) {
    if (!out.empty()) out += "; ";
    if (const auto* g = std::get_if<G::Gate>(&p.gate.v)) {
      out += gate_text(g->kind, g->params) + " " + list(g->qubits);
    } else if (const auto* ph = std::get_if<G::Phase>(&p.gate.v)) {
      out += "Phase(" + text::display(ph->angle) + ")";
    } else {
      out += "Barrier " + list(std::get<G::Barrier>(p.gate.v).qubits);
    }
    if (!p.controls.empty()) {
      out += " ctrl ";
      for (std::size_t i = 0; i < p.controls.size(); ++i) {
        out += (i ? "," : "") + std::string(p.controls[i].second ? "" : "!") + std::to_string(p.controls[i].first);
      }
    }
  }
  return out;
}

// Members are initialised in the order they are declared, and `el` is built from `source`,
// `tokens` and `inputs`, so those three have to stay above it.
struct PowerFixture {
  std::string source;
  std::vector<lex::Token> tokens;
  Inputs inputs;
  Elab el{source, tokens, 2, inputs, std::nullopt, false};

  // Folds a refusal into the same string type as a result, as "message [code]", so one table
  // column can expect either.
  std::string power(std::vector<Prim> prims, double k) {
    auto r = el.power(std::move(prims), ast::Loc{}, k);
    if (!r.ok()) return r.error().message() + " [" + std::string(r.error().code()) + "]";
    return shown(*r);
  }
};

// ---- The matrix of a list of steps, to check the rules against arithmetic.

void apply_x(Dense& d, std::uint32_t q) {
  d.apply(gates::Gate{{q}, {{0, 0}, {1, 0}, {1, 0}, {0, 0}}});
}

// Multiplies one step, controls included, into the matrix. It returns void because ASSERT_TRUE can
// only be used in a function that does.
void apply(Dense& d, const Prim& p) {
  std::vector<std::uint32_t> controls;
  for (const auto& [q, positive] : p.controls) {
    controls.push_back(q);
    // A control that fires on 0 is turned into one that fires on 1 by an X on its qubit before the
    // gate; the loop at the end applies X again, which restores the qubit.
    if (!positive) apply_x(d, q);
  }
  const auto k = static_cast<std::uint32_t>(controls.size());
  if (const auto* g = std::get_if<G::Gate>(&p.gate.v)) {
    auto m = Op{g->kind, g->qubits, g->params}.matrix();
    ASSERT_TRUE(m.ok()) << m.error().message;
    gates::Gate full = *m;
    // The controls go in front of the gate's own qubits, in line with the matrix that controlled()
    // extends by k controls; another order would pair matrix entries with the wrong qubits.
    full.qubits.insert(full.qubits.begin(), controls.begin(), controls.end());
    full.matrix = controlled(m->matrix, k);
    d.apply(full);
  } else if (const auto* ph = std::get_if<G::Phase>(&p.gate.v)) {
    const linalg::C c = cis(ph->angle);
    // Without controls a phase multiplies the whole matrix. With k controls it acts on the control
    // qubits alone: the 1x1 matrix {c} grows to a diagonal that has c only where every control is
    // 1, for one control diag(1, c).
    if (k == 0) {
      for (Cx& e : d.m) e *= Cx(c.re, c.im);
    } else {
      const std::vector<linalg::C> one{c};
      d.apply(gates::Gate{controls, controlled(one, k)});
    }
  }
  for (const auto& [q, positive] : p.controls) {
    if (!positive) apply_x(d, q);
  }
}

// Starts from Dense(n), which the tests also use as the identity, and runs the whole list `times`
// times, so a power can be compared with plain repetition.
Dense dense(const std::vector<Prim>& prims, std::uint32_t n, int times = 1) {
  Dense d(n);
  for (int t = 0; t < times; ++t) {
    for (const Prim& p : prims) apply(d, p);
  }
  return d;
}

// The largest difference between two entries in the same place. Global phase is not factored out,
// so a result that is right only up to a phase still fails. Both matrices must be for the same
// number of qubits.
double distance(const Dense& a, const Dense& b) {
  double worst = 0;
  for (std::size_t i = 0; i < a.m.size(); ++i) worst = std::max(worst, std::abs(a.m[i] - b.m[i]));
  return worst;
}

// One step of every kind on qubits 0..2, with parameters that are not special.
std::vector<Prim> every_kind() {
  std::vector<Prim> out;
  // The walk relies on Cswap having the highest value of Kind and on there being no gaps below it,
  // as the result of kind_from_value is dereferenced unchecked. A kind placed after Cswap would
  // not be tested until this bound moves.
  for (std::uint8_t v = 0; v <= static_cast<std::uint8_t>(Kind::Cswap); ++v) {
    const Kind kind = *kind_from_value(v);
    std::vector<std::uint32_t> qubits;
    // One-qubit kinds sit on qubit 1, not 0, so a rule that loses the qubit and falls back to 0
    // shows up in the matrix.
    for (std::uint32_t q = 0; q < kind_arity(kind); ++q) qubits.push_back(kind_arity(kind) == 1 ? 1 : q);
    // Each kind takes its parameters from the front of this list, so a kind with more than four
    // would need a longer one.
    const std::vector<double> all{0.7, -1.3, 2.1, 0.4};
    std::vector<double> params(all.begin(), all.begin() + kind_param_count(kind));
    out.push_back(gate(kind, qubits, params));
  }
  return out;
}

// ---- Inverses.

TEST(ElabInverse, EveryKindUndoesItself) {
  // The step followed by its inverse has to give the identity, first bare on three qubits and then
  // with a control on four.
  for (const Prim& p : every_kind()) {
    const std::vector<Prim> inv = invert({p});
    Dense both = dense({p}, 3);
    for (const Prim& q : inv) apply(both, q);
    EXPECT_LT(distance(both, Dense(3)), 1e-12) << shown({p}) << " -> " << shown(inv);
    // Under controls of either polarity as well.
    Prim under = p;
    // The control has to be a qubit the gate does not use: 3 for kinds on qubits 0 to 2, otherwise
    // 2. It is a negative one, so the inverse must keep the polarity too.
    under.controls = {{kind_arity(std::get<G::Gate>(p.gate.v).kind) == 3 ? 3u : 2u, false}};
    Dense controlled4 = dense({under}, 4);
    for (const Prim& q : invert({under})) apply(controlled4, q);
    EXPECT_LT(distance(controlled4, Dense(4)), 1e-12) << shown({under});
  }
}

TEST(ElabInverse, ExactForms) {
  struct Case {
    std::vector<Prim> in;
    std::string out;
  };
  // U's last two angles swap places as well as change sign, so U(0.1, 0.2, 0.3) becomes U(-0.1,
  // -0.3, -0.2); Cu's fourth angle is only negated. Iswap turns into two rotations by a quarter
  // turn. A list is inverted back to front, so H then S gives Sdg then H, and barriers move with
  // the order.
  const Case cases[] = {
      {{gate(Kind::U, {0}, {0.1, 0.2, 0.3})}, "U(-0.1, -0.3, -0.2) 0"},
      {{gate(Kind::Cu, {0, 1}, {0.1, 0.2, 0.3, 0.4})}, "Cu(-0.1, -0.3, -0.2, -0.4) 0,1"},
      {{gate(Kind::Iswap, {0, 1})}, "Rxx(1.5707963267948966) 0,1; Ryy(1.5707963267948966) 0,1"},
      {{gate(Kind::H, {0}), gate(Kind::S, {0})}, "Sdg 0; H 0"},
      {{gate(Kind::T, {2}, {}, {{0, true}, {1, false}})}, "Tdg 2 ctrl 0,!1"},
      {{barrier({0, 1}), phase(0.25), gate(Kind::Sxdg, {1})}, "Sx 1; Phase(-0.25); Barrier 0,1"},
      {{gate(Kind::Crz, {0, 1}, {2.5})}, "Crz(-2.5) 0,1"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(invert(c.in)), c.out) << shown(c.in);
}

// The sign bit is checked because -0.0 == 0.0 is true and a plain comparison could not tell them
// apart. The phase is at index 0 since the inverse reverses the list.
TEST(ElabInverse, NegatesZeroToMinusZeroAndDropsTangents) {
  Prim rx = gate(Kind::Rx, {0}, {0.0});
  rx.param_tangents = std::vector<std::vector<double>>{{1.0}};
  const std::vector<Prim> out = invert({rx, phase(0.0)});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(std::signbit(std::get<G::Phase>(out[0].gate.v).angle));
  EXPECT_TRUE(std::signbit(std::get<G::Gate>(out[1].gate.v).params.at(0)));
  EXPECT_FALSE(out[1].param_tangents.has_value());
}

// ---- Integer powers.

TEST(ElabPower, IntegerPowersMatchRepetition) {
  for (const Prim& p : every_kind()) {
    for (std::int64_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13}) {
      Prim under = p;
      // Qubit 3 is free for every kind, as the widest ones use 0 to 2.
      under.controls = {{3, true}};
      const std::optional<std::vector<Prim>> r = int_power(under, n);
      const Kind kind = std::get<G::Gate>(p.gate.v).kind;
      // int_power has no closed form for these two and returns nothing; Elab::power then repeats
      // the gate, as the table below shows for U to the power 3.
      if (kind == Kind::U || kind == Kind::Cu) {
        EXPECT_FALSE(r.has_value());
        continue;
      }
      ASSERT_TRUE(r.has_value()) << shown({p});
      EXPECT_LT(distance(dense(*r, 4), dense({under}, 4, static_cast<int>(n))), 1e-12)
          << shown({under}) << " ^ " << n << " -> " << shown(*r);
      // Each step of the result must carry the original controls unchanged, not just give the
      // right matrix as a whole.
      for (const Prim& q : *r) EXPECT_EQ(q.controls, under.controls) << shown(*r);
    }
  }
}

TEST(ElabPower, Table) {
  const std::vector<Prim> two_gates{gate(Kind::H, {0}), gate(Kind::X, {0})};
  struct Case {
    std::vector<Prim> in;
    double k;
    std::string out;
  };
  // Power 0 keeps the barriers and drops gates and phases. T to the 5 is 5π/4, written as -3π/4,
  // while T to the 3 stays 3π/4. A negative power inverts first: H, X to the -2 is X, H, X, H. The
  // limit counts steps after repetition: 2 gates 1000001 times make 2000002, over 2000000, and the
  // message gives the power without its sign.
  const Case cases[] = {
      {{barrier({0}), gate(Kind::H, {0}), phase(1.0), barrier({1})}, 0, "Barrier 0; Barrier 1"},
      {{gate(Kind::S, {0})}, -1, "Sdg 0"},
      {{gate(Kind::T, {0})}, -2, "Sdg 0"},
      {{gate(Kind::T, {0})}, 2, "S 0"},
      {{gate(Kind::S, {0})}, 2.0, "Z 0"},
      {{gate(Kind::T, {0})}, 5, "P(-2.356194490192345) 0"},
      {{gate(Kind::T, {0})}, 3, "P(2.356194490192345) 0"},
      {{gate(Kind::T, {0})}, 8, ""},
      {{gate(Kind::Iswap, {0, 1})}, 2, "Z 0; Z 1"},
      {{gate(Kind::Iswap, {0, 1})}, 3, "Rxx(1.5707963267948966) 0,1; Ryy(1.5707963267948966) 0,1"},
      {{gate(Kind::H, {0})}, 3, "H 0"},
      {{gate(Kind::Cx, {0, 1})}, 4, ""},
      {{gate(Kind::U, {0}, {0.1, 0.2, 0.3})}, 3, "U(0.1, 0.2, 0.3) 0; U(0.1, 0.2, 0.3) 0; U(0.1, 0.2, 0.3) 0"},
      {{gate(Kind::Rx, {0}, {0.5})}, -4, "Rx(-2) 0"},
      {{phase(0.5, {{1, false}})}, 3, "Phase(1.5) ctrl !1"},
      {two_gates, -2, "X 0; H 0; X 0; H 0"},
      {two_gates, 1000001, "`pow(1000001)` repeats 2 gates 1000001 times, more than 2000000 [Q210]"},
      {two_gates, -1000001, "`pow(1000001)` repeats 2 gates 1000001 times, more than 2000000 [Q210]"},
      {{gate(Kind::X, {0})}, std::numeric_limits<double>::infinity(), "a power that is not finite [Q117]"},
      {{gate(Kind::X, {0})}, -std::numeric_limits<double>::infinity(), "a power that is not finite [Q117]"},
      {{gate(Kind::X, {0})}, std::nan(""), "a power that is not finite [Q117]"},
  };
  for (const Case& c : cases) {
    PowerFixture f;
    EXPECT_EQ(f.power(c.in, c.k), c.out) << shown(c.in) << " ^ " << c.k;
  }
}

// U is used because it takes the repeating path. The second copy is the one checked, since fields
// moved into the first would be missing there.
TEST(ElabPower, RepetitionKeepsEveryField) {
  Prim rx = gate(Kind::U, {0}, {0.1, 0.2, 0.3}, {{1, true}});
  rx.param_tangents = std::vector<std::vector<double>>{{1.0}, {0.0}, {0.0}};
  PowerFixture f;
  auto r = f.el.power({rx}, ast::Loc{}, 2);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[1].param_tangents, rx.param_tangents);
  EXPECT_EQ((*r)[1].controls, rx.controls);
}

// An angle past 2^20 radians has NaN sines: the power is refused, never read
// into a gate.
TEST(ElabPower, AnglesPastTheLimitAreRefused) {
  struct Case {
    std::vector<Prim> in;
    double k;
    std::string out;
  };
  // The limit is on the resulting angle, not on the power: 3 times 349525 is 1048575, one below
  // 2^20, and passes. X to the 2^31 is refused although the power is even, because it is worked
  // out as the angle π times the power. For the negative power the inverse turns Rzz(-1) into
  // Rzz(1) first, hence the positive angle.
  const Case cases[] = {
      {{gate(Kind::Rx, {0}, {3.0})}, 1000000,
       "`pow(1000000)` gives Rx(3000000): the angle 3000000 is beyond the 1048576 radians a gate's matrix is built "
       "for; raise it to a smaller power [Q117]"},
      {{gate(Kind::Rx, {0}, {3.0})}, 349525, "Rx(1048575) 0"},
      {{gate(Kind::X, {0})}, 2147483648.0,
       "`pow(2147483648)` gives P(6746518852.261009): the angle 6746518852.261009 is beyond the 1048576 radians a "
       "gate's matrix is built for; raise it to a smaller power [Q117]"},
      {{phase(2.0)}, 600000, "`pow(600000)` gives the global phase 1200000, beyond the 1048576 radians a gate is "
                             "built for; raise it to a smaller power [Q117]"},
      {{gate(Kind::Rzz, {0, 1}, {-1.0})}, -1048577,
       "`pow(-1048577)` gives Rzz(1048577): the angle 1048577 is beyond the 1048576 radians a gate's matrix is built "
       "for; raise it to a smaller power [Q117]"},
  };
  for (const Case& c : cases) {
    PowerFixture f;
    EXPECT_EQ(f.power(c.in, c.k), c.out) << shown(c.in) << " ^ " << c.k;
  }
}

// ---- Fractional powers.

TEST(ElabRoot, RootsRaiseBackToTheGate) {
  for (const Prim& p : every_kind()) {
    const Kind kind = std::get<G::Gate>(p.gate.v).kind;
    // Each pair has k times `times` equal to 1, so applying the root that often must give the gate
    // back, global phase included.
    for (const auto& [k, times] : std::vector<std::pair<double, int>>{{0.5, 2}, {0.25, 4}, {1.0 / 3.0, 3}}) {
      Prim under = p;
      under.controls = {{3, false}};
      const std::optional<std::vector<Prim>> r = root(under, k);
      ASSERT_TRUE(r.has_value()) << shown({p}) << " kind " << static_cast<int>(kind);
      EXPECT_LT(distance(dense(*r, 4, times), dense({under}, 4)), 1e-12)
          << shown({under}) << " ^ " << k << " -> " << shown(*r);
    }
  }
  // Past a turn the half angle is brought back first; at a whole turn of
  // the half angle the gate is −1, whose root is a phase.
  for (const Prim& past : {gate(Kind::Rx, {0}, {7.0}), gate(Kind::Crz, {0, 1}, {-2 * kPi}),
                           gate(Kind::Rzz, {0, 1}, {-9.0}), gate(Kind::Ry, {0}, {2 * kTwoPi})}) {
    // These gates have no control, yet the sign still counts: a root whose square is the negated
    // gate would differ in every nonzero entry.
    const std::optional<std::vector<Prim>> r = root(past, 0.5);
    ASSERT_TRUE(r.has_value()) << shown({past});
    EXPECT_LT(distance(dense(*r, 4, 2), dense({past}, 4)), 1e-12) << shown({past}) << " -> " << shown(*r);
  }
}

TEST(ElabRoot, Table) {
  struct Case {
    std::vector<Prim> in;
    double k;
    std::string out;
  };
  // Rotations repeat after 4π, not 2π: Rx(7) is read as 7 - 4π = -5.566 and halved to -2.783,
  // while Rx(6) gives Rx(3). P repeats after 2π, so P(3π/2) counts as -π/2 and gives -π/4. Phases
  // without controls are summed into the gate: X with 0.2 has eigenphases 0.2 and 0.2 - π, whose
  // halves average 0.1 - π/4 = -0.6854. A controlled phase counts as a gate, barriers do not. A
  // negative power is the inverse of the root, so its steps come out reversed.
  const Case cases[] = {
      {{gate(Kind::X, {0})}, 0.5, "Sx 0"},
      {{gate(Kind::X, {0})}, 0.25, "H 0; P(0.7853981633974483) 0; H 0"},
      {{gate(Kind::Cx, {0, 1})}, 0.5, "H 1; P(1.5707963267948966) 1 ctrl 0; H 1"},
      {{gate(Kind::Ccx, {0, 1, 2})}, 0.5, "H 2; P(1.5707963267948966) 2 ctrl 0,1; H 2"},
      {{gate(Kind::X, {1}, {}, {{0, true}})}, 0.5, "Sx 1 ctrl 0"},
      {{gate(Kind::U, {0}, {kPi, 0, kPi})}, 0.5, "Sx 0"},
      {{gate(Kind::U, {0}, {kPi / 2, 0, kPi})}, 0.5, "Ry(-0.7853981633974483) 0; P(1.5707963267948966) 0; Ry(0.7853981633974483) 0"},
      {{gate(Kind::U, {0}, {0, 0.25, 0.5})}, 0.5, "P(0.375) 0"},
      {{gate(Kind::U, {0}, {1.0, -kPi / 2, kPi / 2})}, 0.5, "Rx(0.5) 0"},
      {{gate(Kind::U, {0}, {0.1, 0.2, 0.3})}, 0.5,
       "U(0.05039301849592832, 0.07492143280551707, 0.17492143280551753) 0; Phase(0.00007856719448265948)"},
      {{gate(Kind::Rx, {0}, {7.0})}, 0.5, "Rx(-2.7831853071795862) 0"},
      {{gate(Kind::Rx, {0}, {6.0})}, 0.5, "Rx(3) 0"},
      {{gate(Kind::P, {0}, {3 * kPi / 2})}, 0.5, "P(-0.7853981633974483) 0"},
      {{gate(Kind::Z, {0})}, 1.5, "P(4.71238898038469) 0"},
      {{phase(1.0)}, 0.5, "Phase(0.5)"},
      {{gate(Kind::H, {0}), gate(Kind::X, {0})}, 0.5,
       "`pow(0.5)`: it is 2 gates, and the reader takes a fractional power of one standard gate [Q205]"},
      {{gate(Kind::X, {0}), phase(0.2), phase(-0.2)}, 0.5, "Sx 0"},
      {{barrier({0}), gate(Kind::X, {0}), barrier({0})}, 0.5, "Sx 0"},
      {{gate(Kind::X, {0}), phase(0.2)}, 0.5,
       "U(1.5707963267948966, 1.5707963267948966, -1.5707963267948966) 0; Phase(-0.6853981633974482)"},
      {{gate(Kind::X, {0}), phase(0.2, {{1, true}}), phase(-0.2)}, 0.5,
       "`pow(0.5)`: it is 3 gates, and the reader takes a fractional power of one standard gate [Q205]"},
      {{gate(Kind::U, {0}, {kPi, kPi / 2, kPi / 2}), phase(0.5), phase(-0.5)}, 0.5,
       "Sdg 0; H 0; P(1.5707963267948966) 0; H 0; S 0"},
      {{barrier({0})}, 0.5, "`pow(0.5)`: it is 0 gates, and the reader takes a fractional power of one standard gate [Q205]"},
      {{gate(Kind::S, {0})}, -0.5, "P(-0.7853981633974483) 0"},
      {{gate(Kind::U, {0}, {0.1, 0.2, 0.3})}, -0.5,
       "Phase(-0.00007856719448265948); U(-0.05039301849592832, -0.17492143280551753, -0.07492143280551707) 0"},
      {{gate(Kind::Cz, {0, 1})}, 0.5, "Cp(1.5707963267948966) 0,1"},
      {{gate(Kind::Iswap, {0, 1})}, 0.5, "Rxx(-0.7853981633974483) 0,1; Ryy(-0.7853981633974483) 0,1"},
      {{gate(Kind::Cswap, {0, 1, 2})}, 0.5,
       "Cx 1,2; H 1; P(1.5707963267948966) 1 ctrl 0,2; H 1; Cx 1,2"},
      {{gate(Kind::Id, {0})}, 0.5, ""},
  };
  for (const Case& c : cases) {
    PowerFixture f;
    EXPECT_EQ(f.power(c.in, c.k), c.out) << shown(c.in) << " ^ " << c.k;
  }
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
