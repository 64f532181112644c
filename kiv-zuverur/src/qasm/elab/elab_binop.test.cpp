/*
 * Calls the elaborator's `binop` directly on values built by small helpers, so each operand's
 * kind, width and size is chosen exactly and no expression evaluation lies in between. Most tests
 * are tables of operator, operands and expected text, run with a new elaborator for each row so
 * that no note or remainder mark passes from one row to the next. The tests about those marks keep
 * one elaborator on purpose. Angles are compared as values instead of as text, and the last test
 * sends every pair of extreme operands through a list of operators.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "qasm/elab/elab.hpp"
#include "qasm/elab/elab.test.hpp"
#include "qasm/read/parser.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

namespace v = value::v;
using value::i128;

using testing::kNoInputs;
using testing::kThree;
using testing::kTwo;
using testing::kUnstated;

// An elaborator over a one-line program, whose statement gives the location
// that refusals point at.
struct BinopBench {
  // Members are destroyed in reverse order, so the elaborator goes before the text and tokens it
  // was built from. Keep `el` last.
  std::string source = "y = 1 + 2;";
  std::vector<lex::Token> tokens;
  parser::Program program;
  std::unique_ptr<Elab> el;

  explicit BinopBench(std::uint8_t version) {
    // The source is a fixed, valid line, so the results of reading it are unwrapped without a
    // check.
    tokens = *lex::lex(source);
    program = std::move(*parser::parse(source, tokens));
    el = std::make_unique<Elab>(source, tokens, version, kNoInputs, std::nullopt, false);
  }
  const ast::Loc& at() const { return program.statements.at(0).loc; }
  // Gives the kind and JSON of a result, or the message and code of a refusal. The location is
  // left out, so expected strings do not depend on the source line.
  std::string run(std::string_view op, const Val& a, const Val& b) {
    auto r = el->binop(op, a, b, at());
    if (!r.ok()) return r.error().message() + " [" + r.error().code() + "]";
    return std::string(r->kind_word()) + " " + r->to_json().dump();
  }
};

i128 pow2(int n) { return static_cast<i128>(1) << n; }
Val I(i128 n) { return value::int_val(n); }
Val F(double x) { return value::float_val(x); }
Val B(bool b) { return value::bool_val(b); }
Val C(double re, double im) { return Val{v::Complex{re, im}}; }
// Bits written most significant first, as a program writes them.
Val Bits(std::string_view text) {
  v::Bits b;
  // The last character becomes element 0, the least significant bit: "110" is stored as 0, 1, 1.
  for (std::size_t i = text.size(); i-- > 0;) b.bits.push_back(text[i] == '1' ? 1 : 0);
  return Val{b};
}
// An angle of `k` steps out of 2^w to a full turn. `k` is not reduced here, so it must already be
// below 2^w. The radians are computed in the same order of operations as in `binop`, since the
// results are compared for equality.
Val A(std::uint32_t w, std::uint64_t k) { return Val{v::Angle{w, k, static_cast<double>(k) / std::ldexp(1.0, static_cast<int>(w)) * 6.283185307179586}}; }
// An angle known only by its radians: no width, and a count of zero, as `binop` itself builds one.
Val Ar(double r) { return Val{v::Angle{std::nullopt, 0, r}}; }

struct OpCase {
  std::string op;
  Val a;
  Val b;
  std::string expected;
};

// The operands are printed with each failure, because all rows of a table share one expectation
// line.
void check(std::uint8_t version, const std::vector<OpCase>& cases) {
  for (const OpCase& c : cases) {
    BinopBench bench(version);
    EXPECT_EQ(bench.run(c.op, c.a, c.b), c.expected) << c.a.to_json().dump() << " " << c.op << " " << c.b.to_json().dump();
  }
}

const std::string kOverflow = "an integer expression overflows [Q112]";

// Many rows stand on either side of a limit. 3 ** 40 is still below 2^64 and 3 ** 41 is above it;
// 1 << 63 fits the unsigned half of the range, while 3 << 63 and a shift by 64 do not. The power
// 2^64 - 1 to the 1 must succeed although its square would be far out of range. Rows with booleans
// and bits show them read as numbers: "101" + 1 is 6.
TEST(ElabBinop, Integers) {
  check(kThree, {
                    {"+", I(pow2(63) - 1), I(1), "an integer \"9223372036854775808\""},
                    {"+", I(pow2(64) - 1), I(1), kOverflow},
                    {"-", I(-pow2(63)), I(1), kOverflow},
                    {"*", I(pow2(100)), I(pow2(100)), kOverflow},
                    {"/", I(-7), I(2), "an integer -3"},
                    {"%", I(-7), I(2), "an integer -1"},
                    {"/", I(7), I(0), "division by zero [Q113]"},
                    {"%", I(7), I(0), "division by zero [Q113]"},
                    {"<<", I(1), I(63), "an integer \"9223372036854775808\""},
                    {"<<", I(1), I(64), kOverflow},
                    {"<<", I(1), I(-1), kOverflow},
                    {"<<", I(3), I(63), kOverflow},
                    {">>", I(-8), I(1), "an integer -4"},
                    {">>", I(1), I(200), kOverflow},
                    {">>", I(-1), I(127), "an integer -1"},
                    {"**", I(2), I(-1), "a float 0.5"},
                    {"**", I(0), I(0), "an integer 1"},
                    {"**", I(3), I(40), "an integer \"12157665459056928801\""},
                    {"**", I(3), I(41), kOverflow},
                    {"**", I(pow2(64) - 1), I(1), "an integer \"18446744073709551615\""},
                    {"**", I(-2), I(63), "an integer -9223372036854775808"},
                    {"**", I(2), I(4294967296), "2 ** 4294967296: the exponent is not a small non-negative integer [Q112]"},
                    {"^", I(6), I(3), "an integer 5"},
                    {"&", I(6), I(3), "an integer 2"},
                    {"|", B(true), I(6), "an integer 7"},
                    {"+", B(true), B(true), "an integer 2"},
                    {"+", Bits("101"), I(1), "an integer 6"},
                    {"<", I(-1), I(0), "a bool true"},
                    {">=", B(true), Bits("1"), "a bool true"},
                });
}

TEST(ElabBinop, RemainderSeen) {
  // One elaborator for all divisions: an exact one leaves the mark alone, 5 / 2 sets it, and a
  // later exact one must not take it back.
  BinopBench bench(kThree);
  EXPECT_EQ(bench.run("/", I(4), I(2)), "an integer 2");
  EXPECT_FALSE(bench.el->remainder_seen);
  EXPECT_EQ(bench.run("/", I(5), I(2)), "an integer 2");
  EXPECT_TRUE(bench.el->remainder_seen);
  EXPECT_EQ(bench.run("/", I(4), I(2)), "an integer 2");
  EXPECT_TRUE(bench.el->remainder_seen);  // never cleared here
}

TEST(ElabBinop, RealsAndComparisons) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 1.0 / 0 is infinite, which JSON cannot write, so it prints as null. The strings of 121 ones
  // are too long to read as a number: they still compare equal to each other, but neither order
  // nor add with an integer.
  check(kThree, {
                    {"+", F(1.0), I(2), "a float 3.0"},
                    {"/", F(1.0), I(0), "a float null"},
                    {"**", F(2.0), I(3), "a float 8.0"},
                    {"%", I(5), F(2.0), "`%` takes integers; write `mod(x, y)` for real numbers [Q110]"},
                    {"&", F(5.0), I(2), "`&` does not apply to real numbers [Q110]"},
                    {"==", F(2.0), I(2), "a bool true"},
                    {"==", F(nan), F(nan), "a bool false"},
                    {"!=", F(nan), F(nan), "a bool true"},
                    {"<", C(1, 0), I(2), "a bool true"},
                    {"==", C(1, 1), I(1), "a complex number and an integer do not compare [Q110]"},
                    {"==", C(1, 1), C(1, 1), "a bool true"},
                    {"<", C(1, 1), C(1, 1), "a complex number and a complex number do not compare [Q110]"},
                    {"==", Bits("10"), Bits("010"), "a bool false"},
                    {"==", Bits(std::string(121, '1')), Bits(std::string(121, '1')), "a bool true"},
                    {"<", Bits(std::string(121, '1')), I(1), "bits and an integer do not compare [Q110]"},
                    {"+", Bits(std::string(121, '1')), I(1), "`+` does not combine bits and an integer [Q110]"},
                    {"+", Val{v::Array{}}, I(1), "`+` does not combine an array and an integer [Q110]"},
                });
}

TEST(ElabBinop, BitsAndComplex) {
  // The shifts by the lowest and highest 128-bit integers must clear the string without
  // overflowing while places are computed. Among the complex rows, (1 + 2i)(3 + 4i) is (3 - 8) +
  // (4 + 6)i, and the exponent 1025 is one past the largest accepted.
  check(kThree, {
                    {"<<", Bits("1011"), I(1), "bits \"0110\""},
                    {">>", Bits("1011"), I(1), "bits \"0101\""},
                    {"<<", Bits("1011"), I(-1), "bits \"0101\""},
                    {"<<", Bits("1011"), F(2.0), "bits \"1100\""},
                    {"<<", Bits("1011"), I(std::numeric_limits<i128>::min()), "bits \"0000\""},
                    {">>", Bits("1011"), I(std::numeric_limits<i128>::max()), "bits \"0000\""},
                    {"&", Bits("110"), Bits("011"), "bits \"010\""},
                    {"^", Bits("110"), Bits("011"), "bits \"101\""},
                    {"&", Bits("110"), Bits("0110"), "bits of 3 and 4 combined [Q110]"},
                    {"*", C(1, 2), C(3, 4), "a complex number {\"re\":-5.0,\"im\":10.0}"},
                    {"/", C(1, 0), C(0, 1), "a complex number {\"re\":0.0,\"im\":-1.0}"},
                    {"+", C(1, 2), I(1), "a complex number {\"re\":2.0,\"im\":2.0}"},
                    {"**", C(0, 1), I(2), "a complex number {\"re\":-1.0,\"im\":0.0}"},
                    {"**", C(0, 2), I(-1), "a complex number {\"re\":0.0,\"im\":-0.5}"},
                    {"**", C(0, 1), F(0.5), "`**` on complex numbers is not held [Q110]"},
                    {"**", C(0, 1), I(1025), "`**` on complex numbers is not held [Q110]"},
                    {"%", C(0, 1), I(2), "`%` on complex numbers is not held [Q110]"},
                    {"+", C(0, 1), Bits("1"), "a complex number and bits do not combine [Q110]"},
                });
}

TEST(ElabBinop, Angles) {
  BinopBench bench(kThree);
  // A failed `ASSERT_TRUE` returns from this lambda only, so a refusal ends one comparison and the
  // lines after it still run.
  const auto is = [&](std::string_view op, const Val& a, const Val& b, const Val& want) {
    auto r = bench.el->binop(op, a, b, bench.at());
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(*r, want) << op;
  };
  // Counts wrap at 2^width. At width 3, 7 + 2 is 9, which wraps to 1, and 2 - 7 is -5, which wraps
  // to 3. At width 4, 3 * -1 wraps to 13, with the integer on either side.
  is("+", A(3, 7), A(3, 2), A(3, 1));
  is("-", A(3, 2), A(3, 7), A(3, 3));
  // 5/8 of a turn over 3/16 of a turn is 10/16 over 3/16, and 10 / 3 is cut to 3.
  is("/", A(3, 5), A(4, 3), I(3));
  is("*", A(4, 3), I(-1), A(4, 13));
  is("*", I(-1), A(4, 3), A(4, 13));
  is("/", A(4, 3), I(2), A(4, 1));
  // Twice 2^64 - 1 is 2^65 - 2, which wraps at the full width to 2^64 - 2.
  is("*", A(64, ~std::uint64_t{0}), I(2), A(64, ~std::uint64_t{0} - 1));
  is("/", A(4, 3), I(pow2(64)), A(4, 0));
  // Different widths have no common count here, so the expected sum is in radians, without a
  // width.
  is("+", A(3, 1), A(4, 1), Ar(6.283185307179586 / 8 + 6.283185307179586 / 16));
  is("*", Ar(1.5), I(2), Ar(3.0));
  // With a float, or as a product of two angles, the angle is just its radians and the result is a
  // float.
  is("+", A(2, 1), F(1.0), F(std::get<v::Angle>(A(2, 1).kind).radians + 1.0));
  is("*", A(2, 1), F(0.5), F(std::get<v::Angle>(A(2, 1).kind).radians * 0.5));
  is("*", A(2, 1), A(2, 1), F(std::get<v::Angle>(A(2, 1).kind).radians * std::get<v::Angle>(A(2, 1).kind).radians));
  is("/", Ar(3.0), A(2, 1), F(3.0 / std::get<v::Angle>(A(2, 1).kind).radians));
  // The two refusals differ in wording: an angle with a count of zero is named as such, an integer
  // zero is not.
  EXPECT_EQ(bench.run("/", A(3, 5), A(4, 0)), "division by an angle of zero [Q113]");
  EXPECT_EQ(bench.run("/", A(3, 5), I(0)), "division by zero [Q113]");
}

TEST(ElabBinop, CaretByVersion) {
  const std::string int_caret =
      "in an integer expression, write `**` for a power (`^` is a power in OpenQASM 2 and exclusive or in OpenQASM 3) "
      "[Q119]";
  // Bits are refused like integers when no version is stated: "1" ^ "1" would be 1 as a power but
  // zero as exclusive or.
  check(kUnstated, {{"^", I(2), I(3), int_caret}, {"^", Bits("1"), Bits("1"), int_caret}});
  check(kTwo, {{"^", I(2), I(3), "an integer 8"}, {"^", F(2.0), I(3), "a float 8.0"}});
  check(kThree, {{"^", F(2.0), I(3),
                  "OpenQASM 3 reads `^` as exclusive or, which real numbers do not have; write `**` for a power [Q119]"}});

  BinopBench bench(kUnstated);
  // Five readings of `^` as a power must leave a single note, not one for each call.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bench.run("^", F(2.0), I(3)), "a float 8.0");
  ASSERT_EQ(bench.el->notes.size(), 1u);
  EXPECT_EQ(bench.el->notes[0].code(), "Q120");
  EXPECT_EQ(bench.el->notes[0].message(), "`^` read as a power, as OpenQASM 2 reads it; OpenQASM 3 writes `**`");
}

// Operands at the edges of every range: each must give a value or a refusal,
// never undefined behaviour (the sanitizer build aborts on any).
TEST(ElabBinop, ExtremeOperandsAreDefined) {
  // Both lie far outside the range that arithmetic results are held to, but `binop` does not check
  // its operands against it.
  const i128 lo = std::numeric_limits<i128>::min();
  const i128 hi = std::numeric_limits<i128>::max();
  // 64 and 128 are one past the largest amounts accepted by the left and right shift of integers.
  // The 64-bit angle holds its largest count, and the bits are one shorter than the 121 refused as
  // a number elsewhere in these tests.
  const std::vector<Val> operands = {I(lo), I(hi), I(-1), I(0), I(64), I(128), I(-pow2(63)), I(pow2(64) - 1),
                                     F(std::numeric_limits<double>::quiet_NaN()), F(1e308), A(64, ~std::uint64_t{0}),
                                     A(1, 1), Bits(std::string(120, '1')), C(0, 0)};
  const char* ops[] = {"+", "-", "*", "/", "%", "**", "^", "&", "|", "<<", ">>", "==", "<"};
  BinopBench bench(kThree);
  // 14 operands on each side and 13 operators make 2548 calls on one elaborator. The results are
  // dropped; only the two cases after the loop have their outcome compared.
  for (const Val& a : operands)
    for (const Val& b : operands)
      for (const char* op : ops) (void)bench.el->binop(op, a, b, bench.at());
  // The quotient would be 2^127, one more than the type can hold.
  EXPECT_EQ(bench.run("/", I(lo), I(-1)), kOverflow);
  EXPECT_EQ(bench.run("%", I(lo), I(-1)), "an integer 0");
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
