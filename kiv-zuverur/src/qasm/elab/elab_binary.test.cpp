/*
 * Evaluates binary expressions written as program text and compares the printed value or refusal
 * with an exact string, so precedence, short circuit, version and shift width are tested together.
 * Simple cases are rows of expression and expected text. Where an expression needs variables or
 * registers, a bench is built over several statements, the names are bound on its elaborator, and
 * each right-hand side is then evaluated by its index. The bench keeps its elaborator between
 * evaluations, so the bound names, the set of written bits and the notes carry over from one check
 * to the next.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "qasm/elab/elab_exprs.test.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using namespace testing_exprs;

// The text names the register, so a test that expects it must bind its measured bits under the
// name `c`.
const std::string kMeasuredC =
    "`c` holds measured bits, known only at run time; conditions read bits directly (`if (c == 3)`), and no other "
    "run-time value is held [Q306]";

// Some rows pin down grouping: `7 / 2 / 2` gives 3 and then 1, where grouping from the right would
// give 7. `foo(1)` stands where the left operand has already decided the result, so a plain true
// or false shows that the call was not evaluated.
TEST(ElabBinary, OperatorsOnKnownValues) {
  const ExprCase cases[] = {
      {"18446744073709551615 + 1", "an integer expression overflows [Q112]"},
      {"9223372036854775807 + 1", "an integer \"9223372036854775808\""},
      {"1 << 64", "an integer expression overflows [Q112]"},
      {"1 << 63", "an integer \"9223372036854775808\""},
      {"-8 >> 1", "an integer -4"},
      {"3 ** 41", "an integer expression overflows [Q112]"},
      {"2 ** -1", "a float 0.5"},
      {"6 ^ 3", "an integer 5"},
      {"2.0 ^ 3",
       "OpenQASM 3 reads `^` as exclusive or, which real numbers do not have; write `**` for a power [Q119]"},
      {"1 + 2 * 3 - 4", "an integer 3"},
      {"7 / 2 / 2", "an integer 1"},
      {"1.0 + 2", "a float 3.0"},
      {"2 < 3 == true", "a bool true"},
      {"\"1011\" << 1", "bits \"0110\""},
      {"5 % 2.0", "`%` takes integers; write `mod(x, y)` for real numbers [Q110]"},
      {"1 && 2", "a bool true"},
      {"0.0 || 0", "a bool false"},
      {"false && foo(1)", "a bool false"},
      {"true || foo(1)", "a bool true"},
      {"false || true && 1", "a bool true"},
      {"true && false || \"\"", "\"\" is not a bit string [Q110]"},
      {"1.5im && true", "`&&` reads true or false, not a complex number [Q110]"},
      {"true || 1.5im", "a bool true"},
      {"false || 1.5im", "`||` reads true or false, not a complex number [Q110]"},
      {"\"00\" || \"01\"", "a bool true"},
  };
  for (const ExprCase& c : cases) EXPECT_EQ(evaluated(c.expr), c.expected) << c.expr;
}

TEST(ElabBinary, CaretWithoutAVersion) {
  EXPECT_EQ(evaluated("2 ^ 3", kNone),
            "in an integer expression, write `**` for a power (`^` is a power in OpenQASM 2 and exclusive or in "
            "OpenQASM 3) [Q119]");
  EXPECT_EQ(evaluated("2 ^ 3", kTwo), "a float 8.0");
  Exprs x("y = 2.0 ^ 3;", kNone);
  // Evaluating the same expression again must not repeat the note: four evaluations leave one.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(x.eval(0), "a float 8.0");
  ASSERT_EQ(x.el->notes.size(), 1u);
  EXPECT_EQ(x.el->notes[0].to_string(),
            "line 1: `^` read as a power, as OpenQASM 2 reads it; OpenQASM 3 writes `**` [Q120]");
}

// With `x` at 200 in 8 bits, `x << 1` is 400 held to 8 bits, 400 - 256 = 144, and a second shift
// gives 288 - 256 = 32. `(x & z)` goes by the 16 bits of `z`, so 400 stays. `uint[4](x)` is 200
// mod 16 = 8, and 8 << 3 = 64 leaves nothing in 4 bits. The signed `i` has no such width: it
// follows the integer rules and overflows at a shift of 100.
TEST(ElabBinary, LeftShiftsWithinAnUnsignedWidth) {
  Exprs x(
      "y = x << 1; y = x << 8; y = i << 1; y = x << -1; y = (x & x) << 1; y = (x & z) << 1; y = uint[4](x) << 3; "
      "y = x << 1 << 1; y = x << 2.5; y = x << 1.0; y = uint[4](9) << 1; y = x >> 1 << 1; y = i << 100;");
  x.var("x", value::int_val(200), Ty{Ty::Uint{8}});
  x.var("z", value::int_val(200), Ty{Ty::Uint{16}});
  x.var("i", value::int_val(100), Ty{Ty::Int{8}});
  const char* expected[] = {
      "an integer 144",
      "an integer 0",
      "an integer 200",
      "a shift by a negative amount [Q112]",
      "an integer 144",
      "an integer 400",
      "an integer 0",
      "an integer 32",
      "a shift by 2.5: a shift is by a whole number of places [Q112]",
      "an integer 144",
      "an integer 2",
      "an integer 200",
      "an integer expression overflows [Q112]",
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(x.eval(i), expected[i]) << i;
}

TEST(ElabBinary, OperandsThatAreNotValues) {
  Exprs x("y = q + 1; y = a + 1; y = 1 + a; y = c + 1; y = q + c; y = q && c; y = c && true; y = a || foo(1);");
  x.el->bind("q", Binding{Binding::Qubits{numbers({0, 1})}});
  x.el->bind("c", Binding{Binding::Bits{numbers({0, 1}), 0}});
  x.el->bind("a", Binding{Binding::Variable{std::nullopt, Ty{Ty::Int{}}, "`a` is an input given no value", 0}});
  // Marks one of the two bits under `c` as written, which is enough to make the whole register a
  // run-time value.
  x.el->written.insert(1);
  EXPECT_EQ(x.eval(0), "`q` is qubits, not a value [Q110]");
  EXPECT_EQ(x.eval(1), "unknown: `a` is an input given no value");
  EXPECT_EQ(x.eval(2), "unknown: `a` is an input given no value");
  EXPECT_EQ(x.eval(3), kMeasuredC);
  EXPECT_EQ(x.eval(4), kMeasuredC);  // measured bits are named before qubits
  // An operand that is not a known value decides `&&` at once, so `c` is never reached; evaluating
  // it would give the refusal above.
  EXPECT_EQ(x.eval(5), "qubits q");
  EXPECT_EQ(x.eval(7), "unknown: `a` is an input given no value");

  // Refusals of `&&` and `||` point at the operand, others at the whole expression.
  auto at_c = x.el->ev(x.rhs(6));
  ASSERT_FALSE(at_c.ok());
  EXPECT_EQ(at_c.error().message() + " [Q306]", kMeasuredC);
  // Columns count from one: the text before the operand `c` is measured and one is added.
  EXPECT_EQ(at_c.error().location()->column, std::string("y = q + 1; y = a + 1; y = 1 + a; y = c + 1; y = q + c; y = q && c; y = ").size() + 1);
  EXPECT_EQ(at_c.error().location()->length, 1u);
  auto whole = x.el->ev(x.rhs(3));
  EXPECT_EQ(whole.error().location()->length, 5u);

  // Bits all known on reading are read by their truth.
  x.el->written.clear();
  // Bit 0 is now one and bit 1 zero, so `c` reads as the number 1: true as a condition, and 2
  // after adding one.
  x.el->ones.insert(0);
  EXPECT_EQ(x.eval(6), "a bool true");
  EXPECT_EQ(x.eval(3), "an integer 2");
}

// Expressions at the edges of every range give a value or a refusal, never
// undefined behaviour (the sanitizer build aborts on any).
TEST(ElabBinary, ExtremeOperandsAreDefined) {
  // The lowest 128-bit integer, -2^127, reached as the complement of 2^127 - 1 because 2^127
  // itself does not fit the signed type.
  const std::string lo = "~170141183460469231731687303715884105727";
  const std::string exprs[] = {
      "m << 63", "m << 64", "m << 1000000", "w << 63", "w << " + lo, "w << m", "(" + lo + ") / -1",
      "(" + lo + ") % -1", "1 << 64", "1 >> 128", "-1 >> 127", "2 ** 4294967295", "(-1) ** 4294967295",
      "(0.0 / 0.0) ** 2", "floor(0.0 / 0.0)", "mod(0.0 / 0.0, 0)", "mod(" + lo + ", 3)", "sqrt(-1.0 / 0.0)",
      "popcount(" + lo + ")", "rotr(\"1\", " + lo + ")", "rotl(\"101\", m)", "sizeof({{1}}, m)",
      "int(0.0 / 0.0)", "uint[64](1.0 / 0.0)", "w << 1.0e300", "exp(1000)", "ln(-0.0)",
  };
  // The results are not compared here; reaching the end of the loop is the check.
  for (const std::string& e : exprs) {
    Exprs one("y = " + e + ";");
    // The value is far wider than the declared 64 bits, so a shift starts from a number that its
    // mask has not yet cut.
    one.var("m", value::int_val(std::numeric_limits<i128>::max()), Ty{Ty::Uint{64}});
    one.var("w", value::int_val(std::numeric_limits<i128>::max()), Ty{Ty::Uint{64}});
    (void)one.eval(0);
  }
  EXPECT_EQ(evaluated("(" + lo + ") / -1"), "an integer expression overflows [Q112]");
  EXPECT_EQ(evaluated("(" + lo + ") % -1"), "an integer 0");
  Exprs shift("y = w << 63;");
  shift.var("w", value::int_val(std::numeric_limits<i128>::max()), Ty{Ty::Uint{64}});
  // Shifting 2^127 - 1 by 63 leaves only its lowest bit inside 64 bits, at place 63, which is
  // 2^63.
  EXPECT_EQ(shift.eval(0), "an integer \"9223372036854775808\"");
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
