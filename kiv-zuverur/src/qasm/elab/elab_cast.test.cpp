/*
 * Checks the two ways a value changes type: casts written in the language, and the implicit
 * conversion done by `coerce`. An `Exprs` is built from source text, names are bound on it where
 * the source uses some, and `eval(n)` runs the statement at index n, while `coerce` takes a value
 * and a type directly. Both answer with one string, either the value in words or the refusal with
 * its code in brackets, so a test pins the wording as well as the outcome. Rounding that is
 * accepted leaves a note in `el->notes`.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "qasm/elab/elab_exprs.test.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using namespace testing_exprs;
namespace v = value::v;

// Builds a sized angle whose step number and radians agree: k steps of 2^w to the turn, so
// `angle(4, 5)` is 5/16 of 2π, 1.9634954084936207. `ldexp` gives 2^w as a double, which still
// works for a width of 64, where a 64-bit shift would be undefined.
Val angle(std::uint32_t w, std::uint64_t k) {
  return Val{v::Angle{w, k, static_cast<double>(k) / std::ldexp(1.0, static_cast<int>(w)) * 6.283185307179586}};
}

// Integers wrap to the width of the cast, while floats are truncated towards zero and then must
// fit. 300 cast to `int[8]` is 300 - 256 = 44, but 300.7 becomes 300 and is refused.
TEST(ElabCast, CastsOfKnownValues) {
  struct Case {
    std::string expr;
    std::string expected;
  };
  // Bits cast to a plain `int` bring their own length as the width, so "1111" is -1, yet `int[8]`
  // has room to spare and reads 15. A float is refused in two wordings: Q123 for `bit` without a
  // size, Q110 for `bit[2]`.
  const Case cases[] = {
      {"int[8](300)", "an integer 44"},
      {"int[8](200)", "an integer -56"},
      {"uint[4](-1)", "an integer 15"},
      {"uint(-1)", "an integer \"18446744073709551615\""},
      {"int(18446744073709551615)", "an integer -1"},
      {"int[8](300.7)", "300 does not fit in `int[8]`, the type of the cast [Q112]"},
      {"int[8](-3.9)", "an integer -3"},
      {"int(1e20)", "a float does not cast to `int` [Q123]"},
      {"uint(-2.5)", "the cast is a `uint`, and -2 is negative [Q112]"},
      {"int(true)", "an integer 1"},
      {"int(\"1111\")", "an integer -1"},
      {"int[8](\"1111\")", "an integer 15"},
      {"int[4](\"1111\")", "an integer -1"},
      {"uint(\"1111\")", "an integer 15"},
      {"bit[3](5)", "bits \"101\""},
      {"bit[3](-1)", "bits \"111\""},
      {"bit[130](-1)", "bits \"000" + std::string(127, '1') + "\""},
      {"bit(1.5)", "a float does not cast to `bit` [Q123]"},
      {"bit[2](1.5)", "`the cast` is bit[2]; a float does not fit it [Q110]"},
      {"bool(0.0)", "a bool false"},
      {"bool(-0.0)", "a bool false"},
      {"bool(2.5)", "a bool true"},
      {"float[32](\"1\")", "bits does not cast to `float[32]` [Q123]"},
      {"float(\"1\")", "bits does not cast to `float` [Q123]"},
      {"float(2)", "a float 2.0"},
      {"angle[4](\"0101\")", "an angle 1.9634954084936207"},
      {"angle[3](\"0101\")", "`the cast` is angle[3]; bits does not convert to it implicitly: cast it [Q110]"},
      {"duration(3)", "`the cast` is duration; an integer does not convert to it implicitly: cast it [Q110]"},
      {"duration(3ns)", "a duration \"3ns\""},
      {"complex(2)", "a complex number {\"re\":2.0,\"im\":0.0}"},
      {"int(1.5im)", "`the cast` is int; a complex number does not convert to it implicitly: cast it [Q110]"},
  };
  // The expression is streamed into the failure message, because the rows share one assertion and
  // the failing one could not be told apart by its line.
  for (const Case& c : cases) {
    Exprs x("y = " + c.expr + ";");
    EXPECT_EQ(x.eval(0), c.expected) << c.expr;
  }
}

// A sized angle casts through its step number: 5 of 16 reads as the integer 5 and as the bits
// 0101, and a bit register of another length is refused.
TEST(ElabCast, AnglesAndLongBitsInCasts) {
  Exprs x("y = uint(a); y = bit[4](a); y = bit[3](a); y = int(r); y = bool(a); y = uint(w); y = int(w);");
  // The source names `a`, `r` and `w` before they exist, so they must be bound here, ahead of the
  // first `eval`.
  x.var("a", angle(4, 5), Ty{Ty::Angle{4}});
  // An angle without a width has radians but no step number, so there is nothing for `int` to
  // read.
  x.var("r", Val{v::Angle{std::nullopt, 0, 1.0}}, Ty{Ty::Angle{}});
  // An integer here holds 120 bits; 121 is the first length that is refused.
  x.var("w", Val{v::Bits{std::vector<std::uint8_t>(121, 1)}}, Ty{Ty::Bit{121}});
  EXPECT_EQ(x.eval(0), "an integer 5");
  EXPECT_EQ(x.eval(1), "bits \"0101\"");
  EXPECT_EQ(x.eval(2), "`the cast` is bit[3]; an angle does not fit it [Q110]");
  EXPECT_EQ(x.eval(3), "an angle does not cast to `int` [Q123]");
  EXPECT_EQ(x.eval(4), "a bool true");
  EXPECT_EQ(x.eval(5), "too many bits to cast to an integer [Q123]");
  EXPECT_EQ(x.eval(6), "too many bits to cast to an integer [Q123]");
}

TEST(ElabCast, MeasuredBitsCastOnlyToWhatConditionsRead) {
  Exprs x("y = int(c); y = bool(c); y = bit[2](c); y = float(c); y = int(q); y = int(u);");
  x.el->bind("c", Binding{Binding::Bits{numbers({0, 1}), 0}});
  x.el->bind("q", Binding{Binding::Qubits{numbers({0})}});
  x.el->bind("u", Binding{Binding::Variable{std::nullopt, Ty{Ty::Int{}}, "`u` is an input given no value", 0}});
  // Marking bit 1 as written is enough to make the whole of `c` a run-time reference, although bit
  // 0 is not marked.
  x.el->written.insert(1);
  EXPECT_EQ(x.eval(0), "bit reference c");
  EXPECT_EQ(x.eval(1), "bit reference c");
  EXPECT_EQ(x.eval(2), "bit reference c");
  EXPECT_EQ(x.eval(3),
            "`c` holds measured bits, known only at run time; conditions read bits directly (`if (c == 3)`), and no "
            "other run-time value is held [Q306]");
  EXPECT_EQ(x.eval(4), "qubits q");
  EXPECT_EQ(x.eval(5), "unknown: `u` is an input given no value");
  // With the marks cleared `c` is known again, and the same statements now give values. The cast
  // to `float` is still refused, but for its type (Q123) and no longer for its timing (Q306).
  x.el->written.clear();
  x.el->ones.insert(0);
  EXPECT_EQ(x.eval(0), "an integer 1");  // bits 01 settled: the top bit is not set
  EXPECT_EQ(x.eval(3), "bits does not cast to `float` [Q123]");
}

// Conversion without a cast keeps an integer's value or refuses it: 300 into `int[8]` is an error
// here, where the cast gave 44.
TEST(ElabCoerce, Integers) {
  Exprs x("y = 0;");
  EXPECT_EQ(x.coerce(value::int_val(300), Ty{Ty::Int{8}}), "300 does not fit in `int[8]`, the type of x [Q112]");
  EXPECT_EQ(x.coerce(value::int_val(-128), Ty{Ty::Int{8}}), "an integer -128");
  EXPECT_EQ(x.coerce(value::int_val(-1), Ty{Ty::Uint{}}, "y"), "y is a `uint`, and -1 is negative [Q112]");
  // 2^64 - 1 is the last value a plain `uint` takes; 2^63, tried next, is one past the end of a
  // plain `int`.
  EXPECT_EQ(x.coerce(value::int_val((value::i128{1} << 64) - 1), Ty{Ty::Uint{}}), "an integer \"18446744073709551615\"");
  EXPECT_EQ(x.coerce(value::int_val(value::i128{1} << 63), Ty{Ty::Int{}}),
            "9223372036854775808 does not fit in `int`, the type of x [Q112]");
  EXPECT_EQ(x.coerce(value::float_val(2.0), Ty{Ty::Int{}}),
            "`x` is int; a float does not convert to it implicitly: cast it [Q110]");
  EXPECT_EQ(x.coerce(Val{v::Bits{{1, 0, 1}}}, Ty{Ty::Uint{3}}), "an integer 5");
  // One signed bit covers -1 and 0, so true, which converts to 1, does not fit.
  EXPECT_EQ(x.coerce(value::bool_val(true), Ty{Ty::Int{1}}), "1 does not fit in `int[1]`, the type of x [Q112]");
  // The bits are all zero, so the value would fit; the refusal goes by their number.
  EXPECT_EQ(x.coerce(Val{v::Bits{std::vector<std::uint8_t>(121, 0)}}, Ty{Ty::Int{}}),
            "`x` is int, and 121 bits are more than an integer here holds (120): cast a slice of them [Q112]");
  EXPECT_EQ(x.coerce(angle(4, 1), Ty{Ty::Int{}}), "`x` is int; an angle does not convert to it implicitly: cast it [Q110]");

  // OpenQASM 2 reads number literals as floats, so whole floats store into integers.
  Exprs two("y = 0;", kTwo);
  EXPECT_EQ(two.coerce(value::float_val(2.0), Ty{Ty::Int{}}), "an integer 2");
  EXPECT_EQ(two.coerce(value::float_val(2.5), Ty{Ty::Int{}}),
            "`x` is int; a float does not convert to it implicitly: cast it [Q110]");
  // 1e300 is whole, so it gets past that test and is held at the largest 128-bit integer, 2^127 -
  // 1, before the range check refuses it. That is why the message names a number other than the
  // one given.
  EXPECT_EQ(two.coerce(value::float_val(1e300), Ty{Ty::Int{}}),
            "170141183460469231731687303715884105727 does not fit in `int`, the type of x [Q112]");
  EXPECT_EQ(two.coerce(value::float_val(std::numeric_limits<double>::infinity()), Ty{Ty::Int{}}),
            "`x` is int; a float does not convert to it implicitly: cast it [Q110]");
}

// A narrower float type accepts a value it can't hold exactly, and note Q121 tells how far the
// value moved.
TEST(ElabCoerce, FloatsRoundWithANote) {
  Exprs x("y = 0;");
  EXPECT_EQ(x.coerce(value::float_val(0.1), Ty{Ty::Float{32}}, "f"), "a float 0.10000000149011612");
  // The assertion ends the test here if no note was made, since reading `notes[0]` from an empty
  // list is undefined.
  ASSERT_EQ(x.el->notes.size(), 1u);
  EXPECT_EQ(x.el->notes[0].message(),
            "f is a `float[32]`: 0.1 is held as 0.10000000149011612, 1.4901161138336505e-9 away");
  EXPECT_EQ(x.el->notes[0].code(), "Q121");
  // 0.5 and 3 are exact in binary, so no note is added and the count checked below stays at 1.
  EXPECT_EQ(x.coerce(value::float_val(0.5), Ty{Ty::Float{32}}), "a float 0.5");
  EXPECT_EQ(x.coerce(value::int_val(3), Ty{Ty::Float{}}), "a float 3.0");
  EXPECT_EQ(x.el->notes.size(), 1u);

  // The largest `float[16]` is 65504, so 70000 becomes infinity, which the description writes as
  // null.
  EXPECT_EQ(x.coerce(value::float_val(70000.0), Ty{Ty::Float{16}}, "h"), "a float null");
  EXPECT_EQ(x.el->notes.back().message(), "h is a `float[16]`: 70000 is held as inf, inf away");
  EXPECT_EQ(x.coerce(value::float_val(0.1), Ty{Ty::Float{16}}), "a float 0.0999755859375");
  // The step after 65504 would be 65536, and the midpoint is 65520; 65519 lies below it and rounds
  // down.
  EXPECT_EQ(x.coerce(value::float_val(65519.0), Ty{Ty::Float{16}}), "a float 65504.0");
  // The smallest `float[16]` above zero is 2^-24, about 5.96e-8. 1e-8 is under half of that and
  // becomes 0, while 6e-8 rounds to it.
  EXPECT_EQ(x.coerce(value::float_val(1e-8), Ty{Ty::Float{16}}), "a float 0.0");
  EXPECT_EQ(x.coerce(value::float_val(6e-8), Ty{Ty::Float{16}}), "a float 5.960464477539063e-08");
  EXPECT_EQ(x.coerce(value::float_val(-1e300), Ty{Ty::Float{32}}), "a float null");
  // This is the midpoint between the largest `float[32]` and 2^128, and the tie goes to infinity.
  // The next double below it, tried after this, rounds back to the largest finite value.
  EXPECT_EQ(x.coerce(value::float_val(3.4028235677973366e38), Ty{Ty::Float{32}}), "a float null");
  EXPECT_EQ(x.coerce(value::float_val(3.4028235677973362e38), Ty{Ty::Float{32}}), "a float 3.4028234663852886e+38");
  EXPECT_EQ(x.coerce(Val{v::Complex{0.1, 1.0}}, Ty{Ty::Complex{32}}),
            "a complex number {\"re\":0.10000000149011612,\"im\":1.0}");
  EXPECT_EQ(x.coerce(Val{v::Bits{{1}}}, Ty{Ty::Float{}}),
            "`x` is float; bits does not convert to it implicitly: cast it [Q110]");
}

TEST(ElabCoerce, AnglesRoundToTheirSteps) {
  Exprs x("y = 0;");
  // Two bits give four steps of π/2. 3 rad is 1.91 steps, so it goes to step 2, which is π.
  EXPECT_EQ(x.coerce(value::float_val(3.0), Ty{Ty::Angle{2}}, "a"), "an angle 3.141592653589793");
  ASSERT_EQ(x.el->notes.size(), 1u);
  EXPECT_EQ(x.el->notes[0].message(),
            "a is an `angle[2]`: 3 rad is held as 3.141592653589793 rad (2 of 2^2 turns), 1.4159265358979323e-1 rad "
            "away");
  EXPECT_EQ(x.coerce(value::float_val(3.141592653589793), Ty{Ty::Angle{2}}, "b"), "an angle 3.141592653589793");
  EXPECT_EQ(x.el->notes.size(), 1u);

  // 6.28 rad is 255.87 of 256 steps: it rounds to 256, a full turn, and wraps to step 0. The note
  // is compared without its closing distance.
  auto r = x.el->coerce(value::float_val(6.28), Ty{Ty::Angle{8}}, "c", x.at());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, (Val{v::Angle{8, 0, 0.0}}));
  EXPECT_EQ(x.el->notes.back().message().substr(0, 62), "c is an `angle[8]`: 6.28 rad is held as 0 rad (0 of 2^8 turns)");

  // -π/2 is step -1, which modulo 4 is step 3.
  r = x.el->coerce(value::float_val(-1.5707963267948966), Ty{Ty::Angle{2}}, "d", x.at());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(std::get<v::Angle>(r->kind).k, 3u);
  r = x.el->coerce(value::float_val(1.0), Ty{Ty::Angle{64}}, "e", x.at());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(std::get<v::Angle>(r->kind).k, 2935890503282001408u);

  EXPECT_EQ(x.coerce(angle(4, 5), Ty{Ty::Angle{4}}), "an angle 1.9634954084936207");
  // Dropping the width drops the step number too: k is 0 and the radians alone carry the angle.
  r = x.el->coerce(angle(4, 5), Ty{Ty::Angle{}}, "f", x.at());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, (Val{v::Angle{std::nullopt, 0, 1.9634954084936207}}));
  r = x.el->coerce(value::float_val(100.0), Ty{Ty::Angle{}}, "g", x.at());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, (Val{v::Angle{std::nullopt, 0, 100.0}}));  // no reduction without a width
  EXPECT_EQ(x.coerce(value::bool_val(true), Ty{Ty::Angle{4}}),
            "`x` is angle[4]; a bool does not convert to it implicitly: cast it [Q110]");
  EXPECT_EQ(x.coerce(value::float_val(std::nan("")), Ty{Ty::Angle{4}}), "x is an `angle[4]`, and NaN rad is not an angle [Q110]");
}

TEST(ElabCoerce, BoolsBitsDurationsAndArrays) {
  Exprs x("y = 0;");
  // 8 is 1000 in binary and needs four bits; 7 fills three exactly. -1 is refused as well, though
  // the cast `bit[3](-1)` gives 111.
  EXPECT_EQ(x.coerce(value::int_val(8), Ty{Ty::Bit{3}}, "c"), "`c` is bit[3]; an integer does not fit it [Q110]");
  EXPECT_EQ(x.coerce(value::int_val(7), Ty{Ty::Bit{3}}, "c"), "bits \"111\"");
  EXPECT_EQ(x.coerce(value::int_val(-1), Ty{Ty::Bit{3}}, "c"), "`c` is bit[3]; an integer does not fit it [Q110]");
  EXPECT_EQ(x.coerce(value::bool_val(true), Ty{Ty::Bit{}}, "b"), "bits \"1\"");
  EXPECT_EQ(x.coerce(value::bool_val(true), Ty{Ty::Bit{2}}, "d"), "`d` is bit[2]; a bool does not fit it [Q110]");
  // Bits are stored lowest first and printed highest first, so {1, 0} reads "01".
  EXPECT_EQ(x.coerce(Val{v::Bits{{1, 0}}}, Ty{Ty::Bit{2}}), "bits \"01\"");
  EXPECT_EQ(x.coerce(Val{v::Bits{{1, 0}}}, Ty{Ty::Bit{3}}), "`x` is bit[3]; bits does not fit it [Q110]");
  // 2^127 - 1 fills 127 of the 200 bits and leaves 73 leading zeros. The 80 characters compared
  // are the six of the opening, the zeros and the first 1.
  EXPECT_EQ(x.coerce(value::int_val(std::numeric_limits<i128>::max()), Ty{Ty::Bit{200}}).substr(0, 80),
            "bits \"" + std::string(73, '0') + "1");

  // NaN does not equal zero, so it counts as true.
  EXPECT_EQ(x.coerce(value::float_val(std::nan("")), Ty{Ty::Bool{}}), "a bool true");
  EXPECT_EQ(x.coerce(Val{v::Bits{{0, 1}}}, Ty{Ty::Bool{}}), "a bool true");
  EXPECT_EQ(x.coerce(Val{v::Complex{1, 0}}, Ty{Ty::Bool{}}),
            "`x` is bool; a complex number does not convert to it implicitly: cast it [Q110]");

  const Val ten{v::Duration{Duration{Duration::Unit::Nanoseconds, 10.0, ""}}};
  EXPECT_EQ(x.coerce(ten, Ty{Ty::Duration{}}), "a duration \"10ns\"");
  EXPECT_EQ(x.coerce(ten, Ty{Ty::Stretch{}}), "a duration \"10ns\"");
  EXPECT_EQ(x.coerce(value::float_val(10.0), Ty{Ty::Duration{}}),
            "`x` is duration; a float does not convert to it implicitly: cast it [Q110]");
  const Ty ints{Ty::Array{std::make_shared<const Ty>(Ty{Ty::Int{}}), {2}}};
  EXPECT_EQ(x.coerce(value::int_val(1), ints),
            "`x` is array[int, 2]; an integer does not convert to it implicitly: cast it [Q110]");
}

// Casts at the edges of every range give a value or a refusal, never
// undefined behaviour (the sanitizer build aborts on any).
TEST(ElabCast, ExtremeOperandsAreDefined) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Val> values = {value::int_val(std::numeric_limits<i128>::min()),
                                   value::int_val(std::numeric_limits<i128>::max()),
                                   value::float_val(std::nan("")),
                                   value::float_val(inf),
                                   value::float_val(-inf),
                                   value::float_val(1.7e19),
                                   value::float_val(-1e308),
                                   value::float_val(5e-324),
                                   angle(64, ~std::uint64_t{0}),
                                   Val{v::Angle{std::nullopt, 0, 1e308}},
                                   Val{v::Bits{std::vector<std::uint8_t>(120, 1)}},
                                   Val{v::Bits{std::vector<std::uint8_t>(64, 1)}}};
  const std::vector<Ty> types = {Ty{Ty::Int{}},      Ty{Ty::Int{1}},     Ty{Ty::Uint{64}},   Ty{Ty::Uint{1}},
                                 Ty{Ty::Float{16}},  Ty{Ty::Float{32}},  Ty{Ty::Angle{64}},  Ty{Ty::Angle{1}},
                                 Ty{Ty::Bit{1}},     Ty{Ty::Bit{200}},   Ty{Ty::Complex{16}}, Ty{Ty::Bool{}}};
  // The results of the loop are dropped on purpose: it passes when the conversions run to their
  // end, whatever they answer.
  Exprs x("y = 0;");
  for (const Val& val : values)
    for (const Ty& ty : types) (void)x.el->coerce(val, ty, "x", x.at());
  EXPECT_EQ(x.coerce(value::float_val(std::nan("")), Ty{Ty::Float{32}}), "a float null");

  // `~` of 2^127 - 1 is -2^127, the smallest 128-bit integer, here cast to a single bit.
  const char* casts[] = {"int(0.0 / 0.0)", "uint[64](1.7e19)", "int[64](-1.7e19)", "uint(-1.0 / 0.0)",
                         "int[1](~170141183460469231731687303715884105727)", "bit[64](-1)"};
  for (const char* c : casts) {
    Exprs e(std::string("y = ") + c + ";");
    (void)e.eval(0);
  }
  Exprs nan_cast("y = int(0.0 / 0.0);");
  EXPECT_EQ(nan_cast.eval(0), "a float does not cast to `int` [Q123]");
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
