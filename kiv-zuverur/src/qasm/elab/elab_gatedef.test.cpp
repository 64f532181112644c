#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "qasm/elab/elab.hpp"
#include "qasm/elab/elab_bench.test.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using testing_bench::Bench;
using testing_bench::said;
namespace v = value::v;

const ast::Loc kDefAt{4, 2, 0, 0};

// The definition of the gate statement at index i.
GateDef def_of(const Bench& b, std::size_t i) {
  const auto& g = std::get<ast::S::Gate>(b.stmt(i).kind);
  return GateDef{g.params, g.qubits, ast::Stmt::to_vec(g.body)};
}

std::vector<std::uint32_t> barrier_of(const Prim& p) {
  EXPECT_TRUE(p.controls.empty());
  EXPECT_FALSE(p.param_tangents.has_value());
  return std::get<G::Barrier>(p.gate.v).qubits;
}

TEST(ElabGateDef, ValuesAsGateParameters) {
  Bench b("");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Val value;
    bool remainder;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {value::int_val(-3), false, "-3"},
      {value::int_val(static_cast<i128>(1) << 100), false, "1.2676506002282294e+30"},
      {value::float_val(0.25), false, "0.25"},
      {Val{v::Angle{std::nullopt, 0, 1.5}}, false, "1.5"},
      {Val{v::Angle{std::nullopt, 0, 1.5}}, true, "1.5"},
      {value::bool_val(true), false, "1"},
      {value::bool_val(false), false, "0"},
      {Val{v::Complex{2.0, 0.0}}, false, "2"},
      {Val{v::Complex{2.0, -0.0}}, false, "2"},
      {value::float_val(0.5), true,
       "line 4: integers divided with a remainder where a real number is wanted: OpenQASM 3 truncates the quotient, "
       "OpenQASM 2 does not; write a decimal point (`1.0/2`) [Q118]"},
      {Val{v::Bits{{1, 0}}}, true,
       "line 4: integers divided with a remainder where a real number is wanted: OpenQASM 3 truncates the quotient, "
       "OpenQASM 2 does not; write a decimal point (`1.0/2`) [Q118]"},
      {Val{v::Complex{1.0, 1.0}}, false, "line 4: a gate's parameter is a real number, not a complex one [Q110]"},
      {Val{v::Complex{1.0, nan}}, false, "line 4: a gate's parameter is a real number, not a complex one [Q110]"},
      {Val{v::Bits{{1}}}, false, "line 4: a gate's parameter is a number, not bits [Q110]"},
      {Val{v::Duration{Duration{Duration::Unit::Nanoseconds, 5, ""}}}, false,
       "line 4: a gate's parameter is a number, not a duration [Q110]"},
      {Val{v::Array{{value::int_val(1)}}}, false, "line 4: a gate's parameter is a number, not an array [Q110]"},
  };
  for (const Case& c : cases) {
    R<double> r = b.el->real_of(c.value, c.remainder, kDefAt);
    std::string got = said(r);
    if (r.ok()) {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", *r);
      got = buf;
      if (got.find_first_of(".e") != std::string::npos && std::stod(got) == std::stod(c.expected)) got = c.expected;
    }
    EXPECT_EQ(got, c.expected) << c.value.to_json().dump();
  }
}

TEST(ElabGateDef, ArgumentsInOrderAndTheDivisionFlagKept) {
  Bench b("rx(true, 2, 0.5, 3im) q;");
  const auto& call = std::get<ast::S::Call>(b.stmt(0).kind);
  b.el->remainder_seen = true;
  std::vector<ast::Expr> three(call.params.begin(), call.params.begin() + 3);
  R<GateArgs> ok = b.el->gate_args(three);
  ASSERT_TRUE(ok.ok()) << said(ok);
  EXPECT_EQ(ok->values, (std::vector<double>{1.0, 2.0, 0.5}));
  EXPECT_TRUE(ok->tangents.empty());
  EXPECT_TRUE(b.el->remainder_seen);
  R<GateArgs> bad = b.el->gate_args(call.params);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "a gate's parameter is a real number, not a complex one");
  ASSERT_TRUE(bad.error().location());
  EXPECT_EQ(bad.error().location()->column, 18u);
  EXPECT_TRUE(b.el->remainder_seen);
}

TEST(ElabGateDef, ArgumentsWrittenAsExpressions) {
  struct Case {
    std::string call;
    std::uint8_t version;
    std::string expected;
  };
  const Case cases[] = {
      {"g(1.0/2) q;", 2, "0.5"},
      {"g(1/2) q;", 2,
       "line 1: integers divided with a remainder where a real number is wanted: OpenQASM 3 truncates the quotient, "
       "OpenQASM 2 does not; write a decimal point (`1.0/2`) [Q118]"},
      {"g(4/2) q;", 2, "2"},
      {"g(1/2) q;", 1, "0.5"},
      {"g(1+0im) q;", 2, "1"},
      {"g(1+1im) q;", 2, "line 1: a gate's parameter is a real number, not a complex one [Q110]"},
  };
  for (const Case& c : cases) {
    Bench b(c.call, c.version);
    R<GateArgs> r = b.el->gate_args(std::get<ast::S::Call>(b.stmt(0).kind).params);
    const std::string got = r.ok() ? show(value::float_val(r->values.at(0))) : said(r);
    EXPECT_EQ(got, c.expected) << c.call;
    EXPECT_FALSE(b.el->remainder_seen) << c.call;
  }
}

TEST(ElabGateDef, OperandsOfADefinitionNameItsQubits) {
  Bench b(
      "gate g a, b { h a; cx a, b; h $0; barrier a, $3; if (true) { for i in [0:1] { { x a; } } } }\n"
      "gate f a { if (false) { x a; } else { h c; } }\n"
      "gate k a { barrier a, d[1]; }\n"
      "gate m a { for i in [0:1] { x a; } { z e; } }\n"
      "gate n a { reset w; measure w; U(0, 0, 0) a; }\n"
      "gate o a, b { cx a[0], b; }");
  auto check = [&](std::size_t i) -> std::string {
    const auto& g = std::get<ast::S::Gate>(b.stmt(i).kind);
    for (const ast::Stmt& s : g.body) {
      Done d = b.el->check_gate_operands(s, g.name.text, g.qubits);
      if (!d.ok()) return d.error().to_string();
    }
    return "(ok)";
  };
  EXPECT_EQ(check(0), "(ok)");
  EXPECT_EQ(check(1), "line 2: c is not a qubit of gate f [Q102]");
  EXPECT_EQ(check(2), "line 3: d is not a qubit of gate k [Q102]");
  EXPECT_EQ(check(3), "line 4: e is not a qubit of gate m [Q102]");
  // Statements a body may not hold are refused when the gate is defined,
  // whether or not it is called, and so is an indexed qubit of the gate.
  EXPECT_EQ(check(4), "line 5: a gate's body holds gate calls, `gphase`, `barrier`, loops and conditions known on "
                      "reading [Q212]");
  EXPECT_EQ(check(5), "line 6: `a` is one qubit of gate o: a gate's qubits are not indexed [Q110]");
}

TEST(ElabGateDef, TheRefusedOperandIsLocatedAtIt) {
  Bench b("gate g a { h b; }");
  const auto& g = std::get<ast::S::Gate>(b.stmt(0).kind);
  Done d = b.el->check_gate_operands(g.body.at(0), "g", g.qubits);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().location()->column, 14u);
  EXPECT_EQ(d.error().location()->length, 1u);
}

TEST(ElabGateDef, ACallWithOtherCountsIsRefused) {
  Bench b("gate g(t) a { }");
  const GateDef def = def_of(b, 0);
  EXPECT_EQ(said(b.el->expand_defined(def, "g", {0.1, 0.2}, {0}, kDefAt, 0)),
            "line 4: g takes 1 parameters and 1 qubits [Q104]");
  EXPECT_EQ(said(b.el->expand_defined(def, "g", {0.1}, {0, 1}, kDefAt, 0)),
            "line 4: g takes 1 parameters and 1 qubits [Q104]");
  EXPECT_EQ(said(b.el->expand_defined(def, "g", {0.1}, {0}, kDefAt, 0)), "(ok)");
}

TEST(ElabGateDef, ABarrierWithoutOperandsCoversTheQubitsByName) {
  Bench b("gate g b, a { barrier; }");
  b.el->grow(8);
  R<std::vector<Prim>> r = b.el->expand_defined(def_of(b, 0), "g", {}, {5, 7}, kDefAt, 0);
  ASSERT_TRUE(r.ok()) << said(r);
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ(barrier_of(r->at(0)), (std::vector<std::uint32_t>{7, 5}));
  EXPECT_TRUE(b.el->ops.empty());
  EXPECT_TRUE(b.el->extra.timing.empty());
}

TEST(ElabGateDef, ConditionsAndLoopsOnParametersKnownOnReading) {
  Bench b(
      "gate g(t) a { if (t) { barrier; } else if (1.5im) { barrier; } }\n"
      "gate f(n) a { for i in [1:n] { if (i) { barrier; } } if (false) { reset a; } else { barrier; } }\n"
      "gate h a { if (2.5im) { barrier; } }");
  const GateDef g = def_of(b, 0);
  R<std::vector<Prim>> taken = b.el->expand_defined(g, "g", {0.25}, {3}, kDefAt, 0);
  ASSERT_TRUE(taken.ok()) << said(taken);
  EXPECT_EQ(taken->size(), 1u);
  // NaN holds; 0 goes on to the next condition, which is refused.
  R<std::vector<Prim>> nan = b.el->expand_defined(g, "g", {std::nan("")}, {3}, kDefAt, 0);
  ASSERT_TRUE(nan.ok()) << said(nan);
  EXPECT_EQ(nan->size(), 1u);
  EXPECT_EQ(said(b.el->expand_defined(g, "g", {0.0}, {3}, kDefAt, 0)), "line 1: a condition is true or false [Q110]");

  R<std::vector<Prim>> loop = b.el->expand_defined(def_of(b, 1), "f", {3.0}, {2}, kDefAt, 0);
  ASSERT_TRUE(loop.ok()) << said(loop);
  EXPECT_EQ(loop->size(), 4u);
  EXPECT_EQ(said(b.el->expand_defined(def_of(b, 2), "h", {}, {2}, kDefAt, 0)),
            "line 3: a condition is true or false [Q110]");
}

TEST(ElabGateDef, StatementsABodyMayNotHold) {
  const char* bodies[] = {
      "reset a;",   "measure a;", "x = 1;",           "while (false) { }", "delay[10ns] a;",
      "qubit r;",   "int y;",     "let b = a;",       "f(1);",             "box { }",
      "return;",    "end;",       "gate k c { }",     "def f() { }",       "switch (1) { case 1 { } }",
  };
  for (const char* body : bodies) {
    Bench b(std::string("gate g a {\n") + body + "\n}");
    EXPECT_EQ(said(b.el->expand_defined(def_of(b, 0), "g", {}, {0}, kDefAt, 0)),
              "line 2: a gate's body holds gate calls, `gphase`, `barrier`, loops and conditions known on reading "
              "[Q212]")
        << body;
  }
}

TEST(ElabGateDef, AnExpansionLeavesScopesFramesAndDepthAsItFoundThem) {
  Bench b("gate g(t) a { barrier; { for i in [0:1] { barrier; } } reset a; }");
  const GateDef def = def_of(b, 0);
  const std::size_t scopes = b.el->scopes.size();
  b.el->line = 7;
  R<std::vector<Prim>> r = b.el->expand_defined(def, "g", {1.0}, {0}, kDefAt, 0);
  EXPECT_EQ(r.ok() ? "" : r.error().code(), "Q212");
  EXPECT_EQ(b.el->scopes.size(), scopes);
  EXPECT_TRUE(b.el->frames.empty());
  EXPECT_EQ(b.el->depth, 0u);
  EXPECT_EQ(b.el->line, 7u);
  // Names of the body are gone with it.
  EXPECT_EQ(b.el->lookup("t"), nullptr);
  EXPECT_EQ(b.el->lookup("a"), nullptr);
  // Each statement and each loop pass is one unit of work.
  EXPECT_EQ(b.el->statements, 8u);
}

TEST(ElabGateDef, ALaterNameEqualToAnEarlierOneReplacesIt) {
  Bench b("gate g(t, t) a, a { if (t) { barrier; } }");
  R<std::vector<Prim>> later = b.el->expand_defined(def_of(b, 0), "g", {0.0, 1.0}, {4, 6}, kDefAt, 0);
  ASSERT_TRUE(later.ok()) << said(later);
  ASSERT_EQ(later->size(), 1u);
  EXPECT_EQ(barrier_of(later->at(0)), (std::vector<std::uint32_t>{6}));
  R<std::vector<Prim>> none = b.el->expand_defined(def_of(b, 0), "g", {1.0, 0.0}, {4, 6}, kDefAt, 0);
  ASSERT_TRUE(none.ok()) << said(none);
  EXPECT_TRUE(none->empty());
}

TEST(ElabGateDef, NestingPastTheLimitIsRefusedAtTheStatement) {
  Bench b("gate g a {\n barrier; }");
  b.el->depth = kDepthLimit - 1;
  EXPECT_EQ(said(b.el->expand_defined(def_of(b, 0), "g", {}, {0}, kDefAt, 0)), "(ok)");
  b.el->depth = kDepthLimit;
  EXPECT_EQ(said(b.el->expand_defined(def_of(b, 0), "g", {}, {0}, kDefAt, 0)), "line 2: " + nest_message() + " [Q006]");
  EXPECT_EQ(b.el->depth, kDepthLimit);
}

TEST(ElabGateDef, TheGradientModeStacksOneMapPerExpansion) {
  Tan tan;
  tan.seeds = 1;
  Bench b("gate g(t, u, t) a { barrier; }\ngate f a { reset a; }", 2, false, tan);
  const std::vector<std::vector<double>> given = {{1.0}, {2.0}, {3.0}};
  ASSERT_TRUE(b.el->expand_defined(def_of(b, 0), "g", {0, 0, 0}, {0}, kDefAt, 0, &given).ok());
  EXPECT_TRUE(b.el->tangents->maps.empty());
  EXPECT_FALSE(b.el->expand_defined(def_of(b, 1), "f", {}, {0}, kDefAt, 0, nullptr).ok());
  EXPECT_TRUE(b.el->tangents->maps.empty());
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
