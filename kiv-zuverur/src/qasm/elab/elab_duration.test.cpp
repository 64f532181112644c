/*
 * Checks duration arithmetic, the carrying of stretches as text, the reading of a timing
 * statement's duration and the search for stretches in an expression. Each test parses short
 * assignments and evaluates their right-hand sides by position, counted from 0. Results are
 * compared as words: either a kind with its value, or an error message with its code in brackets.
 * Stretches have to be bound after parsing and before the first evaluation, because names are
 * looked up only then.
 */
#include <gtest/gtest.h>

#include <string>

#include "qasm/elab/elab_exprs.test.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using namespace testing_exprs;
namespace v = value::v;

// Both a sum and a comparison expect this message, since mixed units are refused whatever the
// operator.
const std::string kUnits = "a duration in `dt` and one in seconds do not combine without the target's sample period [Q406]";

// Both halves of the binding matter: the Stretch type is what mentions_stretch looks for, and the
// Text value is what makes duration_op build words instead of numbers.
void stretch(Exprs& x, const std::string& name) {
  x.var(name, Val{v::Duration{Duration{Duration::Unit::Text, 0.0, name}}}, Ty{Ty::Stretch{}});
}

TEST(ElabDuration, Arithmetic) {
  struct Case {
    std::string expr;
    std::string expected;
  };
  // Time literals are held in nanoseconds, so `1us - 1000ns` is 0ns. Refusals name the operands in
  // written order. Division by zero is still a value at this level.
  const Case cases[] = {
      {"10ns + 5ns", "a duration \"15ns\""},
      {"10ns / 4", "a duration \"2.5ns\""},
      {"2 * 10ns", "a duration \"20ns\""},
      {"10ns * 1.5", "a duration \"15ns\""},
      {"10ns * (2 + 0im)", "a duration \"20ns\""},
      {"10ns / 5ns", "a float 2.0"},
      {"10ns < 20ns", "a bool true"},
      {"1us - 1000ns", "a duration \"0ns\""},
      {"1us >= 1000ns", "a bool true"},
      {"4dt + 6dt", "a duration \"10dt\""},
      {"10ns + 5dt", kUnits},
      {"10ns == 10dt", kUnits},
      {"10ns * 10ns", "`*` on a duration and a duration [Q406]"},
      {"10ns % 3ns", "`%` on a duration and a duration [Q406]"},
      {"10ns + 1", "`+` on a duration and an integer [Q406]"},
      {"2 / 10ns", "`/` on an integer and a duration [Q406]"},
      {"10ns ^ 2", "`^` on a duration and an integer [Q406]"},
      {"10ns < 20", "`<` on a duration and an integer [Q406]"},
      {"10ns * 1.5im", "`*` on a duration and a complex number [Q406]"},
      {"10ns * \"1\"", "`*` on a duration and bits [Q406]"},
      {"10ns / 0", "a duration \"infns\""},
  };
  for (const Case& c : cases) EXPECT_EQ(evaluated(c.expr), c.expected) << c.expr;
}

TEST(ElabDuration, StretchesAreCarriedAsText) {
  Exprs x("y = s + 10ns; y = 2 * s; y = s + t; y = -s; y = s < 10ns; y = s == t; y = s * 2.5;");
  stretch(x, "s");
  stretch(x, "t");
  EXPECT_EQ(x.eval(0), "a duration \"(s) + (10ns)\"");
  EXPECT_EQ(x.eval(1), "a duration \"(2) * (s)\"");
  EXPECT_EQ(x.eval(2), "a duration \"(s) + (t)\"");
  // Unary minus has no text form: ev_unary negates only a duration that has an amount.
  EXPECT_EQ(x.eval(3), "`-` does not apply to a duration [Q110]");
  EXPECT_EQ(x.eval(4), "`<` on a duration that depends on a stretch: only a scheduler knows its length [Q406]");
  EXPECT_EQ(x.eval(5), "`==` on a duration that depends on a stretch: only a scheduler knows its length [Q406]");
  EXPECT_EQ(x.eval(6), "a duration \"(s) * (2.5)\"");
}

TEST(ElabDuration, TimingStatementDurations) {
  Exprs x(
      "y = s; y = 2 * s + 10ns; y = -5ns; y = 3; y = 0ns; y = -0.0ns; y = 10ns / 0; y = 2us; y = 0ns / 0; "
      "y = -2dt; y = (s);");
  stretch(x, "s");
  // Calls `duration` directly, so the checks that apply only to timing statements are covered too.
  const auto read = [&](std::size_t i) {
    auto r = x.el->duration(x.rhs(i));
    return x.words(r);
  };
  EXPECT_EQ(read(0), "a duration \"s\"");
  EXPECT_EQ(read(1), "a duration \"2 * s + 10ns\"");
  // An ASSERT, because the lines below index into the notes.
  ASSERT_EQ(x.el->notes.size(), 2u);
  EXPECT_EQ(x.el->notes[0].message(), "`s` holds a stretch: carried as written, for a scheduler to solve");
  EXPECT_EQ(x.el->notes[0].code(), "Q403");
  EXPECT_EQ(x.el->notes[1].message(), "`2 * s + 10ns` holds a stretch: carried as written, for a scheduler to solve");
  // Reading the same expression a second time gives the same words and leaves the count of notes
  // at two.
  EXPECT_EQ(read(0), "a duration \"s\"");
  EXPECT_EQ(x.el->notes.size(), 2u);
  EXPECT_EQ(read(2), "a negative duration [Q406]");
  EXPECT_EQ(read(3), "a duration has a unit (`100ns`, `2us`, `20dt`), and this is an integer [Q406]");
  EXPECT_EQ(read(4), "a duration \"0ns\"");
  // Negative zero is not below zero, so it is accepted and keeps its sign when shown.
  EXPECT_EQ(read(5), "a duration \"-0ns\"");
  EXPECT_EQ(read(6), "a duration of infns is not a length of time [Q406]");
  EXPECT_EQ(read(7), "a duration \"2000ns\"");
  EXPECT_EQ(read(8), "a duration of NaNns is not a length of time [Q406]");
  EXPECT_EQ(read(9), "a negative duration [Q406]");
  // The parentheses belong to the source span, so the carried text keeps them.
  EXPECT_EQ(read(10), "a duration \"(s)\"");
}

TEST(ElabDuration, WhatMentionsAStretch) {
  Exprs x(
      "y = s; y = -s; y = 1ns + s; y = 1ns + 2ns + s; y = f(1, s); y = duration(s); y = a[0]; y = 10ns; y = d; "
      "y = {s}; y = unbound;");
  stretch(x, "s");
  // A variable of plain duration type must not count as a stretch.
  x.var("d", Val{v::Duration{Duration{Duration::Unit::Nanoseconds, 5.0, ""}}}, Ty{Ty::Duration{}});
  // In the order of the statements above. `f` and `a` need no binding, as nothing is evaluated;
  // `{s}` is false because the walk does not enter sets.
  const bool expected[] = {true, true, true, true, true, true, false, false, false, false, false};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(x.el->mentions_stretch(x.rhs(i)), expected[i]) << i;
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
