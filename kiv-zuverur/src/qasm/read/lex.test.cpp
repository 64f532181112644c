/*
 * Checks the lexer by feeding it short program texts and comparing the tokens or the diagnostic
 * with values written out by hand. Three helpers carry most tests: one returns tokens with their
 * places, one keeps just their kinds, one returns the diagnostic of a text that must be refused.
 * Small builders make the expected tokens. Near the end, random texts from fixed seeds go through
 * two checkers that test general facts instead of exact output, and a last test lexes very long
 * runs of one construct.
 */
#include "qasm/read/lex.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <ostream>

#include "splitmix.hpp"

namespace kiv_zuverur::qasm::lex {

// Failures show tokens as the lexer writes them back.
void PrintTo(const Tok& t, std::ostream* os) { *os << "Tok#" << t.value.index() << "{" << text(t) << "}"; }

namespace {

using diag::Location;

// A refusal is recorded as a test failure and gives an empty list, so the test goes on running.
// Callers that index the list must therefore assert its size first, or an unexpected refusal would
// turn into a read past the end.
std::vector<Token> tokens(std::string_view src) {
  auto r = lex(src);
  if (!r.ok()) {
    ADD_FAILURE() << "refused " << src << ": " << r.error().to_string();
    return {};
  }
  return std::move(r).value();
}

// Drops the places, so a comparison of these lists says nothing about line, column or offsets. An
// unexpected refusal shows up as an empty list next to the failure that `tokens` has recorded.
std::vector<Tok> kinds(std::string_view src) {
  std::vector<Tok> out;
  for (Token& t : tokens(src)) out.push_back(std::move(t.kind));
  return out;
}

diag::Diagnostic refusal(std::string_view src) {
  auto r = lex(src);
  if (r.ok()) {
    ADD_FAILURE() << "read " << src;
    return diag::Diagnostic("", "Q000");
  }
  return std::move(r).error();
}

Tok ident(std::string s) { return Tok::Ident{std::move(s)}; }
// `s` dies when this returns, yet the token stays valid: `Tok::Sym` is made to hold a view of the
// lexer's fixed copy of the symbol, not of the text passed in. A text outside the 47 symbols must
// not be passed.
Tok sym(std::string s) { return Tok::Sym{std::move(s)}; }
Tok integer(u128 v) { return Tok::Int{v}; }
Tok real(double v) { return Tok::Float{v}; }

TEST(Lex, VersionHead) {
  const auto t = tokens("OPENQASM 3.0;");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].kind, ident("OPENQASM"));
  EXPECT_EQ(t[1].kind, real(3.0));
  EXPECT_EQ(text(t[1].kind), "3.0");
  EXPECT_EQ(t[2].kind, sym(";"));
  // Columns count from 1 and offsets from 0, and the end is exclusive: `OPENQASM` fills bytes 0 to
  // 7 and the space byte 8, so `3.0` begins at column 10, byte 9, and ends at 12.
  EXPECT_EQ((std::array{t[1].line, t[1].column, t[1].start, t[1].end}), (std::array<std::size_t, 4>{1, 10, 9, 12}));
}

TEST(Lex, EmptyAndBlankTextsGiveNoTokens) {
  // The last text shows that spaces refused between tokens may stand inside a comment.
  for (std::string_view src : {"", "  \n\t", "// only a comment", "/* a */ /* b */", " \t\r\n", "// \u00a0\u3000"}) {
    EXPECT_TRUE(tokens(src).empty()) << src;
  }
}

// The blanks are spaces, tabs and line breaks; every other space is refused
// at its place, named, whether it stands alone, between tokens or before a
// number's unit.
TEST(Lex, SpacesOtherThanTheLanguagesBlanksAreRefused) {
  struct Case {
    std::string_view src;
    std::size_t column;
    std::string_view kind;
  };
  // Columns count characters, not bytes: in the `delay` case the two-byte no-break space is the
  // tenth character, between the number and its unit. The `defcal` case shows that the header of a
  // verbatim statement is held to the same rule, unlike its body.
  const Case cases[] = {
      {"\u00a0", 1, "a no-break space"},
      {"x\u00a0q;", 2, "a no-break space"},
      {"x q;\u3000", 5, "an ideographic space"},
      {"x\u2003q;", 2, "a typographic space"},
      {"x\u202fq;", 2, "a narrow no-break space"},
      {"x q;\vx q;", 5, "a vertical tab"},
      {"x q;\fx q;", 5, "a form feed"},
      {"x q;\u2028", 5, "a line separator"},
      {"x q;\u2029", 5, "a paragraph separator"},
      {"x q;\u0085", 5, "a next-line character"},
      {"x q;\u205f", 5, "a mathematical space"},
      {"x q;\u1680", 5, "an ogham space mark"},
      {"delay[100\u00a0ns] q;", 10, "a no-break space"},
      {"defcal x\u00a0$0 { }", 9, "a no-break space"},
  };
  for (const Case& c : cases) {
    const auto r = lex(c.src);
    ASSERT_FALSE(r.ok()) << c.src;
    EXPECT_EQ(r.error().code(), "Q001") << c.src;
    ASSERT_TRUE(r.error().location()) << c.src;
    EXPECT_EQ(r.error().location()->column, c.column) << c.src;
    EXPECT_EQ(r.error().location()->length, 1u) << c.src;
    EXPECT_NE(r.error().message().find(c.kind), std::string::npos) << r.error().message();
  }
  EXPECT_EQ(lex("x\u00a0q;").error().message(),
            "unexpected character '\\u{a0}', a no-break space: the language separates tokens with spaces, tabs and "
            "line breaks alone");
  // Inside comments, strings and a calibration's body any character stands.
  for (std::string_view src : {"x q; // \u00a0", "/* \u3000 */ x q;", "include \"a\u00a0b\";", "cal { \u00a0 }",
                               "pragma a\u00a0b", "x\tq;\r\n"}) {
    EXPECT_TRUE(lex(src).ok()) << src;
  }
}

TEST(Lex, IntegersInEveryBase) {
  // A leading zero does not select octal: `007` is decimal 7, and base 8 needs `0o`. The prefix
  // letters are read in either case.
  const std::vector<std::pair<std::string_view, u128>> cases = {
      {"0x1F", 31}, {"0X1f", 31}, {"0o17", 15},  {"0O17", 15}, {"0b1010", 10}, {"0B1", 1},
      {"1_000", 1000}, {"0", 0},  {"007", 7},    {"0xf_f", 255}, {"0b1_0", 2},
  };
  for (const auto& [src, value] : cases) {
    EXPECT_EQ(kinds(src), std::vector<Tok>{integer(value)}) << src;
  }
  // With no binary digit after `0b`, the number ends at the `0` and the rest becomes a word. Once
  // a binary digit has been read the outcome differs: `0b12` is refused as a whole in the test of
  // numbers that do not read.
  EXPECT_EQ(kinds("0b2"), (std::vector<Tok>{integer(0), ident("b2")}));
  EXPECT_EQ(kinds("2x"), (std::vector<Tok>{integer(2), ident("x")}));
}

TEST(Lex, IntegersUpToTheLargest128BitValue) {
  // This is 2^128 - 1, all 128 bits set, which is why `~u128{0}` is the expected value. The
  // hexadecimal spelling below reaches the same value with 32 digits of 4 bits each.
  const std::string max = "340282366920938463463374607431768211455";
  const auto t = kinds(max);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0], integer(~u128{0}));
  EXPECT_EQ(text(t[0]), max);
  EXPECT_EQ(kinds("0xffffffff_ffffffff_ffffffff_ffffffff"), std::vector<Tok>{integer(~u128{0})});
  EXPECT_EQ(text(integer(0)), "0");

  // A decimal integer past it is kept as written, for the reading to refuse
  // where it is read (or to name a narrower limit first); with a unit or
  // `im`, or in another base, it is refused here.
  const std::string over = "340282366920938463463374607431768211456";
  // One past the limit, then a longer number with underscores. The second must come back without
  // its underscores, while a place still covers the source text as written.
  const auto wide = tokens(over + " 1_000_0000000000000000000000000000000000000");
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0].kind, Tok(Tok::Wide{over}));
  EXPECT_EQ(text(wide[0].kind), over);
  EXPECT_EQ((std::array{wide[0].line, wide[0].column, wide[0].start, wide[0].end}),
            (std::array<std::size_t, 4>{1, 1, 0, 39}));
  EXPECT_EQ(wide[1].kind, Tok(Tok::Wide{"10000000000000000000000000000000000000000"}));
  // The message and the location cover the digits alone, without the unit: the length below is 39
  // although `im` makes the text 41 characters long.
  EXPECT_EQ(refusal(over + "ns").to_string(),
            "line 1: a number that does not read: 340282366920938463463374607431768211456 [Q002]");
  EXPECT_EQ(refusal(over + "im").location(), (Location{1, 1, 39}));
  // One followed by 32 hexadecimal zeros is 2^128, the first value that does not fit. The message
  // keeps the underscores here.
  EXPECT_EQ(refusal("0x1_00000000_00000000_00000000_00000000").message(),
            "a number that does not read: 0x1_00000000_00000000_00000000_00000000");
}

TEST(Lex, NumbersThatDoNotRead) {
  struct Case {
    std::string_view src;
    std::string_view shown;
    Location where;
  };
  // The text shown and the length can differ: `1_2.3_4.5ns` is shown as `12.34.5`, but its length
  // is 9, the characters of `1_2.3_4.5` in the source. A digit or letter that does not suit the
  // base belongs to the refused text, so `0xG` has length 3 and `0b12` length 4.
  const std::vector<Case> cases = {
      {"0x", "0x", {1, 1, 2}},
      {"x = 0xG;", "0xG", {1, 5, 3}},
      {"0x_", "0x_", {1, 1, 3}},
      {"0o8", "0o8", {1, 1, 3}},
      {"0b12", "0b12", {1, 1, 4}},
      {"1.2.3", "1.2.3", {1, 1, 5}},
      {"1_2.3_4.5ns", "12.34.5", {1, 1, 9}},
      // An underscore stands only between two digits.
      {"1__0", "1__0", {1, 1, 4}},
      {"x = 1_;", "1_", {1, 5, 2}},
      {"0x_ff", "0x_ff", {1, 1, 5}},
      {"0xff_", "0xff_", {1, 1, 5}},
      {"0b1__0", "0b1__0", {1, 1, 6}},
      {"1_.5", "1_.5", {1, 1, 4}},
      {"1._5", "1._5", {1, 1, 4}},
      {"2_e3", "2_e3", {1, 1, 4}},
  };
  for (const Case& c : cases) {
    const auto d = refusal(c.src);
    EXPECT_EQ(d.code(), "Q002") << c.src;
    EXPECT_EQ(d.message(), "a number that does not read: " + std::string(c.shown)) << c.src;
    EXPECT_EQ(d.location(), c.where) << c.src;
  }
  EXPECT_EQ(refusal("0x").to_string(), "line 1: a number that does not read: 0x [Q002]");
}

TEST(Lex, RealNumbers) {
  // 9007199254740993 is 2^53 + 1, halfway between two doubles, and the tie goes to the even one,
  // 9007199254740992. The long 0.1 text is the exact value of the double nearest 0.1. Too small a
  // number becomes zero and is not refused, and a zero mantissa stays zero however large the
  // exponent is.
  const std::vector<std::pair<std::string_view, double>> cases = {
      {".5", 0.5},
      {"5.", 5.0},
      {"1e5", 100000.0},
      {"1E+2", 100.0},
      {"2.5e-3", 0.0025},
      {"1_0.2_5", 10.25},
      {"1.e2", 100.0},
      // Correct rounding of long and awkward texts.
      {"0.1000000000000000055511151231257827021181583404541015625", 0.1},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
      {"9007199254740993.0", 9007199254740992.0},
      {"1e-999", 0.0},
      {"0.0000e99999999999999999999", 0.0},
  };
  for (const auto& [src, value] : cases) {
    EXPECT_EQ(kinds(src), std::vector<Tok>{real(value)}) << src;
  }
  // A real number past the range of a double is read as infinity, whereas an integer past 128 bits
  // with a unit is refused.
  const auto inf = kinds("1e999");
  ASSERT_EQ(inf.size(), 1u);
  EXPECT_EQ(inf[0], real(std::numeric_limits<double>::infinity()));
  EXPECT_EQ(text(inf[0]), "inf");
  EXPECT_EQ(kinds("123456789e99999999999999999999"), std::vector<Tok>{real(std::numeric_limits<double>::infinity())});
  // The value is 1e-405, below the smallest positive double (about 4.9e-324), so it rounds to
  // zero.
  EXPECT_EQ(kinds("0.00001e-400"), std::vector<Tok>{real(0.0)});
  // An exponent is taken only when digits follow it.
  EXPECT_EQ(kinds("1e+"), (std::vector<Tok>{integer(1), ident("e"), sym("+")}));
  // An underscore is not a digit, so no exponent starts here and `e_5` is left to be read as a
  // word.
  EXPECT_EQ(kinds("1e_5"), (std::vector<Tok>{integer(1), ident("e_5")}));
  // The exponent's digits take underscores between them, as a number's do.
  EXPECT_EQ(kinds("1e5_0"), std::vector<Tok>{real(1e50)});
  // Here a digit has already followed the `e`, so the exponent is taken and its trailing
  // underscore spoils the whole number.
  EXPECT_EQ(refusal("1e5_").message(), "a number that does not read: 1e5_");
}

TEST(Lex, DebugFormOfFloats) {
  // The pairs sit on both sides of the switch to exponent form: 0.0001 and 1e15 are written out in
  // full, 1e-5 and 1e16 are not. A whole number keeps its `.0`, so it cannot be mistaken for an
  // integer.
  const std::vector<std::pair<double, std::string_view>> cases = {
      {3.0, "3.0"}, {0.5, "0.5"}, {1000.0, "1000.0"}, {1e-5, "1e-5"}, {1.5e20, "1.5e20"}, {0.0001, "0.0001"},
      {1e16, "1e16"}, {1e15, "1000000000000000.0"}, {0.0, "0.0"},
  };
  for (const auto& [v, t] : cases) EXPECT_EQ(text(real(v)), t) << t;
}

TEST(Lex, DurationsAndImaginaryNumbers) {
  struct Case {
    std::string_view src;
    Tok kind;
    std::string_view written;
  };
  // The micro sign (U+00B5) and the Greek mu (U+03BC) look alike but are different characters;
  // both mean microseconds and both are written back as `us`. Durations drop a `.0` (`100ns`)
  // where imaginary numbers keep it (`2.0im`).
  const std::vector<Case> cases = {
      {"100ns", Tok::Duration{100, TimeUnit::Ns}, "100ns"},
      {"2.5us", Tok::Duration{2.5, TimeUnit::Us}, "2.5us"},
      {"3\u00b5s", Tok::Duration{3, TimeUnit::Us}, "3us"},
      {"3\u03bcs", Tok::Duration{3, TimeUnit::Us}, "3us"},
      {"1ms", Tok::Duration{1, TimeUnit::Ms}, "1ms"},
      {"4s", Tok::Duration{4, TimeUnit::S}, "4s"},
      {"8dt", Tok::Duration{8, TimeUnit::Dt}, "8dt"},
      {"1.5e3ns", Tok::Duration{1500, TimeUnit::Ns}, "1500ns"},
      {"0x10\u00b5s", Tok::Duration{16, TimeUnit::Us}, "16us"},
      {"2im", Tok::Imag{2.0}, "2.0im"},
      {".5im", Tok::Imag{0.5}, "0.5im"},
  };
  for (const Case& c : cases) {
    const auto t = tokens(c.src);
    ASSERT_EQ(t.size(), 1u) << c.src;
    EXPECT_EQ(t[0].kind, c.kind) << c.src;
    EXPECT_EQ(text(t[0].kind), c.written) << c.src;
    // Ends are byte offsets, so the two-byte mu counts as 2: `3µs` ends at 4.
    EXPECT_EQ(t[0].end, c.src.size()) << c.src;
  }
  // A unit counts only when no further name character follows it. Otherwise the number stands
  // alone and the letters become one word, so `10nsx` is 10 and `nsx`, not 10ns and `x`.
  EXPECT_EQ(kinds("10nsx"), (std::vector<Tok>{integer(10), ident("nsx")}));
  EXPECT_EQ(kinds("3s_"), (std::vector<Tok>{integer(3), ident("s_")}));
  EXPECT_EQ(kinds("3ns;"), (std::vector<Tok>{Tok::Duration{3, TimeUnit::Ns}, sym(";")}));
  // Equality needs the same kind as well as the same number: 1ns is not 1us, and the real 1.0 is
  // neither the integer 1 nor the imaginary 1.
  EXPECT_NE(Tok(Tok::Duration{1, TimeUnit::Ns}), Tok(Tok::Duration{1, TimeUnit::Us}));
  EXPECT_NE(real(1.0), integer(1));
  EXPECT_NE(Tok(Tok::Imag{1.0}), real(1.0));
}

TEST(Lex, WordsAndPhysicalQubits) {
  EXPECT_EQ(kinds("$0 q_1 \u00b5 \u03c0 \u03c4 \u03b8 _x"),
            (std::vector<Tok>{ident("$0"), ident("q_1"), ident("\u00b5"), ident("\u03c0"), ident("\u03c4"),
                              ident("\u03b8"), ident("_x")}));
  // `$` begins a physical qubit, `$` and decimal digits, and nothing else;
  // past ASCII a name goes on with letters, never with other digits.
  EXPECT_EQ(kinds("$12a"), (std::vector<Tok>{ident("$12"), ident("a")}));
  EXPECT_EQ(kinds("q\u00b5\u03c0"), std::vector<Tok>{ident("q\u00b5\u03c0")});
  const struct {
    const char* src;
    Location where;
  } refused[] = {{"a$b", {1, 2, 1}}, {"$q", {1, 1, 1}}, {"x $", {1, 3, 1}}, {"q\u00b2", {1, 2, 1}},
                 {"x\u0663", {1, 2, 1}}};
  for (const auto& r : refused) {
    const auto d = refusal(r.src);
    EXPECT_EQ(d.code(), "Q001") << r.src;
    EXPECT_EQ(d.location(), r.where) << r.src;
  }
}

TEST(Lex, VerbatimStatements) {
  // `cal` opens a verbatim statement only where a statement may begin. After `=` it is an ordinary
  // word.
  EXPECT_EQ(kinds("x = cal;"), (std::vector<Tok>{ident("x"), sym("="), ident("cal"), sym(";")}));

  const auto cal = tokens("cal { x; }");
  ASSERT_EQ(cal.size(), 1u);
  EXPECT_EQ(cal[0].kind, Tok(Tok::Verbatim{"cal { x; }", VerbatimKind::Cal}));
  EXPECT_EQ(cal[0].end, 10u);

  EXPECT_EQ(kinds("defcalgrammar \"openpulse\"; x"),
            (std::vector<Tok>{Tok::Verbatim{"defcalgrammar \"openpulse\";", VerbatimKind::Defcalgrammar},
                              ident("x")}));
  // Braces inside strings and comments do not count. The depth goes 1, 2, then back to 1 at the
  // `}` after `b`; the three that follow, in the string, the block comment and the line comment,
  // are skipped, and the last one closes the body.
  const std::string_view defcal = "defcal rx(\u03b8) $0 { a { b } \"}\" /* } */ // }\n c }";
  EXPECT_EQ(kinds(std::string(defcal) + " x;"),
            (std::vector<Tok>{Tok::Verbatim{std::string(defcal), VerbatimKind::Defcal}, ident("x"), sym(";")}));
  // The statement start survives comments.
  EXPECT_EQ(kinds("x; /* c */ cal /* { */ {} y"),
            (std::vector<Tok>{ident("x"), sym(";"), Tok::Verbatim{"cal /* { */ {}", VerbatimKind::Cal}, ident("y")}));
  // The `;` in the comment does not end the statement, and single quotes serve for the name as
  // well as double ones.
  EXPECT_EQ(kinds("defcalgrammar /* ; */ 'openpulse' ;"),
            (std::vector<Tok>{Tok::Verbatim{"defcalgrammar /* ; */ 'openpulse' ;", VerbatimKind::Defcalgrammar}}));
  // A statement that misses its brace or its `;` is refused where it is
  // missed, never read on into the statements after it.
  const struct {
    const char* src;
    const char* message;
    Location where;
  } missed[] = {
      {"x; cal } y", "expected `{`", {1, 8, 1}},
      {"cal x; { }", "expected `{`", {1, 5, 1}},
      {"defcal x $0; qubit q; { }", "a `defcal` has a body in braces", {1, 12, 1}},
      {"defcal x $0 } y", "a `defcal` has a body in braces", {1, 13, 1}},
      {"defcalgrammar { ; } ;", "expected the calibration grammar's name in quotes", {1, 15, 1}},
      {"defcalgrammar \"openpulse\" qubit q;", "expected `;`", {1, 27, 1}},
  };
  for (const auto& m : missed) {
    const auto d = refusal(m.src);
    EXPECT_EQ(d.code(), "Q004") << m.src;
    EXPECT_EQ(d.message(), m.message) << m.src;
    EXPECT_EQ(d.location(), m.where) << m.src;
  }
  EXPECT_EQ(text(Tok::Verbatim{"cal {}", VerbatimKind::Cal}), "cal {}");
  EXPECT_NE(Tok(Tok::Verbatim{"t", VerbatimKind::Cal}), Tok(Tok::Verbatim{"t", VerbatimKind::Defcal}));
}

TEST(Lex, UnclosedVerbatimStatements) {
  struct Case {
    std::string_view src;
    std::string_view message;
    Location where;
  };
  // An unclosed statement is located at its keyword, with its length cut at the line feed: `defcal
  // x $0 { a` is 15 characters. An unclosed string or comment inside a body is blamed on itself
  // instead, at column 7 in the last two cases.
  const std::vector<Case> cases = {
      {"x;\ndefcal x $0 { a\n b", "a `defcal` whose body is not closed", {2, 1, 15}},
      {"cal {", "a `cal` block that is not closed", {1, 1, 5}},
      {"defcalgrammar \"x\"", "a `defcalgrammar` with no `;`", {1, 1, 17}},
      {"cal { \"ab\n }", "a string that is not closed on its line", {1, 7, 3}},
      {"cal { /* }", "a `/*` comment that is not closed", {1, 7, 4}},
  };
  for (const Case& c : cases) {
    const auto d = refusal(c.src);
    EXPECT_EQ(d.code(), "Q003") << c.src;
    EXPECT_EQ(d.message(), c.message) << c.src;
    EXPECT_EQ(d.location(), c.where) << c.src;
  }
}

TEST(Lex, PragmasAndAnnotations) {
  const auto ann = tokens("x;\n@kiv.max_iterations 100  \nwhile");
  ASSERT_EQ(ann.size(), 4u);
  EXPECT_EQ(ann[2].kind, Tok(Tok::Annotation{"kiv.max_iterations", "100"}));
  EXPECT_EQ(text(ann[2].kind), "@kiv.max_iterations 100");
  // The rest is trimmed, but the token's span is not: `@kiv.max_iterations 100` runs from byte 3
  // to 26, and the two trailing spaces bring the end to 28.
  EXPECT_EQ((std::array{ann[2].line, ann[2].column, ann[2].start, ann[2].end}),
            (std::array<std::size_t, 4>{2, 1, 3, 28}));
  EXPECT_EQ(ann[3].kind, ident("while"));

  // `@` is an annotation only at the start of a statement and with a name directly after it. Here
  // it stands inside a statement, and in the next case a space follows it, so both give the plain
  // symbol.
  EXPECT_EQ(kinds("ctrl @ x q;"), (std::vector<Tok>{ident("ctrl"), sym("@"), ident("x"), ident("q"), sym(";")}));
  EXPECT_EQ(kinds("@ x"), (std::vector<Tok>{sym("@"), ident("x")}));
  EXPECT_EQ(kinds("@\u03b8"), (std::vector<Tok>{Tok::Annotation{"\u03b8", ""}}));

  EXPECT_EQ(kinds("x = 1 #pragma foo"),
            (std::vector<Tok>{ident("x"), sym("="), integer(1), Tok::Pragma{"foo"}}));
  const auto pragma = tokens("pragma  foo bar  \r\nx");
  ASSERT_EQ(pragma.size(), 2u);
  EXPECT_EQ(pragma[0].kind, Tok(Tok::Pragma{"foo bar"}));
  // The span stops at the line feed and so includes the two spaces and the carriage return that
  // trimming takes off the text: 15 + 2 + 1 = 18.
  EXPECT_EQ(pragma[0].end, 18u);
  EXPECT_EQ(text(pragma[0].kind), "pragma foo bar");
  EXPECT_EQ(kinds("x pragma"), (std::vector<Tok>{ident("x"), ident("pragma")}));
  EXPECT_EQ(kinds("# x"), (std::vector<Tok>{sym("#"), ident("x")}));
}

TEST(Lex, Strings) {
  // A string ends at the same quote that opened it, so the other kind may stand inside.
  const auto s = kinds("'abc' \"it's\"");
  EXPECT_EQ(s, (std::vector<Tok>{Tok::Str{"abc"}, Tok::Str{"it's"}}));
  EXPECT_EQ(text(s[0]), "\"abc\"");
  // The raw literal puts a backslash and an `n` in the source, and both must come back unchanged.
  // A real line feed there would be refused, as the next case shows.
  EXPECT_EQ(kinds(R"("a\n")"), std::vector<Tok>{Tok::Str{R"(a\n)"}});

  const auto d = refusal("x = \"ab\ncd\";");
  EXPECT_EQ(d.to_string(), "line 1: a string that is not closed on its line [Q003]");
  // The span begins at the opening quote and stops before the line feed, so `"ab` has length 3.
  EXPECT_EQ(d.location(), (Location{1, 5, 3}));
  EXPECT_EQ(refusal("'").location(), (Location{1, 1, 1}));
}

TEST(Lex, UnexpectedCharacters) {
  struct Case {
    std::string_view src;
    std::string_view message;
    Location where;
  };
  // A byte order mark is refused, not skipped. The text with a zero byte needs its explicit
  // length, since a view made from the bare literal would stop before that byte. For text that is
  // not UTF-8 the column still counts characters: the bad byte after the second theta is at column
  // 2.
  const std::vector<Case> cases = {
      {".", "unexpected character '.'", {1, 1, 1}},
      {"x;\n  ?", "unexpected character '?'", {2, 3, 1}},
      {"\xef\xbb\xbfOPENQASM 3;", "unexpected character '\\u{feff}'", {1, 1, 1}},
      {"\\", "unexpected character '\\\\'", {1, 1, 1}},
      {std::string_view("a\0", 2), "unexpected character '\\u{0}'", {1, 2, 1}},
      {"\x01", "unexpected character '\\u{1}'", {1, 1, 1}},
      {"\u00a7", "unexpected character '\u00a7'", {1, 1, 1}},
      {"x\xff", "unexpected byte 0xff: the text is not UTF-8", {1, 2, 1}},
      {"\u03b8\n\u03b8\xc0\x80", "unexpected byte 0xc0: the text is not UTF-8", {2, 2, 1}},
  };
  for (const Case& c : cases) {
    const auto d = refusal(c.src);
    EXPECT_EQ(d.code(), "Q001") << c.src;
    EXPECT_EQ(d.message(), c.message) << c.src;
    EXPECT_EQ(d.location(), c.where) << c.src;
  }
  EXPECT_EQ(refusal("\n\n.").to_string(), "line 3: unexpected character '.' [Q001]");
}

TEST(Lex, BlockComments) {
  const auto d = refusal("x; /*/");
  EXPECT_EQ(d.to_string(), "line 1: a `/*` comment that is not closed [Q003]");
  EXPECT_EQ(d.location(), (Location{1, 4, 3}));
  EXPECT_EQ(refusal("/* a\n b").location(), (Location{1, 1, 4}));
  EXPECT_EQ(kinds("a /* x /* y */ b /**/ c"), (std::vector<Tok>{ident("a"), ident("b"), ident("c")}));
  EXPECT_EQ(kinds("a // b */\nc"), (std::vector<Tok>{ident("a"), ident("c")}));
}

TEST(Lex, OperatorsLongestFirst) {
  const std::vector<std::string> all = {"**=", "<<=", ">>=", "->", "**", "==", "!=", "<=", ">=", "&&", "||", "<<",
                                        ">>",  "++",  "+=",  "-=", "*=", "/=", "%=", "&=", "|=", "^=", "~=", ";",
                                        ",",   "(",   ")",   "[",  "]",  "{",  "}",  "=",  "+",  "-",  "*",  "/",
                                        "%",   "<",   ">",   "^",  "@",  ":",  "!",  "~",  "&",  "|",  "#"};
  ASSERT_EQ(all.size(), 47u);
  std::string src = "x";  // not at a statement start, so `@` stays a symbol
  std::vector<Tok> want = {ident("x")};
  for (const std::string& s : all) {
    // The spaces keep neighbours apart. Without them `**` and `==` would run together and be read
    // as `**=` and `=`.
    src += " " + s;
    want.push_back(sym(s));
  }
  EXPECT_EQ(kinds(src), want);
  // `--` is not one of the 47 texts, so it gives two minus signs, while `<<=` is taken whole
  // rather than as `<<` and `=`.
  EXPECT_EQ(kinds("a->b--c<<=d"), (std::vector<Tok>{ident("a"), sym("->"), ident("b"), sym("-"), sym("-"),
                                                     ident("c"), sym("<<="), ident("d")}));
}

TEST(Lex, LinesAndColumnsCountCharacters) {
  const auto t = tokens("a\tb\r\nc \u03b8=1");
  ASSERT_EQ(t.size(), 6u);
  // A tab advances the column by one, and so does the two-byte theta: it fills bytes 7 and 8 at
  // column 3, so `=` is at column 4 but byte 9.
  const std::vector<std::array<std::size_t, 4>> want = {
      {1, 1, 0, 1}, {1, 3, 2, 3}, {2, 1, 5, 6}, {2, 3, 7, 9}, {2, 4, 9, 10}, {2, 5, 10, 11}};
  for (std::size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ((std::array{t[i].line, t[i].column, t[i].start, t[i].end}), want[i]) << i;
  }
}

TEST(SpanOf, CountsCharactersToTheEndOfTheLine) {
  const std::string_view src = "ab\u03b8cd\nef";  // θ takes bytes 2 and 3
  struct Case {
    std::size_t start, end;
    std::uint32_t length;
  };
  // The text is 9 bytes long with its line feed at byte 6. Bytes 0 to 4 hold three characters; 0
  // to 9 is cut at the line feed, which gives 5. Spans that split the theta (2 to 3, 3 to 4), run
  // past the end (1 to 20) or end before they start (4 to 2) fall back to 1.
  const std::vector<Case> cases = {
      {0, 2, 2}, {0, 4, 3}, {1, 20, 1}, {0, 100, 1}, {2, 3, 1}, {3, 4, 1}, {0, 9, 5},
      {4, 4, 1}, {4, 2, 1}, {8, 9, 1}, {9, 9, 1},  {10, 11, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(span_of(src, 1, 1, c.start, c.end).length, c.length) << c.start << ".." << c.end;
  }
  // The line is cut to its low 32 bits, so 2^32 + 5 comes out as 5.
  EXPECT_EQ(span_of(src, (std::size_t{1} << 32) + 5, 7, 0, 1), (Location{5, 7, 1}));
}

// Facts every successful lexing keeps: tokens in order, inside the text, and
// each one's line and column those of its first byte.
void expect_consistent(std::string_view src, const std::vector<Token>& toks) {
  // `at` is carried from token to token, so the text is walked once and line and column are
  // recounted independently of the lexer.
  std::size_t line = 1, column = 1, at = 0, previous_end = 0;
  for (const Token& t : toks) {
    // Tokens may touch but not overlap, and the next check rules out empty ones.
    ASSERT_LE(previous_end, t.start);
    ASSERT_LT(t.start, t.end);
    ASSERT_LE(t.end, src.size());
    for (; at < t.start; ++at) {
      if (src[at] == '\n') {
        ++line;
        column = 1;
      } else if ((static_cast<unsigned char>(src[at]) & 0xC0) != 0x80) {
        // UTF-8 continuation bytes (0x80 to 0xBF) are passed over, so a character adds one column
        // however many bytes it has.
        ++column;
      }
    }
    ASSERT_EQ(t.line, line);
    ASSERT_EQ(t.column, column);
    previous_end = t.end;
  }
}

void expect_sound_refusal(std::string_view src, const diag::Diagnostic& d) {
  // Q004: a calibration statement that misses its brace or its `;`.
  ASSERT_TRUE(d.code() == "Q001" || d.code() == "Q002" || d.code() == "Q003" || d.code() == "Q004")
      << d.to_string();
  ASSERT_TRUE(d.location().has_value());
  ASSERT_GE(d.location()->length, 1u);
  ASSERT_GE(d.location()->line, 1u);
  // A text with n line feeds has n + 1 lines, so even a fault at the very end cannot lie beyond
  // that.
  ASSERT_LE(d.location()->line, static_cast<std::uint32_t>(std::count(src.begin(), src.end(), '\n') + 1));
}

TEST(LexRandom, ArbitraryBytesNeverBreakTheLexer) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  splitmix::SplitMix64 rng(20240601);
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 0 to 63, so the empty text is covered too.
    std::string src(rng.next() % 64, '\0');
    for (char& c : src) {
      // Mostly ASCII, with the bytes of multi-byte characters and stray bytes.
      const std::uint64_t r = rng.next();
      // The low two bits choose the kind and the bits from 8 up give the value. One draw in four
      // may be any byte; the others fall in 0x20 to 0x7E, the printable ASCII characters.
      c = static_cast<char>(r % 4 == 0 ? (r >> 8) & 0xFF : 0x20 + ((r >> 8) % 0x5F));
    }
    const auto r = lex(src);
    if (r.ok()) {
      expect_consistent(src, r.value());
    } else {
      expect_sound_refusal(src, r.error());
    }
  }
}

TEST(LexRandom, MixesOfTokenFragments) {
  const std::vector<std::string_view> fragments = {
      "0x",  "0b",     "0o",   "1",      "_",     ".",    "e",   "E+",  "-",      "9",        "ns",
      "\u00b5s", "im", "dt",   "/*",     "*/",    "//",   "/",   "*",   "\"",     "'",        "\n",
      " ",   "\t",     "\r",   "cal",    "defcal", "defcalgrammar", "pragma", "#pragma", "#", "@",
      "@kiv.x", "{",   "}",    ";",      "(",     ")",    "<<=", "**",  "$0",     "\u03b8",   "q",
      "\xef\xbb\xbf", "\u3000", "\xff", "\xce", "\\", "?", "1e999", "340282366920938463463374607431768211456",
  };
  splitmix::SplitMix64 rng(7);
  int read = 0;
  for (int round = 0; round < 30000; ++round) {
    std::string src;
    const std::size_t n = rng.next() % 24;
    for (std::size_t i = 0; i < n; ++i) src += fragments[rng.next() % fragments.size()];
    const auto r = lex(src);
    if (r.ok()) {
      ++read;
      expect_consistent(src, r.value());
      // Lexing is a function of the text alone.
      EXPECT_EQ(lex(src).value(), r.value());
    } else {
      expect_sound_refusal(src, r.error());
    }
  }
  EXPECT_GT(read, 1000);  // the mixes reach deep into the lexer, not only its refusals
}

TEST(LexRandom, LongRunsAreLexedWhole) {
  // Long runs of one construct: one pass each, no recursion.
  const std::string digits(200000, '7');
  EXPECT_EQ(kinds(digits), std::vector<Tok>{Tok::Wide{digits}});
  EXPECT_EQ(refusal(digits + "us").code(), "Q002");
  EXPECT_EQ(kinds("0." + digits), std::vector<Tok>{real(0.7777777777777778)});
  EXPECT_EQ(kinds(std::string(100000, '{')).size(), 100000u);
  // Fifty thousand nested braces must come out as one verbatim token, closed by the last brace.
  EXPECT_EQ(tokens("cal " + std::string(50000, '{') + std::string(50000, '}')).size(), 1u);
  // The letters are no unit, so the number ends after its one digit and the whole run becomes a
  // single word.
  EXPECT_EQ(kinds("1" + std::string(100000, 'a')).size(), 2u);
}

}  // namespace
}  // namespace kiv_zuverur::qasm::lex
