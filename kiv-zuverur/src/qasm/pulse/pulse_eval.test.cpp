/*
 * Checks calibration values directly on the lowering class, without reading a whole program:
 * expressions, typed declarations, whole-sample durations and global names. An expression is cut
 * into tokens, parsed and evaluated in turn, and the first stage to refuse supplies the text that
 * is compared. The refusal tables hold full messages with their codes, so a change of wording has
 * to be made here too.
 */
#include <gtest/gtest.h>

#include "qasm/pulse/pulse_lower.hpp"

namespace kiv_zuverur::qasm::pulse {
namespace {

// The value of one expression at the program level, or its refusal.
struct Evaluated {
  std::optional<V> value;
  std::string refused;
};

// Builds a new Lower for each expression, so no case sees names left by another. The default dt of
// 0.5 ns makes samples differ from nanoseconds, so a missing division by dt would show: `80ns`
// must give 160.
Evaluated pulse_value_of(const std::string& source, double dt_ns = 0.5) {
  Options options;
  options.dt_ns = dt_ns;
  Lower lower(source, options);
  auto tokens = tokens_at(source, 0, source.size());
  if (!tokens.ok()) return {std::nullopt, tokens.error().to_string()};
  // The location given here is used only if there are no tokens at all; other refusals take theirs
  // from the tokens.
  auto e = lower.expr(*tokens, ast::Loc{});
  if (!e.ok()) return {std::nullopt, e.error().to_string()};
  // With no locals and no globals declared, the built-in constants are the only names an
  // expression can use.
  auto v = lower.eval(*e, Locals{});
  if (!v.ok()) return {std::nullopt, v.error().to_string()};
  return {*v, ""};
}

TEST(PulseEval, Values) {
  using K = V::Kind;
  struct Case {
    std::string text;
    K kind;
    double re;
    // Defaults to 0, so the number and duration cases also check that their imaginary part stays
    // 0, which mixed complex arithmetic depends on.
    double im = 0.0;
  };
  // Results are compared for exact equality, which suits these cases: 2^53, 2^64 and 0.25 are all
  // exact as doubles. The first two also sit right on the limits for literals and exponents.
  const std::vector<Case> cases = {
      {"80ns", K::Duration, 160},
      {"1us", K::Duration, 2000},
      {"100dt", K::Duration, 100},
      {"9007199254740992", K::Number, 9007199254740992.0},
      {"2 ** 64", K::Number, 18446744073709551616.0},
      {"5 ** 0", K::Number, 1},
      {"0 ** 0", K::Number, 1},
      {"2 ** -2", K::Number, 0.25},
      {"40dt * 2", K::Duration, 80},
      {"2 * 40dt", K::Duration, 80},
      {"40dt / 2dt", K::Number, 20},
      {"40dt / 4 - 2dt", K::Duration, 8},
      {"(1 + 2im) * (3 - 1im)", K::Complex, 5, 5},
      {"(1 + 2im) / (1 - 1im)", K::Complex, -0.5, 1.5},
      {"-(2 - 3im)", K::Complex, -2, 3},
      {"complex(2)", K::Complex, 2, 0},
      {"float(pi) - π", K::Number, 0},
      {"euler", K::Number, 2.718281828459045},
      {"1 - 2 - 3", K::Number, -4},
  };
  for (const Case& c : cases) {
    const Evaluated got = pulse_value_of(c.text);
    ASSERT_TRUE(got.value) << c.text << ": " << got.refused;
    EXPECT_EQ(got.value->kind, c.kind) << c.text;
    EXPECT_EQ(got.value->re, c.re) << c.text;
    EXPECT_EQ(got.value->im, c.im) << c.text;
  }
  // A comparison gives a boolean, whose result is in `truth`, so it does not fit the table above.
  const Evaluated tau = pulse_value_of("pi * 2 == tau");
  ASSERT_TRUE(tau.value);
  EXPECT_TRUE(tau.value->truth);
}

TEST(PulseEval, Refusals) {
  struct Case {
    std::string text;
    std::string refused;
  };
  // Several cases lie just past an accepted one, such as 2^53 + 1 for literals and 65 for
  // exponents. Others pair an operator with kinds it does not take, to reach the refusal at the
  // end of arith.
  const std::vector<Case> cases = {
      {"9007199254740993",
       "line 1: 9007199254740993 is past 2^53, the largest whole number a calibration holds exactly [Q112]"},
      {"2 ** 65", "line 1: a power in a calibration has a whole exponent of at most 64 (write sqrt for a square root) [Q455]"},
      {"2 ** 0.5", "line 1: a power in a calibration has a whole exponent of at most 64 (write sqrt for a square root) [Q455]"},
      {"0 ** -1", "line 1: division by zero [Q113]"},
      {"1im / 0", "line 1: division by zero [Q113]"},
      {"1 / -0.0", "line 1: division by zero [Q113]"},
      {"2 / 40dt", "line 1: `/` between a number and a duration [Q110]"},
      {"1 + true", "line 1: `+` between a number and a boolean [Q110]"},
      {"40dt * 2dt", "line 1: `*` between a duration and a duration [Q110]"},
      {"5 % 2", "line 1: `%` between a number and a number [Q110]"},
      {"1im < 2", "line 1: `<` between a complex number and a number [Q110]"},
      {"!1", "line 1: `!` does not apply to a number [Q110]"},
      {"int(3.0)", "line 1: a cast of a number to int in a calibration [Q123]"},
      {"nothing",
       "line 1: nothing is not declared: a calibration names the ports, frames, waveforms and values its `cal` blocks "
       "declare, and its own parameters [Q102]"},
      {"\"text\"",
       "line 1: an expression a calibration does not take: numbers, durations, names, arithmetic, sin, cos, sqrt, "
       "exp, the waveform templates and captures [Q455]"},
  };
  for (const Case& c : cases) EXPECT_EQ(pulse_value_of(c.text).refused, c.refused) << c.text;
}

// The source text is only there to build the Lower; typed() receives finished values and reads no
// tokens.
TEST(PulseEval, TypedDeclarations) {
  const std::string source = "x";
  const Options options;
  Lower lower(source, options);
  struct Case {
    std::string type;
    V value;
    std::string refused;
  };
  // An empty text means the value is accepted. Negative zero must pass as a uint because it is not
  // below 0.
  const std::vector<Case> cases = {
      {"int", V::number(2.5), "line 1: an int is a whole number, not 2.5 [Q112]"},
      {"uint", V::number(-1), "line 1: an uint is a whole number from 0, not -1 [Q112]"},
      {"float", V::duration(10), "line 1: a float is declared with a duration [Q110]"},
      {"waveform", V::number(1), "line 1: a waveform is declared with a number [Q456]"},
      {"uint", V::number(-0.0), ""},
      {"complex", V::number(2), ""},
  };
  for (const Case& c : cases) {
    auto got = lower.typed(c.type, c.value, ast::Loc{1, 1, 0, 1});
    EXPECT_EQ(got.ok() ? "" : got.error().to_string(), c.refused) << c.type;
  }
  // The table only shows that a number is accepted as complex; this checks that it really comes
  // back as one.
  auto z = lower.typed("complex", V::number(2), ast::Loc{});
  ASSERT_TRUE(z.ok());
  EXPECT_TRUE(z->is(V::Kind::Complex));
  EXPECT_EQ(z->re, 2.0);
}

TEST(PulseEval, DurationsBecomeWholeSamples) {
  const std::string source = "x";
  Options options;
  options.dt_ns = 0.5;
  Lower lower(source, options);
  const ast::Loc at{1, 1, 0, 1};
  struct Case {
    V value;
    std::string refused;
    // Compared only when the conversion succeeds, so the refused cases leave it at 0.
    std::uint64_t samples = 0;
  };
  // The first two cases lie on either side of the rounding slack: 20.6 is far from a whole count,
  // while 100.0000000001 is taken as 100. The value 4194305 is one past the most samples allowed.
  const std::vector<Case> cases = {
      {V::duration(20.6),
       "line 1: the delay is 20.6 samples at dt = 0.5 ns: a duration in a calibration is a whole number of samples "
       "(write it in dt) [Q458]"},
      {V::duration(100.0000000001), "", 100},
      {V::duration(-0.0), "", 0},
      {V::duration(-1), "line 1: the delay is -1 samples; a duration is 0 or more [Q458]"},
      {V::duration(4194305), "line 1: the delay is 4194305 samples; a schedule holds at most 4194304 [Q458]"},
      {V::number(3), "line 1: the delay is a duration: give it a unit (`160dt`, `80ns`) [Q406]"},
      {V::boolean(true), "line 1: the delay is a duration, not a boolean [Q110]"},
  };
  for (const Case& c : cases) {
    auto got = lower.samples(c.value, "the delay", at);
    EXPECT_EQ(got.ok() ? "" : got.error().to_string(), c.refused);
    if (got.ok()) {
      EXPECT_EQ(*got, c.samples);
    }
  }
}

// A second `amp` is refused even though its value differs, since only the name counts. A local
// handed straight to lookup does not pass through declare_global, so there `tau` may be taken and
// must win over the constant.
TEST(PulseEval, GlobalsRefuseBuiltInAndTakenNames) {
  const std::string source = "x";
  const Options options;
  Lower lower(source, options);
  const ast::Loc at{1, 1, 0, 1};
  ASSERT_TRUE(lower.declare_global("amp", V::number(1), at).ok());
  EXPECT_EQ(lower.declare_global("amp", V::number(2), at).error().to_string(), "line 1: amp is declared twice [Q101]");
  EXPECT_EQ(lower.declare_global("τ", V::number(2), at).error().to_string(), "line 1: τ is a built-in name [Q106]");
  EXPECT_EQ(lower.declare_global("$3", V::number(2), at).error().to_string(), "line 1: $3 is a built-in name [Q106]");
  // A local hides the constant of the same name.
  const auto local = lower.lookup("tau", Locals{Named{"tau", V::number(1.0)}});
  ASSERT_TRUE(local);
  EXPECT_EQ(local->re, 1.0);
}

}  // namespace
}  // namespace kiv_zuverur::qasm::pulse
