/*
 * Tests subroutine calls, mostly by handing call_def a request directly, so that counters and
 * scopes can be set before a call and inspected after it. The fixture fills the subroutine table
 * from the parsed `def` statements, and each call is picked by its statement index, definitions
 * included. The test of repeated qubits reads whole programs instead, since it needs declared
 * registers and checks the reported line.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qasm/elab/elab_fixture.test.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using testing_fixture::Fixture;
using testing_fixture::outcome;

// A fixture whose `def` statements are recorded as subroutines by hand, and
// whose calls are the expression statements that follow them.
struct Defs : Fixture {
  // Stores the definitions without executing them. A second `def` of the same name would replace
  // the first without a complaint.
  explicit Defs(std::string src) : Fixture(std::move(src)) {
    for (const ast::Stmt& s : text.program.statements) {
      if (const auto* d = std::get_if<ast::S::Def>(&s.kind)) {
        std::optional<ast::Type> returns;
        if (d->returns) returns = *d->returns;
        el.defs[d->name.text] = std::make_shared<const DefFn>(DefFn{d->args, returns, d->body});
      }
    }
  }
  // Calls the subroutine of the expression statement i under the nesting guard.
  R<CallResult> call(std::size_t i, Numbers target = nullptr) {
    // Statement i must be an expression statement holding a call; std::get throws on anything
    // else.
    const auto& e = std::get<ast::S::Eval>(text.stmt(i).kind).expr;
    const auto& c = std::get<ast::E::Call>(e.kind);
    // The request points into the parsed text, which the fixture keeps alive during the call.
    const CallRequest request{c.name.text, &c.args, e.loc, std::move(target)};
    return el.deeper(e.loc, [&] { return el.call_def(request); });
  }
};

TEST(ElabCall, RefusalsBeforeTheBodyRuns) {
  Defs f("def f(int a) { } def g() { }\nf();\ng(1, 2);\ng();");
  EXPECT_EQ(outcome(f.call(2)), "f takes 1 arguments, given 0 [Q104]");
  EXPECT_EQ(outcome(f.call(3)), "g takes 0 arguments, given 2 [Q104]");
  // Sets the counter as if 32 calls were open, which is refused; 31 is the last value that lets a
  // call through.
  f.el.call_depth = 32;
  EXPECT_EQ(outcome(f.call(4)), "subroutine calls nest deeper than 32 [Q209]");
  f.el.call_depth = 31;
  EXPECT_EQ(outcome(f.call(4)), "(ok)");
  // Here the guard around call_def refuses, on the count shared by statements, expressions and
  // calls, although call_depth alone would still allow the call.
  f.el.depth = kDepthLimit;
  EXPECT_EQ(outcome(f.call(4)),
            "the program nests deeper than 256 levels in all through the gates and subroutines it calls (statements, "
            "expressions and calls together); call fewer levels deep, or nest less in each [Q006]");
}

TEST(ElabCall, EachQubitIsPassedOnce) {
  const std::string head = "qubit[3] q;\ndef f(qubit a, qubit[2] b) { }\n";
  EXPECT_TRUE(read(head + "f(q[0], q[1:2]);").ok());
  // The range includes both ends, so q[1:2] is qubits 1 and 2 and clashes with q[2]. The first
  // case, with q[0], shares none.
  const auto twice = read(head + "f(q[2], q[1:2]);");
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.error().to_string(),
            "line 3: qubit 2 given twice to f: a subroutine call passes each qubit once [Q109]");
  // Column 9 is where the second argument starts, the one that repeats the qubit.
  EXPECT_EQ(twice.error().location()->column, 9u);
}

TEST(ElabCall, ACallLeavesTheStateAsItFoundIt) {
  // The loop and the bare block open scopes of their own inside the body, so the size check below
  // would notice one left behind.
  Defs f("def g() { for i in [0:3] { } { } }\ng();");
  f.el.scopes.emplace_back();
  // An arbitrary line to recognise afterwards: the body's statements set their own, and the call
  // has to restore this one.
  f.el.line = 7;
  const std::size_t scopes = f.el.scopes.size();
  auto r = f.call(1);
  ASSERT_TRUE(r.ok()) << outcome(r);
  EXPECT_FALSE(r->value.has_value());
  EXPECT_EQ(f.el.scopes.size(), scopes);
  EXPECT_TRUE(f.el.frames.empty());
  EXPECT_EQ(f.el.call_depth, 0u);
  EXPECT_EQ(f.el.depth, 0u);
  EXPECT_EQ(f.el.line, 7u);
}

TEST(ElabCall, ExpressionPredicates) {
  Defs f("def g() { }\nx = 1 + sin(2 * g());\nx = sin(h(1));\nx = theta;");
  // g sits inside the argument of a built-in, so the search has to go below the outermost call.
  EXPECT_TRUE(f.el.calls_def(f.text.rhs(1)));
  // sin and h are calls as well, but neither is in the subroutine table.
  EXPECT_FALSE(f.el.calls_def(f.text.rhs(2)));
  // Without the gradient mode nothing carries a tangent.
  EXPECT_FALSE(f.el.depends(f.text.rhs(3)));
}

TEST(ElabCall, RuntimeValueNamesTheRegister) {
  Fixture f("x = c;");
  // c is never declared: the message is made from the name alone, and the place comes from the
  // expression.
  const Diagnostic d = f.el.runtime_value("c", f.text.rhs(0).loc);
  EXPECT_EQ(d.message(),
            "`c` holds measured bits, known only at run time; conditions read bits directly (`if (c == 3)`), and no "
            "other run-time value is held");
  EXPECT_EQ(d.code(), "Q306");
  ASSERT_TRUE(d.location());
  EXPECT_EQ(d.location()->column, 5u);
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
