/*
 * Checks what calls in classical expressions evaluate to: the built-in functions, sizeof, and
 * names that turn out to be gates, externs or subroutines. The first test compares printed
 * outcomes, where a refusal is its message followed by its code. The second compares results bit
 * for bit with the repro routines or with fixed patterns. The last two parse several assignments
 * at once, set up the evaluator's bindings and tables by hand, and evaluate right-hand sides by
 * index, so state changed between two checks affects the later ones.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "qasm/elab/elab_exprs.test.hpp"
#include "numeric/repro.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using namespace testing_exprs;
namespace v = value::v;

// Evaluates right-hand side i and returns the raw pattern of its double. Comparing patterns rather
// than doubles tells -0.0 from 0.0 and allows no rounding slack. The expression must give a known
// float, or std::get throws.
std::uint64_t bits_of(Exprs& x, std::size_t i) {
  auto r = x.el->ev(x.rhs(i));
  EXPECT_TRUE(r.ok());
  return std::bit_cast<std::uint64_t>(std::get<v::Float>(std::get<Ev::Value>(r->v).val.kind).value);
}

TEST(ElabBuiltin, FunctionsOnKnownValues) {
  // Non-finite results print as null, so ln(0) and sqrt(-1) look alike here. Bit strings show the
  // highest bit first: rotl moves "0001" to "0010". Rotation counts wrap at the length, so 5 on
  // four bits acts as 1, and -2^127 on three bits also acts as 1. The same extreme value tests mod
  // by -1, whose quotient does not fit in 128 bits. pow(3, 41) is about 3.6e19, which 128 bits
  // could hold, yet it must be refused as an overflow.
  const ExprCase cases[] = {
      {"sin(2000000.0)", "a float null"},
      {"log(euler) == ln(euler)", "a bool true"},
      {"ln(0)", "a float null"},
      {"sqrt(-1)", "a float null"},
      {"sqrt(2.25)", "a float 1.5"},
      {"arcsin(1.5)", "a float null"},
      {"arccos(-1.5)", "a float null"},
      {"arccos(1)", "a float 0.0"},
      {"floor(7)", "an integer 7"},
      {"floor(7.9)", "a float 7.0"},
      {"ceiling(true)", "a float 1.0"},
      {"ceiling(-0.5)", "a float -0.0"},
      {"real(3)", "a float 3.0"},
      {"imag(3)", "a float 0.0"},
      {"real(1 + 2im)", "a float 1.0"},
      {"imag(1 + 2im)", "a float 2.0"},
      {"sin(2im)", "sin of a complex number is not held [Q110]"},
      {"sin(2 + 0im)", "a float " + std::string(value::float_val(repro::trig::sin_cos(2.0).first).to_json().dump())},
      {"imag(\"1\")", "imag takes a number, not bits [Q110]"},
      {"exp(1ns)", "exp takes a number, not a duration [Q110]"},
      {"cos({1})", "cos takes a number, not an array [Q110]"},
      {"mod(-7, 3)", "an integer -1"},
      {"mod(7, -3)", "an integer 1"},
      {"mod(7.5, 2)", "a float 1.5"},
      {"mod(7, 0)", "division by zero [Q113]"},
      {"mod(7.0, 0)", "a float null"},
      {"mod(true, \"11\")", "an integer 1"},
      {"mod(~170141183460469231731687303715884105727, -1)", "an integer 0"},
      {"pow(2, 10)", "an integer 1024"},
      {"pow(2, -1)", "a float 0.5"},
      {"pow(3, 41)", "an integer expression overflows [Q112]"},
      {"rotl(\"0001\", 1)", "bits \"0010\""},
      {"rotr(\"0001\", 1)", "bits \"1000\""},
      {"rotl(\"0001\", -1)", "bits \"1000\""},
      {"rotl(\"0011\", 1)", "bits \"0110\""},
      {"rotr(\"0011\", 1)", "bits \"1001\""},
      {"rotl(\"0011\", 5)", "bits \"0110\""},
      {"rotl(\"011\", ~170141183460469231731687303715884105727)", "bits \"110\""},
      {"rotl(\"0011\", 2.0)", "bits \"1100\""},
      {"rotl(5, 1)", "rotl takes bits and an integer [Q110]"},
      {"rotr(\"01\", 0.5)", "rotr takes bits and an integer [Q110]"},
      {"popcount(255)", "an integer 8"},
      {"popcount(170141183460469231731687303715884105727)", "an integer 127"},
      {"popcount(\"1011\")", "an integer 3"},
      {"popcount(-1)", "popcount takes bits or a `uint`, not an integer [Q110]"},
      {"sin(1, 2)", "sin takes 1 argument(s), given 2 [Q104]"},
      {"mod(1)", "mod takes 2 argument(s), given 1 [Q104]"},
      {"sizeof(1.0)", "sizeof takes an array or a register [Q110]"},
      {"sizeof({1, 2}, 1, 2)", "sizeof takes an array and a dimension [Q104]"},
      {"sizeof()", "sizeof takes an array and a dimension [Q104]"},
      {"sizeof(\"101\")", "an integer 3"},
      {"h(0.5)", "h is a gate: apply it to qubits, as `h(…) q;` [Q110]"},
      {"U(1, 2, 3)", "U is a gate: apply it to qubits, as `U(…) q;` [Q110]"},
      {"foo(1)", "unknown function foo [Q102]"},
      {"true && false || foo(1)", "unknown function foo [Q102]"},
  };
  // The expression is streamed into the failure message, since the loop gives the cases no names
  // of their own.
  for (const ExprCase& c : cases) EXPECT_EQ(evaluated(c.expr), c.expected) << c.expr;
}

TEST(ElabBuiltin, TranscendentalsHaveFixedBits) {
  Exprs x("y = sin(pi); y = cos(pi); y = tan(1); y = exp(1); y = arcsin(1); y = arctan(1); y = sqrt(2); y = ln(2);");
  // The double nearest to π is slightly below it, so its sine is about 1.22e-16 and not zero; a
  // result of 0.0 would fail here.
  EXPECT_EQ(bits_of(x, 0), 0x3CA1A62633145C07u);
  EXPECT_EQ(bits_of(x, 1), std::bit_cast<std::uint64_t>(-1.0));
  const auto [s1, c1] = repro::trig::sin_cos(1.0);
  // tan has to be the quotient of the sine and cosine from one sin_cos call; another formula could
  // differ in the last bit.
  EXPECT_EQ(bits_of(x, 2), std::bit_cast<std::uint64_t>(s1 / c1));
  EXPECT_EQ(bits_of(x, 3), std::bit_cast<std::uint64_t>(repro::exp(1.0)));
  // arcsin(1) is tied to atan2(1, 0), a quarter turn, so no division by a zero cosine may enter.
  EXPECT_EQ(bits_of(x, 4), std::bit_cast<std::uint64_t>(repro::atan2(1.0, 0.0)));
  EXPECT_EQ(bits_of(x, 5), std::bit_cast<std::uint64_t>(repro::atan(1.0)));
  EXPECT_EQ(bits_of(x, 6), 0x3FF6A09E667F3BCDu);
  EXPECT_EQ(bits_of(x, 7), std::bit_cast<std::uint64_t>(value::ln(2.0)));
}

TEST(ElabBuiltin, ArgumentsThatAreNotValues) {
  Exprs x(
      "y = sqrt(c); y = sqrt(q); y = sqrt(u); y = mod(u, foo(1)); y = sizeof(c); y = sizeof(q); y = sizeof(a, 1); "
      "y = sizeof(a, 2); y = sizeof(a); y = sizeof(q, 1); y = sizeof(u); y = sizeof(a, -1); y = foo(1);");
  x.el->grow(5);
  // q, c, u and a are bound by hand, so the names in the source need no declarations. u has a type
  // but no value, and its reason text is what later comes back after "unknown: ".
  x.el->bind("q", Binding{Binding::Qubits{numbers({0, 1, 2, 3, 4})}});
  x.el->bind("c", Binding{Binding::Bits{numbers({0, 1}), 0}});
  x.el->bind("u", Binding{Binding::Variable{std::nullopt, Ty{Ty::Int{}}, "`u` is an input given no value", 0}});
  const Val row{v::Array{std::vector<Val>(4, value::int_val(0))}};
  // An array of 3 rows with 4 integers each, so dimension 0 is 3 and dimension 1 is 4.
  x.var("a", Val{v::Array{std::vector<Val>(3, row)}}, Ty{Ty::Array{std::make_shared<const Ty>(Ty{Ty::Int{}}), {3, 4}}});
  EXPECT_EQ(x.eval(0), "sqrt takes a number, not bits [Q110]");
  // Bit 1 belongs to c. Once one of its bits counts as written, the same expression changes from a
  // plain type refusal to the run-time refusal.
  x.el->written.insert(1);
  EXPECT_EQ(x.eval(0),
            "`c` holds measured bits, known only at run time; conditions read bits directly (`if (c == 3)`), and no "
            "other run-time value is held [Q306]");
  EXPECT_EQ(x.eval(1), "`q` is qubits, not a value [Q110]");
  EXPECT_EQ(x.eval(2), "unknown: `u` is an input given no value");
  EXPECT_EQ(x.eval(3), "unknown: `u` is an input given no value");  // the second argument is not read
  EXPECT_EQ(x.eval(4), "an integer 2");
  EXPECT_EQ(x.eval(5), "an integer 5");
  EXPECT_EQ(x.eval(6), "an integer 4");
  // Dimensions count from 0, so 2 is the first one past the end of a two-dimensional array.
  EXPECT_EQ(x.eval(7), "the array has no dimension 2 [Q110]");
  EXPECT_EQ(x.eval(8), "an integer 3");
  EXPECT_EQ(x.eval(9), "the register has no dimension 1 [Q110]");
  // An input without a value is refused for its type here, where sqrt(u) reported it as unknown.
  EXPECT_EQ(x.eval(10), "sizeof takes an array or a register [Q110]");
  EXPECT_EQ(x.eval(11), "the array has no dimension -1 [Q110]");

  // Evaluated directly instead of through eval, because the location of the error is needed as
  // well as its text.
  auto unknown = x.el->ev(x.rhs(12));
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().location()->length, 3u);  // the name alone
}

TEST(ElabBuiltin, ExternsGatesAndSubroutinesByName) {
  Exprs x("y = ex(1); y = g(1); y = sin(1);");
  x.el->extern_names.insert("ex");
  // An empty definition is enough: the refusal depends only on the name being in the gate table.
  x.el->gates["g"] = std::make_shared<const GateDef>();
  EXPECT_EQ(x.eval(0), "ex is an `extern`: its body is outside the program, so the reader cannot run it [Q125]");
  // Turning externs on changes the refusal and does not lift it: a bare assignment to y still has
  // nowhere to keep a result set at run time.
  x.el->externs_on = true;
  EXPECT_EQ(x.eval(0),
            "what ex returns goes into bits, in a declaration or an assignment: the reader holds no other value set at "
            "run time [Q125]");
  EXPECT_EQ(x.eval(1), "g is a gate: apply it to qubits, as `g(…) q;` [Q110]");
  // A program's own subroutine comes before the built-in function of its name.
  x.el->defs["sin"] = std::make_shared<const DefFn>();
  // The built-in would give a float for sin(1). The empty subroutine takes no arguments, so an
  // outcome starting with "a float" would mean that the built-in was chosen.
  EXPECT_NE(x.eval(2).substr(0, 7), "a float");
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
