/*
 * Checks the rows of partial derivatives that the elaborator gives for an expression, with one
 * entry per seed parameter. The tests build a fixture from a one-line program, take the right-hand
 * side with `rhs(0)`, and ask `tangent`, `name_tangent` or `depends` about it. What a name yields
 * depends on state shared through the fixture: the scopes, the frames and the stacked tangent
 * maps. One test therefore sets these up by hand, in the order a gate call needs, to stand for
 * being inside a body.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qasm/elab/elab_fixture.test.hpp"
#include "numeric/repro.hpp"
#include "qasm/value.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using testing_fixture::Fixture;
using testing_fixture::outcome;

// A refusal comes back as its message and a success as a list, so a table can hold both in one
// string column.
std::string shown(const R<std::vector<double>>& r) {
  if (!r.ok()) return outcome(r);
  std::string out = "[";
  for (std::size_t i = 0; i < r->size(); ++i) out += (i ? ", " : "") + text::display((*r)[i]);
  return out + "]";
}

// A fixture tracking derivatives by `theta` and `phi`, both global floats.
struct Seeded : Fixture {
  // The order of the names in `Tan::by` fixes the order of the entries: `theta` is entry 0, `phi`
  // entry 1. `other` is bound the same way but is no seed, so its row is all zeros.
  explicit Seeded(std::string src) : Fixture(std::move(src), Tan::by({"theta", "phi"})) {
    var("theta", value::float_val(0.3), Ty{Ty::Float{}});
    var("phi", value::float_val(0.7), Ty{Ty::Float{}});
    var("other", value::float_val(2.0), Ty{Ty::Float{}});
  }
};

TEST(ElabTangent, FormsFollowedWithoutValues) {
  struct Case {
    std::string expr;
    std::string tangent;
  };
  const std::string q129 = "a gate's argument that depends on a parameter through ";
  const std::string tail =
      ", which a gradient does not follow; write it with arithmetic and the functions sin, cos, tan, exp, ln, "
      "sqrt, arcsin, arccos and arctan [Q129]";
  // The zero in `[-1, -0]` has a sign because negating 0.0 gives negative zero and the display
  // keeps it. A refusal names the operation the seed passes through: `theta + phi % 2` blames `%`,
  // not `+`.
  const Case cases[] = {
      {"theta", "[1, 0]"},
      {"phi", "[0, 1]"},
      {"other", "[0, 0]"},
      {"-theta", "[-1, -0]"},
      {"theta + phi", "[1, 1]"},
      {"theta - phi + theta - theta", "[1, -1]"},
      {"float(theta)", "[1, 0]"},
      {"float[64](phi)", "[0, 1]"},
      {"angle(theta)", "[1, 0]"},
      // A form the gradient does not follow costs nothing when no seed is in it.
      {"other[0] + pi % 3", "[0, 0]"},
      {"int(other) > 1", "[0, 0]"},
      {"2 ** theta", q129 + "an exponent (`**`)" + tail},
      {"theta > 1", q129 + "`>`" + tail},
      {"~theta", q129 + "`~`" + tail},
      {"int(theta)", q129 + "a cast to `int` that rounds it" + tail},
      {"float[32](theta)", q129 + "a cast to `float` that rounds it" + tail},
      {"angle[8](theta)", q129 + "a cast to `angle` that rounds it" + tail},
      {"bool(theta)", q129 + "a cast to `bool` that rounds it" + tail},
      {"theta[0]", q129 + "an index, a set or a range" + tail},
      {"theta + phi % 2", q129 + "`%`" + tail},
      {"theta - (phi == 1)", q129 + "`==`" + tail},
  };
  for (const Case& c : cases) {
    Seeded f("x = " + c.expr + ";");
    EXPECT_EQ(shown(f.el.tangent(f.text.rhs(0))), c.tangent) << c.expr;
  }
}

TEST(ElabTangent, ValuesComeFromTheProgramsArithmetic) {
  const double theta = 0.3;
  struct Case {
    std::string expr;
    std::vector<double> tangent;
  };
  // By the quotient rule `theta / phi / 2` has the entries 1 / 0.7 / 2, about 0.714, and -0.3 /
  // 0.49 / 2, about -0.306.
  const Case cases[] = {
      {"2 * theta", {2.0, 0.0}},
      {"theta / 2 + 1", {0.5, 0.0}},
      {"sin(theta)", {repro::trig::sin_cos(theta).second, 0.0}},
      {"theta ** 2", {2.0 * value::powf(theta, 1.0), 0.0}},
      {"2 * theta * phi", {2.0 * 0.7, 2.0 * theta}},
      {"theta / phi / 2", {1.0 / 0.7 / 2.0, -(theta / 0.7) / (2.0 * 2.0) / 0.7 * 2.0}},
  };
  for (const Case& c : cases) {
    Seeded f("x = " + c.expr + ";");
    ++f.el.tangents->arg_depth;  // read as a gate's argument, where the seeds may be valued
    auto r = f.el.tangent(f.text.rhs(0));
    // The assertion ends the test on a refusal, since the lines below dereference `r`.
    ASSERT_TRUE(r.ok()) << c.expr << ": " << outcome(r);
    ASSERT_EQ(r->size(), c.tangent.size()) << c.expr;
    // The expected products are grouped differently from the program's own, so the last bits may
    // round apart.
    for (std::size_t i = 0; i < r->size(); ++i) EXPECT_NEAR((*r)[i], c.tangent[i], 1e-15) << c.expr << " " << i;
  }
}

TEST(ElabTangent, ModeOffGivesNoTangents) {
  // The plain fixture is given no seed list, so a global that is merely spelled `theta` has no
  // tangent.
  Fixture f("x = theta * 2;");
  f.var("theta", value::float_val(0.3), Ty{Ty::Float{}});
  EXPECT_FALSE(f.el.name_tangent("theta").has_value());
  EXPECT_FALSE(f.el.depends(f.text.rhs(0)));
}

TEST(ElabTangent, NamesInsideBodiesAndBlocks) {
  Seeded f("x = t + theta;");
  // `t` is not bound yet at this point; `theta` alone makes the expression depend on a seed.
  EXPECT_TRUE(f.el.depends(f.text.rhs(0)));
  // A block scope that shadows a seed hides its tangent.
  f.el.scopes.emplace_back();
  f.var("theta", value::float_val(1.0), Ty{Ty::Float{}});
  EXPECT_FALSE(f.el.name_tangent("theta").has_value());
  f.el.scopes.pop_back();

  // A gate body: its parameters carry the tangents of the call's arguments;
  // the seeds stay visible through the global scope.
  Frame gate;
  // The base is read before the parameter scope is pushed, so it is the index of that scope.
  // Pushing first would make the parameters lie below the base.
  gate.scope_base = f.el.scopes.size();
  gate.keeps_line = true;
  f.el.frames.push_back(gate);
  f.el.scopes.emplace_back();
  f.var("t", value::float_val(0.9), Ty{Ty::Float{}});
  f.var("zero", value::float_val(0.5), Ty{Ty::Float{}});
  f.var("nan", value::float_val(0.5), Ty{Ty::Float{}});
  // A row of zeros counts as no tangent, whichever sign the zeros have. NaN does not compare equal
  // to zero, so that row is kept.
  f.el.tangents->maps.push_back({{"t", {3.0, 0.0}}, {"zero", {0.0, -0.0}}, {"nan", {NAN, 0.0}}});
  EXPECT_EQ(f.el.name_tangent("t"), (std::vector<double>{3.0, 0.0}));
  EXPECT_FALSE(f.el.name_tangent("zero").has_value());
  EXPECT_TRUE(f.el.name_tangent("nan").has_value());
  EXPECT_EQ(f.el.name_tangent("theta"), (std::vector<double>{1.0, 0.0}));
  // `t` brings [3, 0] from the map and `theta` brings [1, 0] as a seed, which add to [4, 0].
  EXPECT_EQ(shown(f.el.tangent(f.text.rhs(0))), "[4, 0]");
  // A local of the body, above its scope base, carries none.
  f.el.scopes.emplace_back();
  f.var("t", value::float_val(0.9), Ty{Ty::Float{}});
  EXPECT_FALSE(f.el.name_tangent("t").has_value());
  f.el.scopes.pop_back();

  // A subroutine's arguments carry none even with a map stacked.
  f.el.frames.back().keeps_line = false;
  EXPECT_FALSE(f.el.name_tangent("t").has_value());
}

TEST(ElabTangent, NestingIsBounded) {
  Seeded f("x = theta;");
  f.el.depth = kDepthLimit;
  EXPECT_EQ(shown(f.el.tangent(f.text.rhs(0))),
            "the program nests deeper than 256 levels in all through the gates and subroutines it calls (statements, "
            "expressions and calls together); call fewer levels deep, or nest less in each [Q006]");
  // A refusal must leave the depth counter as it found it.
  EXPECT_EQ(f.el.depth, kDepthLimit);
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
