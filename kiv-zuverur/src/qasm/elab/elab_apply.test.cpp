/*
 * Checks how one gate call turns into a list of primitive steps, which errors it gives instead,
 * and how such steps become a small matrix. A test parses a short text, picks a statement by its
 * index and hands it to the Elab with parameters and qubits of the test's choosing, so the
 * arguments written in the text are not evaluated. The steps are then compared as text or as local
 * matrices. The Elab lives as long as its fixture: notes, depth and bound gates carry over from
 * one call to the next, which the tests on own definitions rely on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "qasm/elab/elab.hpp"
#include "qasm/elab/elab.test.hpp"
#include "qasm/library.hpp"
#include "qasm/read/parser.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using testing::kNoInputs;
using testing::kThree;
using testing::kTwo;
using testing::kUnstated;
constexpr double kInf = std::numeric_limits<double>::infinity();


// One gate call parsed from text, and an Elab to apply it in. The
// statement's modifiers and name come from the text; parameters and qubits
// are given directly.
struct Applying : testing::Parsed {
  // Built in the constructor's body, because it takes the source and tokens that the Parsed base
  // must have made first.
  std::unique_ptr<Elab> el;

  // With `whole` false the modifiers may add 16 controls, with true 255.
  explicit Applying(std::string src, std::uint8_t version = kThree, bool whole = false) : Parsed(std::move(src)) {
    el = std::make_unique<Elab>(source, tokens, version, kNoInputs, std::nullopt, whole);
  }
  // Definitions count as statements too, so with a `gate` in front the first call has index 1. An
  // index that is not a call makes std::get throw.
  const ast::S::Call& call(std::size_t i) const { return std::get<ast::S::Call>(stmt(i).kind); }
  // Qubits come in operand order, added controls first: `ctrl @ negctrl @ x` on {0, 1, 2} gives
  // "+0 -1 X 2". The names in the text need no declaration. `def_depth` says how deep in gate
  // definitions the call stands; 32 is still accepted.
  R<std::vector<Prim>> apply(const std::vector<double>& params, const std::vector<std::uint32_t>& qubits,
                             std::size_t i = 0, std::uint32_t def_depth = 0) {
    const ast::S::Call& c = call(i);
    return el->applied(c.modifiers, c.name, params, qubits, stmt(i).loc, def_depth);
  }
};

// Gives 0 to n-1, enough for a call with many controls: `ctrl(16) @ x` needs first_qubits(17), 16
// controls and the target.
std::vector<std::uint32_t> first_qubits(std::uint32_t n) {
  std::vector<std::uint32_t> q(n);
  for (std::uint32_t i = 0; i < n; ++i) q[i] = i;
  return q;
}

// Steps as text: controls (`+q` on 1, `-q` on 0), then the gate's kind,
// qubits and parameters, or the phase; steps joined by "; ".
std::string text_of(const std::vector<Prim>& prims) {
  std::string out;
  for (const Prim& p : prims) {
    // No steps at all give an empty string, which is what the `u0` cases expect.
    if (!out.empty()) out += "; ";
    // Controls are printed in their stored order, so a test that compares text also pins that
    // order.
    for (const auto& [q, positive] : p.controls) out += (positive ? "+" : "-") + std::to_string(q) + " ";
    if (const auto* g = std::get_if<G::Gate>(&p.gate.v)) {
      out += std::string(kind_name(g->kind));
      for (std::uint32_t q : g->qubits) out += " " + std::to_string(q);
      if (!g->params.empty()) {
        out += " (";
        for (std::size_t i = 0; i < g->params.size(); ++i) out += (i ? ", " : "") + text::display(g->params[i]);
        out += ")";
      }
    } else if (const auto* ph = std::get_if<G::Phase>(&p.gate.v)) {
      out += "phase(" + text::display(ph->angle) + ")";
    } else {
      // The qubits of a barrier are left out, so two barriers on different qubits read the same
      // here.
      out += "barrier";
    }
  }
  return out;
}

// A call that unexpectedly succeeds reads "(applied)", so the comparison fails with a clear text
// and error() is not asked of a good result.
std::string refusal_of(const R<std::vector<Prim>>& r) { return r.ok() ? "(applied)" : r.error().to_string(); }

// ---- Refusals.

TEST(ElabApplied, Refusals) {
  // `params` and `qubits` are what the call is given, and may differ in number from the text on
  // purpose.
  struct Case {
    std::string src;
    std::vector<double> params;
    std::vector<std::uint32_t> qubits;
    bool whole;
    std::string expected;
  };
  // The hint about 255 controls ends the limit's message while `whole` is false; with it true,
  // where 255 is already the limit, the message goes without.
  const std::string standard =
      ", written in standard gates; a job on the state vector holds a gate under as many as 255 as one, and on the "
      "bit-exact method with \"options\": {\"controls\": \"whole\"}";
  // Several cases pin the order of checks or how counts add up. Two modifiers are summed: `ctrl @
  // ctrl(16)` adds 17 and is refused like `ctrl(17)`. A gate's own controls do not count as added
  // ones, so `ctrl @ c3x` takes 1 + 4 = 5 qubits under "1 added control(s)". `rx` given infinity
  // and 1 is refused for its count, before any parameter is looked at for being finite.
  const Case cases[] = {
      {"ctrl(0) @ x q;", {}, {0}, false, "line 1: a control modifier adds at least one control [Q207]"},
      {"negctrl(-1) @ x q, r;", {}, {0, 1}, false, "line 1: a control modifier adds at least one control [Q207]"},
      {"ctrl(17) @ x q;", {}, first_qubits(18), false,
       "line 1: modifiers add at most 16 controls here" + standard + " [Q208]"},
      {"ctrl @ ctrl(16) @ x q;", {}, first_qubits(18), false,
       "line 1: modifiers add at most 16 controls here" + standard + " [Q208]"},
      {"ctrl(256) @ x q;", {}, first_qubits(257), true, "line 1: modifiers add at most 255 controls here [Q208]"},
      {"ctrl(1.5) @ x q;", {}, {0, 1}, false, "line 1: 1.5 is not an integer [Q110]"},
      {"ctrl @ h q;", {}, {0}, false, "line 1: h under 1 added control(s) takes 2 qubits, given 1 [Q104]"},
      {"ctrl(2) @ cx a, b;", {}, {0, 1, 2, 3, 4}, false,
       "line 1: cx under 2 added control(s) takes 4 qubits, given 5 [Q104]"},
      {"ctrl @ c3x a;", {}, {0}, false, "line 1: c3x under 1 added control(s) takes 5 qubits, given 1 [Q104]"},
      {"cx q, q;", {}, {0, 0}, false, "line 1: qubit 0 named twice in one gate [Q109]"},
      {"ctrl @ cx a, b, c;", {}, {3, 5, 3}, false, "line 1: qubit 3 named twice in one gate [Q109]"},
      {"ctrl @ nothing q, r;", {}, {0, 1}, false, "line 1: unknown gate nothing [Q103]"},
      {"nothing q;", {}, {0}, false, "line 1: unknown gate nothing [Q103]"},
      {"gphase(a, b);", {1, 2}, {}, false, "line 1: gphase takes 1 parameter [Q104]"},
      {"gphase(a);", {kInf}, {}, false, "line 1: gphase has a parameter that is not finite [Q117]"},
      {"c3x a, b, c;", {}, {0, 1, 2}, false, "line 1: c3x takes 0 parameters and 4 qubits [Q104]"},
      {"u0 q;", {}, {0}, false, "line 1: u0 takes 1 parameters and 1 qubits [Q104]"},
      {"cu(a, b, c) q, r;", {1, 2, 3}, {0, 1}, false, "line 1: cu takes 4 parameters and 2 qubits [Q104]"},
      {"rx(a, b) q;", {kInf, 1}, {0}, false, "line 1: rx takes 1 parameters and 1 qubits [Q104]"},
      {"rx(a) q;", {std::nan("")}, {0}, false, "line 1: rx has a parameter that is not finite [Q117]"},
      {"U(a, b, c) q;", {0, -kInf, 1}, {0}, false, "line 1: U has a parameter that is not finite [Q117]"},
  };
  for (const Case& c : cases) {
    Applying a(c.src, kThree, c.whole);
    const auto r = a.apply(c.params, c.qubits);
    EXPECT_EQ(refusal_of(r), c.expected) << c.src;
    // The nesting counter must be back at 0 on the error paths too, or later calls on the same
    // Elab would reach the limit too early.
    EXPECT_EQ(a.el->depth, 0u) << c.src;
  }
}

TEST(ElabApplied, RefusalsAreLocatedAtTheModifierTheCallOrTheName) {
  Applying a("h q;\n  x q; negctrl(0) @ x q, r;\nctrl @ ctrl(2) @ h a, b;\n  ctrl @ nothing a, b;");
  // Statement indices run across lines: `h q` is 0, `x q` is 1 and the `negctrl` call is 2.
  const auto count = a.apply({}, {0, 1}, 2);
  ASSERT_FALSE(count.ok());
  // `negctrl` starts at column 8, after two spaces and `x q; `, and is 7 characters long.
  EXPECT_EQ(*count.error().location(), (diag::Location{2, 8, 7}));

  // One and two added controls and the target of `h` make 4 qubits, but 2 are given. That concerns
  // the call as a whole, so the error points at its start and not at a modifier.
  const auto shape = a.apply({}, {0, 1}, 3);
  ASSERT_FALSE(shape.ok());
  EXPECT_EQ(shape.error().code(), "Q104");
  EXPECT_EQ(shape.error().location()->line, 3u);
  EXPECT_EQ(shape.error().location()->column, 1u);

  const auto unknown = a.apply({}, {0, 1}, 4);
  ASSERT_FALSE(unknown.ok());
  // The name `nothing` stands at column 10 and has 7 letters; the call itself starts at column 3.
  EXPECT_EQ(*unknown.error().location(), (diag::Location{4, 10, 7}));
}

TEST(ElabApplied, NamesThatAreNoGates) {
  Applying a("g q; f q; k q;");
  // The names overlap to show which reason wins. `g` is both opaque and calibrated and is reported
  // as opaque; `f` is both calibrated and a subroutine and is reported as calibrated; `k` is a
  // subroutine alone. Empty DefFn objects are enough, since the call is refused without running
  // them.
  a.el->opaque_names.insert("g");
  a.el->calibrated_names.insert("g");
  a.el->calibrated_names.insert("f");
  a.el->defs.emplace("f", std::make_shared<const DefFn>());
  a.el->defs.emplace("k", std::make_shared<const DefFn>());
  EXPECT_EQ(refusal_of(a.apply({}, {0}, 0)),
            "line 1: g is declared `opaque`: its matrix is not known, so it cannot run [Q126]");
  EXPECT_EQ(refusal_of(a.apply({}, {0}, 1)),
            "line 1: f has a calibration but no `gate` definition: its matrix is not known, so it cannot run [Q126]");
  EXPECT_EQ(refusal_of(a.apply({}, {0}, 2)), "line 1: k is a subroutine, not a gate [Q211]");
}

// Takes both limits at their last accepted value, where the refusals above go one past them.
TEST(ElabApplied, ControlLimits) {
  Applying sixteen("ctrl(16) @ x q;");
  const auto ok16 = sixteen.apply({}, first_qubits(17));
  ASSERT_TRUE(ok16.ok()) << ok16.error().to_string();
  ASSERT_EQ(ok16->size(), 1u);
  EXPECT_EQ(ok16->front().controls.size(), 16u);

  Applying whole("ctrl(255) @ x q;", kThree, true);
  const auto ok255 = whole.apply({}, first_qubits(256));
  ASSERT_TRUE(ok255.ok()) << ok255.error().to_string();
  EXPECT_EQ(ok255->front().controls.size(), 255u);
  // The last control is qubit 254 and the target is 255, so the order given is kept up to the
  // limit.
  EXPECT_EQ(ok255->front().controls.back(), (std::pair<std::uint32_t, bool>{254, true}));

  // The count is read as an integer known on reading.
  Applying counted("ctrl(2.0) @ negctrl(2) @ x q;");
  // Two plain and two negated controls with one target take 5 qubits. The count 2.0 passes because
  // it is whole, where 1.5 is refused with Q110.
  const auto four = counted.apply({}, first_qubits(5));
  ASSERT_TRUE(four.ok()) << four.error().to_string();
  EXPECT_EQ(text_of(*four), "+0 +1 -2 -3 X 4");
}

TEST(ElabApplied, NestingAndDefinitionDepth) {
  Applying a("x q;");
  // At the limit there is no room for one more level. The refusal must leave the counter as it
  // found it.
  a.el->depth = kDepthLimit;
  EXPECT_EQ(a.apply({}, {0}).error().code(), "Q006");
  EXPECT_EQ(a.el->depth, kDepthLimit);

  // One level is left, so the call fits, and the counter returns to its starting value and not to
  // 0.
  a.el->depth = kDepthLimit - 1;
  ASSERT_TRUE(a.apply({}, {0}).ok());
  EXPECT_EQ(a.el->depth, kDepthLimit - 1);

  // Sets the nesting counter back so that only the second limit, on gate definitions within each
  // other, can refuse here.
  a.el->depth = 0;
  EXPECT_TRUE(a.apply({}, {0}, 0, 32).ok());
  EXPECT_EQ(refusal_of(a.apply({}, {0}, 0, 33)), "line 1: gate definitions nest deeper than 32 [Q209]");
  EXPECT_EQ(a.el->depth, 0u);
}

// ---- Expansions.

TEST(ElabApplied, Expansions) {
  // The version is part of a case because the same text can give another phase: see `U(pi, 0, pi)`
  // below.
  struct Case {
    std::string src;
    std::uint8_t version;
    std::vector<double> params;
    std::vector<std::uint32_t> qubits;
    std::string expected;
  };
  // Half of pi, a quarter of pi and pi as they are printed, so angles are compared digit by digit.
  const std::string half = "1.5707963267948966";
  const std::string quarter = "0.7853981633974483";
  const std::string pi = "3.141592653589793";
  // `U(pi, 0, pi)` shows the version's effect. OpenQASM 3 adds a phase of half the first angle,
  // here +pi/2, and an unstated version does the same; OpenQASM 2 adds minus half the sum of the
  // other two, here -(0 + pi)/2. A phase of zero adds no step, as `u3(0, 0, 0)` shows. Under
  // `ctrl` each step gets the control, the phase included, because a phase on one half of the
  // states can be observed. Added controls stand before a gate's own, and `c3x` is written as X
  // with three controls.
  const Case cases[] = {
      {"ctrl @ negctrl @ x a, b, c;", kThree, {}, {0, 1, 2}, "+0 -1 X 2"},
      {"ctrl @ gphase(t) a;", kThree, {0.5}, {4}, "+4 phase(0.5)"},
      {"gphase(t);", kThree, {0.5}, {}, "phase(0.5)"},
      {"gphase(t) a, b;", kThree, {0.5}, {0, 1}, "phase(0.5)"},
      {"c3x a, b, c, d;", kThree, {}, {7, 1, 2, 3}, "+7 +1 +2 X 3"},
      {"ctrl(3) @ x a, b, c, d;", kThree, {}, {7, 1, 2, 3}, "+7 +1 +2 X 3"},
      {"c4x a, b, c, d, e;", kThree, {}, {0, 1, 2, 3, 4}, "+0 +1 +2 +3 X 4"},
      {"csx a, b;", kThree, {}, {5, 2}, "+5 Sx 2"},
      {"c3sqrtx a, b, c, d;", kThree, {}, {0, 1, 2, 3}, "+0 +1 +2 Sx 3"},
      {"u0(5) q;", kTwo, {5}, {0}, ""},
      {"ctrl @ u0(5) a, q;", kTwo, {5}, {1, 0}, ""},
      {"rccx a, b, c;", kTwo, {}, {0, 1, 2},
       "H 2; P 2 (" + quarter + "); Cx 1 2; P 2 (-" + quarter + "); Cx 0 2; P 2 (" + quarter + "); Cx 1 2; P 2 (-" +
           quarter + "); H 2"},
      {"ctrl @ csx a, b, c;", kThree, {}, {0, 1, 2}, "+0 +1 Sx 2"},
      {"u2(0, pi) q;", kThree, {0, kPi}, {0}, "U 0 (" + half + ", 0, " + pi + "); phase(-" + half + ")"},
      {"u3(0, 0, 0) q;", kThree, {0, 0, 0}, {0}, "U 0 (0, 0, 0)"},
      {"U(pi, 0, pi) q;", kThree, {kPi, 0, kPi}, {0}, "U 0 (" + pi + ", 0, " + pi + "); phase(" + half + ")"},
      {"U(pi, 0, pi) q;", kUnstated, {kPi, 0, kPi}, {0}, "U 0 (" + pi + ", 0, " + pi + "); phase(" + half + ")"},
      {"U(pi, 0, pi) q;", kTwo, {kPi, 0, kPi}, {0}, "U 0 (" + pi + ", 0, " + pi + "); phase(-" + half + ")"},
      {"u(pi, 0, pi) q;", kThree, {kPi, 0, kPi}, {0}, "U 0 (" + pi + ", 0, " + pi + ")"},
      {"u1(0.5) q;", kTwo, {0.5}, {0}, "P 0 (0.5)"},
      {"cu3(a, b, c) q, r;", kTwo, {0.1, 0.2, 0.3}, {0, 1}, "Cu 0 1 (0.1, 0.2, 0.3, 0)"},
      {"ctrl @ u2(0, pi) a, b;", kThree, {0, kPi}, {3, 1},
       "+3 U 1 (" + half + ", 0, " + pi + "); +3 phase(-" + half + ")"},
      {"ctrl @ cx a, b, c;", kThree, {}, {0, 1, 2}, "+0 Cx 1 2"},
      {"negctrl @ toffoli a, b, c, d;", kThree, {}, {4, 1, 2, 3}, "-4 Ccx 1 2 3"},
      {"CX a, b;", kThree, {}, {1, 0}, "Cx 1 0"},
  };
  for (const Case& c : cases) {
    // A new fixture for each case keeps notes from one call out of the next.
    Applying a(c.src, c.version);
    const auto r = a.apply(c.params, c.qubits);
    ASSERT_TRUE(r.ok()) << c.src << ": " << r.error().to_string();
    EXPECT_EQ(text_of(*r), c.expected) << c.src;
    // The parameters came in as plain numbers, so no step may carry tangents.
    for (const Prim& p : *r) EXPECT_FALSE(p.param_tangents.has_value()) << c.src;
    EXPECT_TRUE(a.el->notes.empty()) << c.src;
  }
}

TEST(ElabApplied, TheRelativeToffoliOnFourQubits) {
  Applying a("rc3x a, b, c, d;", kTwo);
  const auto r = a.apply({}, {0, 1, 2, 3});
  ASSERT_TRUE(r.ok());
  // Five steps, then eight that alternate Cx and P, then the first five again make 18. The count
  // is checked first, so a missing step shows before the long text does.
  ASSERT_EQ(r->size(), 18u);
  const std::string q = "0.7853981633974483";
  EXPECT_EQ(text_of(*r),
            "H 3; P 3 (" + q + "); Cx 2 3; P 3 (-" + q + "); H 3; Cx 0 3; P 3 (" + q + "); Cx 1 3; P 3 (-" + q +
                "); Cx 0 3; P 3 (" + q + "); Cx 1 3; P 3 (-" + q + "); H 3; P 3 (" + q + "); Cx 2 3; P 3 (-" + q +
                "); H 3");
}

// The further library gates are the gates their names promise: the relative
// Toffoli gates equal the Toffoli gate up to a diagonal of phases on their
// target's rows, and the controlled forms are what `ctrl` writes.
TEST(ElabApplied, LibraryGatesHaveTheirMatrices) {
  Applying a("rccx a, b, c; ccx a, b, c;", kTwo);
  const auto rel = a.apply({}, {0, 1, 2}, 0);
  const auto ccx = a.apply({}, {0, 1, 2}, 1);
  ASSERT_TRUE(rel.ok() && ccx.ok());
  // Both matrices are taken over the same qubits in the same order, so entries with the same index
  // can be compared.
  const auto lr = local(*rel, {0, 1, 2});
  const auto lc = local(*ccx, {0, 1, 2});
  ASSERT_TRUE(lr && lc);
  // Without this the loop below would also pass if `rccx` were simply expanded as `ccx`.
  EXPECT_FALSE(lr->equals(*lc));
  // Same magnitudes everywhere: each entry is 0 exactly where the Toffoli's is.
  for (std::size_t i = 0; i < lc->entries.size(); ++i) {
    // The Toffoli's entries are 0 or 1, so its real part serves as the magnitude. The tolerance
    // takes up the rounding of the H and P steps.
    EXPECT_NEAR(std::hypot(lr->entries[i].re, lr->entries[i].im), lc->entries[i].re, 1e-12) << i;
  }
}

// ---- A program's own gate of a built-in name.

// Binds the gate defined by statement i as the program's own gate.
void define(Applying& a, std::size_t i) {
  // Must run before the calls, as the tests do not elaborate the definition itself. A second
  // definition of the same name replaces the first. Statement i must be a `gate` definition, or
  // std::get throws.
  const auto& g = std::get<ast::S::Gate>(a.stmt(i).kind);
  a.el->gates.insert_or_assign(g.name.text,
                               std::make_shared<const GateDef>(GateDef{g.params, g.qubits, ast::Stmt::to_vec(g.body)}));
}

// Gives the message without its location; the caller puts the line in front.
std::string own_gate_note(const std::string& name) {
  return "`" + name +
         "` is the program's own gate: its definition is not the gate the reader has built in under that name, "
         "global phase included, so the definition is what runs [Q213]";
}

TEST(ElabApplied, AnOwnDefinitionThatDiffersRunsWithOneNote) {
  Applying a("gate rx(t) a { barrier; }\nrx(0.5) q;\nrx(0.5) q;\nrx(0.7) r;\nrx(0) q;");
  define(a, 0);
  for (std::size_t i = 1; i <= 3; ++i) {
    // The first two calls are the same, with 0.5 on qubit 0; the third has 0.7 on qubit 1.
    const auto r = a.apply({i == 3 ? 0.7 : 0.5}, {i == 3 ? 1u : 0u}, i);
    ASSERT_TRUE(r.ok()) << refusal_of(r);
    EXPECT_EQ(text_of(*r), "barrier");
  }
  // Three calls that differ from the built-in gate share one note, located at the first of them.
  ASSERT_EQ(a.el->notes.size(), 1u);
  EXPECT_EQ(a.el->notes[0].to_string(), "line 2: " + own_gate_note("rx"));
  // Rx(0) is the identity, which the body's barrier also is: the built-in runs.
  const auto zero = a.apply({0.0}, {0}, 4);
  ASSERT_TRUE(zero.ok()) << refusal_of(zero);
  // The comparison goes by the parameters given, not by the name alone: that 0.5 differed does not
  // decide the case for 0.
  EXPECT_EQ(text_of(*zero), "Rx 0 (0)");
  EXPECT_EQ(a.el->notes.size(), 1u);
}

TEST(ElabApplied, AnOwnDefinitionEqualToTheBuiltInGateIsTheBuiltInGate) {
  Applying a("gate id a { barrier; }\nid q;\nid q;");
  define(a, 0);
  // A body with just a barrier acts as the identity, so this definition equals the built-in `id`.
  const auto first = a.apply({}, {2}, 1);
  ASSERT_TRUE(first.ok()) << refusal_of(first);
  EXPECT_EQ(text_of(*first), "Id 2");
  // The answer is kept for the whole reading: the body is not run again.
  const std::uint64_t ran = a.el->statements;
  // Shows that the first call did run the body to compare it. Otherwise the unchanged count below
  // would prove nothing.
  EXPECT_GT(ran, 0u);
  // Another qubit is used on purpose: the kept answer holds for the gate, whatever qubit it is
  // applied to.
  const auto second = a.apply({}, {5}, 2);
  ASSERT_TRUE(second.ok()) << refusal_of(second);
  EXPECT_EQ(text_of(*second), "Id 5");
  EXPECT_EQ(a.el->statements, ran);
  EXPECT_TRUE(a.el->notes.empty());
}

TEST(ElabApplied, OpenQasm2ComparesUpToAGlobalPhase) {
  // A phase of pi multiplies everything by -1. Up to a global phase that is the identity, but
  // entry by entry it is not, so one text must give two outcomes.
  const std::string src = "gate id a { gphase(3.141592653589793); }\nid q;";
  Applying two(src, kTwo);
  define(two, 0);
  const auto r2 = two.apply({}, {0}, 1);
  ASSERT_TRUE(r2.ok()) << refusal_of(r2);
  EXPECT_EQ(text_of(*r2), "Id 0");
  EXPECT_TRUE(two.el->notes.empty());

  Applying three(src, kThree);
  define(three, 0);
  const auto r3 = three.apply({}, {0}, 1);
  ASSERT_TRUE(r3.ok()) << refusal_of(r3);
  // The phase counts in OpenQASM 3, so the definition runs in place of `Id` and a note says so.
  EXPECT_EQ(text_of(*r3), "phase(3.141592653589793)");
  ASSERT_EQ(three.el->notes.size(), 1u);
  EXPECT_EQ(three.el->notes[0].code(), "Q213");
}

TEST(ElabApplied, AnOwnDefinitionOfOtherCountsIsNotCompared) {
  Applying a("gate h a, b { barrier; }\nh q, r;\nctrl @ h c, q, r;");
  define(a, 0);
  const auto r = a.apply({}, {0, 1}, 1);
  ASSERT_TRUE(r.ok()) << refusal_of(r);
  // The built-in `h` takes one qubit and this one two. With nothing to compare, the definition
  // runs, and no note is left although a barrier is not a Hadamard gate.
  EXPECT_EQ(text_of(*r), "barrier");
  // Under controls the definition's qubit count decides the operands.
  const auto c = a.apply({}, {2, 0, 1}, 2);
  ASSERT_TRUE(c.ok()) << refusal_of(c);
  // One control and the definition's two qubits make three operands. The first, qubit 2, is the
  // control.
  EXPECT_EQ(text_of(*c), "+2 barrier");
  EXPECT_TRUE(a.el->notes.empty());
}

// ---- Local matrices.

TEST(ElabLocal, LocalMatricesOverTheGivenQubits) {
  // A step on a qubit outside the positions gives none.
  std::vector<Prim> prims;
  prims.push_back(Prim{{}, std::nullopt, G{G::Gate{Kind::H, {5}, {}}}});
  EXPECT_FALSE(local(prims, {0, 1}).has_value());
  prims.front().gate = G{G::Gate{Kind::H, {1}, {}}};
  // The gate's own qubit is now inside the positions, but a control on qubit 7 is enough to give
  // no matrix.
  prims.front().controls = {{7, true}};
  EXPECT_FALSE(local(prims, {0, 1}).has_value());

  // Barriers change nothing, wherever they stand.
  std::vector<Prim> barrier;
  // Qubit 9 is not among the positions, yet a barrier on it does not stop the matrix from being
  // built.
  barrier.push_back(Prim{{}, std::nullopt, G{G::Barrier{{9}}}});
  const auto id = local(barrier, {4});
  ASSERT_TRUE(id.has_value());
  EXPECT_TRUE(id->equals(library::Local::identity(1)));

  // A controlled i·X is Cx followed by S on the control; Cx alone is not,
  // even up to a global phase.
  std::vector<Prim> cxs;
  // Qubits 3 and 8 are not neighbours and do not start at 0, so this also checks that qubit
  // numbers are turned into positions.
  cxs.push_back(Prim{{}, std::nullopt, G{G::Gate{Kind::Cx, {3, 8}, {}}}});
  const auto cx = local(cxs, {3, 8});
  cxs.push_back(Prim{{}, std::nullopt, G{G::Gate{Kind::S, {3}, {}}}});
  const auto cix = local(cxs, {3, 8});
  ASSERT_TRUE(cx && cix);
  EXPECT_TRUE(cix->equals(controlled_ix()));
  // The factor i stands only where the control is 1, so no single factor for the whole matrix can
  // make up for it.
  EXPECT_FALSE(cx->equals_up_to_phase(controlled_ix()));

  // `ctrl @ U(π, 0, π)` in OpenQASM 3 is that controlled i·X.
  Applying a("ctrl @ U(pi, 0, pi) a, b;");
  // U(π, 0, π) is X with a phase of π/2, which is the factor i. The control turns that phase into
  // a relative one, so it must survive the expansion.
  const auto u = a.apply({kPi, 0, kPi}, {0, 1});
  ASSERT_TRUE(u.ok());
  const auto lu = local(*u, {0, 1});
  ASSERT_TRUE(lu.has_value());
  EXPECT_TRUE(lu->equals(controlled_ix()));
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
