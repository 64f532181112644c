/*
 * Pins down, from the lowest layer up, what integer expressions evaluate to, where statements and
 * brackets end, how tokens are laid out as text, and what whole templates turn into. Most tests
 * walk a table of source texts with exact expected results, refusals included, so a reworded
 * message or a moved space fails here. Expression and scanning tests lex through `tokens` and lend
 * the list to IntExpr or Unroller; layout tests go through `written`, template tests through
 * `run`, which folds text and refusal into one string. A seeded random test comes last and asks
 * two calls on the same input for equal outcomes.
 */
#include "qasm/read/unroll.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>

#include "splitmix.hpp"

namespace kiv_zuverur::qasm::unroll {
namespace {

using I64 = std::int64_t;
// No literal reaches this value: 9223372036854775808 is refused as too large before a minus in
// front of it could apply. The cases therefore build it as `(-2) ** 63` or `-9223372036854775807 -
// 1`.
constexpr I64 kMin = std::numeric_limits<I64>::min();

// Lexes a text that the test expects to be lexable. A refusal is recorded with ADD_FAILURE, since
// the fatal ASSERT macros return void and cannot be used in a function with a result; the caller
// then goes on with an empty list.
std::vector<lex::Token> tokens(std::string_view src) {
  auto r = lex::lex(src);
  if (!r.ok()) {
    ADD_FAILURE() << "refused " << src << ": " << r.error().to_string();
    return {};
  }
  return std::move(r).value();
}

// The value of an expression text, or its refusal as "message [code]".
std::variant<I64, std::string> evaluate(std::string_view src, const Integers& integers = {{"n", 4}}) {
  // The list is a named local because IntExpr only keeps a span over it and a pointer to its first
  // token. An empty text has no first token, so the anchor is null there; `front()` of an empty
  // vector is undefined.
  const auto t = tokens(src);
  IntExpr expr(src, t, t.empty() ? nullptr : &t.front(), integers);
  auto r = expr.value();
  if (r.ok()) return *r;
  return r.error().message() + " [" + r.error().code() + "]";
}

// Wraps a 1 in n pairs of parentheses, so `parens(2)` is `((1))`; it drives the reader to a chosen
// nesting depth.
std::string parens(std::size_t n) { return std::string(n, '(') + "1" + std::string(n, ')'); }

// `**` groups to the right and binds tighter than a prefix minus: `2 ** 3 ** 2` is 2 ** 9 = 512,
// and `-2 ** 2` is -(2 ** 2) = -4. Division truncates toward zero and the remainder takes the sign
// of the dividend, so -7 / 2 is -3 and -7 % 2 is -1. `9007199254740991.0` is 2^53 - 1 and
// 4294967295 is 2^32 - 1; one more than either is among the refusals.
TEST(IntExpr, Values) {
  const std::vector<std::pair<std::string, I64>> cases = {
      {"7 / 2", 3},
      {"-7 / 2", -3},
      {"-7 % 2", -1},
      {"7 % -2", 1},
      {"2 ** 62", I64{1} << 62},
      {"(-2) ** 63", kMin},
      {"0 ** 0", 1},
      {"2 ** 3 ** 2", 512},
      {"-2 ** 2", -4},
      {"-(9223372036854775807) - 1", kMin},
      {"3 && 4", 1},
      {"0 || 0", 0},
      {"0 || 7", 1},
      {"!0", 1},
      {"!5", 0},
      {"5", 5},
      {"2.0", 2},
      {"n * n - 1", 15},
      {"1 + 2 * 3", 7},
      {"(1 + 2) * 3", 9},
      {"2 < 3 && 3 >= 3", 1},
      {"4 != 4 || 1 == 1", 1},
      {"1 - 2 - 3", -4},
      {"1 ** 4294967295", 1},
      {"(-1) ** 4294967295", -1},
      {"+ - + 3", -3},
      {"9007199254740991.0", 9007199254740991},
      {parens(63), 1},  // 64 levels with the expression's own
  };
  for (const auto& [src, want] : cases) {
    // The variant must be asserted before `std::get` below, which throws on the wrong alternative.
    // The `std::get<std::string>` in the failure message is evaluated only when the assertion
    // fails, which is exactly when a string is held.
    const auto got = evaluate(src);
    ASSERT_TRUE(std::holds_alternative<I64>(got)) << src << ": " << std::get<std::string>(got);
    EXPECT_EQ(std::get<I64>(got), want) << src;
  }
}

// These are the first inputs past each edge. 3 * 3074457345618258603 is 9223372036854775809, two
// above the largest value. The smallest value divided by -1 has no 64-bit result, and its
// remainder by -1 is refused too, because C++ leaves that operation undefined even though the
// mathematical answer is 0. Comparisons do not chain: after `1 < 2` the second `<` is left over.
// `parens(64)` needs 65 levels, counting the expression's own.
TEST(IntExpr, Refusals) {
  const std::string nest = nesting_message() + " [Q006]";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1 / 0", "division by zero [Q113]"},
      {"1 % 0", "division by zero [Q113]"},
      {"2 ** 63", "an integer expression overflows [Q112]"},
      {"2 ** -1", "2 ** -1: the exponent is not a small non-negative integer [Q112]"},
      {"2 ** 4294967296", "2 ** 4294967296: the exponent is not a small non-negative integer [Q112]"},
      {"9223372036854775808", "9223372036854775808 is too large an integer [Q112]"},
      {"-(-9223372036854775807 - 1)", "an integer expression overflows [Q112]"},
      {"9223372036854775807 + 1", "an integer expression overflows [Q112]"},
      {"-9223372036854775807 - 2", "an integer expression overflows [Q112]"},
      {"3 * 3074457345618258603", "an integer expression overflows [Q112]"},
      {"(-9223372036854775807 - 1) / -1", "an integer expression overflows [Q112]"},
      {"(-9223372036854775807 - 1) % -1", "an integer expression overflows [Q112]"},
      {"1 < 2 < 3", "unexpected `<` in an integer expression [Q004]"},
      {"1 2", "unexpected `2` in an integer expression [Q004]"},
      {"1e20", "100000000000000000000 is not an integer [Q110]"},
      {"2.5", "2.5 is not an integer [Q110]"},
      {"9007199254740992.0", "9007199254740992 is not an integer [Q110]"},
      {"m + 1", "`m` is not an integer known here [Q116]"},
      {"(1", "expected `)` [Q004]"},
      {"1 +", "an integer expression ends early [Q004]"},
      {"", "an integer expression ends early [Q004]"},
      {")", "unexpected `)` in an integer expression [Q004]"},
      {"1 + [", "unexpected `[` in an integer expression [Q004]"},
      {parens(64), nest},
      {std::string(64, '-') + "1", nest},
      {std::string(64, '!') + "1", nest},
  };
  for (const auto& [src, want] : cases) {
    const auto got = evaluate(src);
    ASSERT_TRUE(std::holds_alternative<std::string>(got)) << src << " gave " << std::get<I64>(got);
    EXPECT_EQ(std::get<std::string>(got), want) << src;
  }
  // 63 prefix signs are the most that are read.
  EXPECT_EQ(evaluate(std::string(63, '-') + "1"), (std::variant<I64, std::string>{I64{-1}}));
}

// Columns count from 1. In `7 + 1 / 0 + 2` the division by zero is noticed once the 0 has been
// read, so it is placed at the second `+`, column 11; with nothing after the 0 it falls back to
// column 1.
TEST(IntExpr, Locations) {
  struct Case {
    std::string src;
    std::uint32_t column;
  };
  // The anchor is the range's first token; the reading position the token
  // after what was read, or the anchor at the end of the range.
  const std::vector<Case> cases = {
      {"7 + 1 / 0", 1},            // reading position at the end: the anchor
      {"7 + 1 / 0 + 2", 11},       // reading position: the `+` after the 0
      {"7 + 9223372036854775807", 1},  // overflow: the anchor
      {"7 + (1 2)", 8},           // expected `)`: the 2
      {"7 + ]", 5},               // unexpected token: the token itself
  };
  for (const auto& c : cases) {
    const auto t = tokens(c.src);
    IntExpr expr(c.src, t, &t.front(), {});
    auto r = expr.value();
    ASSERT_FALSE(r.ok()) << c.src;
    ASSERT_TRUE(r.error().location().has_value()) << c.src;
    EXPECT_EQ(r.error().location()->column, c.column) << c.src << ": " << r.error().message();
  }
}

TEST(Unroller, Foldable) {
  const std::string src =
      "n 7 2.0 2.5 ( ) ! % * + - / < > ** == != <= >= && || m [ ] , ~ & | ^ << >> 1im 1ns \"s\" 1e999 theta";
  const auto t = tokens(src);
  // The Unroller stores references to the token list and the inputs, so both are named locals that
  // outlive it.
  const Inputs none;
  Unroller u(src, t, none);
  ASSERT_TRUE(u.bind("n", 3, 0).ok());
  ASSERT_TRUE(u.bind("theta", 1, 0).ok());
  // Every token alone: which are part of integer expressions.
  std::string yes;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (u.foldable(i, i + 1)) yes += lex::text(t[i].kind) + " ";
  }
  EXPECT_EQ(yes, "n 7 2.0 ( ) ! % * + - / < > ** == != <= >= && || theta ");
  EXPECT_FALSE(u.foldable(1, 1));  // an empty range
  // Tokens 0 to 2 are `n 7 2.0`, which no expression could be, yet every one of them is of a
  // foldable kind. The next range takes in token 3, the 2.5, and that alone turns the answer.
  EXPECT_TRUE(u.foldable(0, 3));
  EXPECT_FALSE(u.foldable(0, 4));
}

// A name depends on the bound integers, an operator or a literal does not. With nothing bound, `n`
// keeps the three-token range from folding, while the last two tokens contain no name.
TEST(Unroller, NoBoundIntegersNoNameFolds) {
  const std::string src = "n + 1";
  const auto t = tokens(src);
  const Inputs none;
  Unroller u(src, t, none);
  EXPECT_FALSE(u.foldable(0, 3));
  EXPECT_TRUE(u.foldable(1, 3));  // by kinds alone; the value would refuse it
}

// The `]` is token 15 and `x` token 16, so `close` returns 16, the position after the closer, and
// `*c - 1` is the end of the bracket's contents. Only the colons at the outer level split; those
// inside `(b:c)` and `{d:e}` stay in their pieces. The colon right before `]` leaves an empty last
// piece, {15, 15}, rather than none.
TEST(Unroller, SplitAndClose) {
  const std::string src = "[a:(b:c):{d:e}:] x";
  const auto t = tokens(src);
  const Inputs none;
  Unroller u(src, t, none);
  auto c = u.close(0, "[", "]");
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(*c, t.size() - 1);
  const auto pieces = u.split(1, *c - 1, ":");
  const std::vector<std::pair<std::size_t, std::size_t>> want = {{1, 2}, {3, 8}, {9, 14}, {15, 15}};
  EXPECT_EQ(pieces, want);
  // The `(` at token 2 is never closed, but the `[` at token 1 still finds its `]` at token 3,
  // giving 4. Only the unclosed bracket that is asked for is refused.
  const std::string open = "( [ ( ]";
  const auto t2 = tokens(open);
  Unroller u2(open, t2, none);
  auto r = u2.close(0, "(", ")");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "line 1: `(` is not closed [Q003]");
  EXPECT_EQ(u2.close(1, "[", "]").value(), 4u);
}

// An extent is the position after the whole statement. For an `if` that takes in the complete
// `else if` and `else` chain, and for a loop without braces the one statement it governs, which
// may be a loop itself.
TEST(Unroller, Extents) {
  const std::string src =
      "if (a) x; else if (b) { y; } else z; w; while (c) for i in [0:1] { v; } u; for j in s t; if (d) p";
  const auto t = tokens(src);
  const Inputs none;
  Unroller u(src, t, none);
  // Finds the first token at or after `from` that is the given identifier, so expected positions
  // are named by words and survive edits to the text. A missing word gives `t.size()`.
  const auto at = [&](std::string_view word, std::size_t from = 0) {
    for (std::size_t i = from; i < t.size(); ++i) {
      if (t[i].kind.is_ident(word)) return i;
    }
    return t.size();
  };
  EXPECT_EQ(u.if_extent(0).value(), at("w"));
  EXPECT_EQ(u.statement_end(at("while")).value(), at("u"));
  EXPECT_EQ(u.statement_end(at("for", at("u"))).value(), at("t") + 2);
  // The last `if` governs `p`, which has neither `;` nor a block before the tokens run out, so it
  // has no extent.
  auto open = u.statement_end(at("if", at("t")));
  ASSERT_FALSE(open.ok());
  EXPECT_EQ(open.error().message(), "expected a statement or a `{ block }`");
}

// ---------------------------------------------------------------------------
// Writing tokens.

std::string written(std::string_view src) { return write(tokens(src)).text; }

// Layout depends only on the tokens, not on the spacing of the source. Quotes become double,
// numbers with a unit gain a fraction (`100ns` becomes `100.0ns`), and the micro sign becomes `u`.
// A space before `(` is kept after `if`, `while` and `switch` but dropped after other names, as in
// `g (3)`. Closing braces without openers do not push the indentation below zero, and a text that
// ends inside a statement gets no final newline.
TEST(Write, Layout) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"OPENQASM 3.0;", "OPENQASM 3.0;\n"},
      {"OPENQASM 3;", "OPENQASM 3;\n"},
      {"include 'stdgates.inc';", "include \"stdgates.inc\";\n"},
      {"rz(pi/2) q[0];", "rz(pi / 2) q[0];\n"},
      {"if(c==1){x q;y q;}else{z q;}", "if (c == 1) {\n  x q;\n  y q;\n}\nelse {\n  z q;\n}\n"},
      {"rz(-1) q;", "rz(- 1) q;\n"},
      {"for i in [0:3] {}", "for i in[0 : 3] {\n}\n"},
      {"x q #pragma foo\n;", "x q\npragma foo\n;\n"},
      {"x q; @kiv.max_iterations 10\nwhile(b) {}", "x q;\n@kiv.max_iterations 10\nwhile (b) {\n}\n"},
      {"x q; @flag\ny q;", "x q;\n@flag\ny q;\n"},
      {"} } x;", "}\n}\nx;\n"},
      {"{ { x; } }", "{\n  {\n    x;\n  }\n}\n"},
      {"b = !a && ~c;", "b = !a && ~c;\n"},
      {"b = a-c;", "b = a - c;\n"},
      {"delay[100ns] q; delay[3\u00b5s] q;", "delay[100.0ns] q;\ndelay[3.0us] q;\n"},
      {"x = 1", "x = 1"},
      {"f(1,2) , g (3)", "f(1, 2), g(3)"},
      {"while(x) switch(y) 2(3) 1.5(2) 2im(1) 'a'(1)", "while (x) switch (y) 2(3) 1.5(2) 2.0im(1) \"a\"(1)"},
      {"x = 1e-5 + 1e16 + .5;", "x = 1e-5 + 1e16 + 0.5;\n"},
      {"x; defcal rx(a) $0 { play; }", "x;\ndefcal rx(a) $0 { play; }\n"},
      {"x = [ 1 , 2 ] ;", "x =[1, 2];\n"},
  };
  for (const auto& [src, want] : cases) EXPECT_EQ(written(src), want) << src;
}

// Strings are normally written in double quotes, which would end `a"b` at its inner quote, so that
// one keeps its single quotes.
TEST(Write, TextsThatWouldNotReadBackKeepTheirMeaning) {
  // A double quote inside a single-quoted string, and an infinite literal.
  EXPECT_EQ(written("s = 'a\"b';"), "s = 'a\"b';\n");
  // 1e999 is beyond the range of a double. An infinite value has no digits to print, and a word
  // such as `inf` would read back as a name, so a literal that overflows again stands for it.
  EXPECT_EQ(written("x = 1e999 + 1e999im;"), "x = 1e999 + 1e999im;\n");
  for (std::string_view src : {"s = 'a\"b';", "x = 1e999;"}) {
    EXPECT_EQ(tokens(written(src)), tokens(src)) << src;
  }
}

TEST(Write, StopsAtTheTokenThatPassesTheBound) {
  const auto t = tokens("abc; def;");
  EXPECT_EQ(write(t, 100).text, "abc;\ndef;\n");
  EXPECT_FALSE(write(t, 100).too_large_at.has_value());
  // `abc;` and its newline take 5 bytes, and `def` would make 8, past the bound of 7. Counting
  // from 0, `def` is token 2.
  const Written w = write(t, 7);
  EXPECT_EQ(w.too_large_at, std::optional<std::size_t>(2));
  EXPECT_LE(w.text.size(), 7u);
  // Indentation counts: a deep run of braces cannot make a huge text.
  std::string deep(100000, '{');
  // Each brace gets its own line, indented by two spaces per open brace, so n braces take about n
  // * n bytes: roughly 10 GB for all 100,000. The bound of 1,048,576 bytes is met near the
  // 1,024th.
  const Written d = write(tokens(deep), 1 << 20);
  ASSERT_TRUE(d.too_large_at.has_value());
  EXPECT_LE(d.text.size(), std::size_t{1} << 20);
}

// ---------------------------------------------------------------------------
// Instantiation.

std::string run(std::string_view src, const Inputs& inputs = {}, const Limits& limits = {}) {
  // Success and refusal come back as one string, so a test can state either with a single
  // comparison, and a surprise prints in full.
  auto r = instantiate(src, inputs, limits);
  return r.ok() ? *r : "refused: " + r.error().to_string();
}

TEST(Instantiate, Texts) {
  struct Case {
    std::string src;
    Inputs inputs;
    std::string want;
  };
  // A declaration that folds disappears from the output, as `const int k = 0;` does; one that is
  // not an integer or does not fold is copied, and its name stays a name. Ranges include their
  // end: [0:2:5] has step 2 and gives 0, 2, 4. Sets keep their order and their duplicates. A loop
  // variable hides an input of the same name only inside the loop, so `y q[i]` after it gets the
  // input's 7 again.
  const std::vector<Case> cases = {
      {"OPENQASM 3.0;\ninput int n;\nqubit[n] q;\nfor int i in [0:n-1] { h q[i]; }",
       {{"n", 3}},
       "OPENQASM 3.0;\nqubit[3] q;\nh q[0];\nh q[1];\nh q[2];\n"},
      {"// a comment\nh   q;  /* another */ x q;", {}, "h q;\nx q;\n"},
      {"", {}, ""},
      {"const int k = 0; for int i in [3:0] { x q[i]; }", {}, ""},
      {"const int k = 0; for int i in [3:-1:0] { x q[i]; }", {}, "x q[3];\nx q[2];\nx q[1];\nx q[0];\n"},
      {"const int k = 0; for int i in [0:2:5] { x q[i]; }", {}, "x q[0];\nx q[2];\nx q[4];\n"},
      {"const int k = 0; for int i in {3, 1, 3} { x q[i]; }", {}, "x q[3];\nx q[1];\nx q[3];\n"},
      {"for i in [0:1] x q[i];", {}, "x q[0];\nx q[1];\n"},
      {"for uint[8] i in [1:2] { x q[i - 1]; }", {}, "x q[0];\nx q[1];\n"},
      // Loops whose pieces do not fold are copied; nothing inside is unrolled.
      {"input int n; for int i in [0:c[0]] { x q[n]; for int j in [0:1] { } }",
       {{"n", 2}},
       "for int i in[0 : c[0]] {\n  x q[2];\n  for int j in[0 : 1] {\n  }\n}\n"},
      {"for int i in [0:1.5] { }", {}, "for int i in[0 : 1.5] {\n}\n"},
      {"for int i in [0:m] { }", {}, "for int i in[0 : m] {\n}\n"},
      {"for int i in {} { }", {}, "for int i in {\n}\n{\n}\n"},
      {"for int i in s { }", {}, "for int i in s {\n}\n"},
      {"for float x in [0:1] { }", {}, "for float x in[0 : 1] {\n}\n"},
      // Branches over folded conditions.
      {"input int n; if (n == 1) { x q; } else { y q; }", {{"n", 1}}, "x q;\n"},
      {"input int n; if (n == 1) { x q; } else { y q; }", {{"n", 0}}, "y q;\n"},
      {"input int n; if (n == 1) { x q; } z q;", {{"n", 0}}, "z q;\n"},
      {"input int n; if (n == 0) a q; else if (n == 1) { b q; } else { c q; } d q;", {{"n", 0}}, "a q;\nd q;\n"},
      {"input int n; if (n == 0) a q; else if (n == 1) { b q; } else { c q; } d q;", {{"n", 1}}, "b q;\nd q;\n"},
      {"input int n; if (n == 0) a q; else if (n == 1) { b q; } else { c q; } d q;", {{"n", 2}}, "c q;\nd q;\n"},
      {"input int n; if (c == n) { x q; }", {{"n", 1}}, "if (c == 1) {\n  x q;\n}\n"},
      // Definitions keep their own parameters.
      {"input int theta; gate g(theta) a { rz(theta) a; } g(theta) q;",
       {{"theta", 2}},
       "gate g(theta) a {\n  rz(theta) a;\n}\ng(2) q;\n"},
      {"input int a; def f(int a, qubit q) { x q; return a + 1; } f(a, r);",
       {{"a", 1}},
       "def f(int a, qubit q) {\n  x q;\n  return a + 1;\n}\nf(1, r);\n"},
      // A bound name at a statement start stays a name.
      {"input int n; n = n + 1;", {{"n", 1}}, "n = 1 + 1;\n"},
      {"for int i in [0:1] { bit b; const float f = 0.5; }", {},
       "bit b;\nconst float f = 0.5;\nbit b;\nconst float f = 0.5;\n"},
      {"input int n; rz(n) q;", {{"n", -1}}, "rz(- 1) q;\n"},
      {"input int n; x q[m];", {{"n", 1}}, "x q[m];\n"},
      {"const int k = 1; bit[2.5] b;", {}, "bit[2.5] b;\n"},
      {"const int k = 2 * 3; const float f = 1.5; x q[k];", {}, "const float f = 1.5;\nx q[6];\n"},
      {"const int k = m + 1; x q[k];", {}, "const int k = m + 1;\nx q[k];\n"},
      {"input int i; for int i in [0:1] { x q[i]; } y q[i];", {{"i", 7}}, "x q[0];\nx q[1];\ny q[7];\n"},
      {"const int k = -9223372036854775807 - 1; x q[k];", {}, "x q[- 9223372036854775808];\n"},
      {"input uint[8] m; x q[m];", {{"m", 200}}, "x q[200];\n"},
      {"const int k = 4; for int i in [0:k] { if (i % 2 == 0) x q[i / 2]; }", {}, "x q[0];\nx q[1];\nx q[2];\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.src, c.inputs), c.want) << c.src;
}

TEST(Instantiate, Refusals) {
  struct Case {
    std::string src;
    Inputs inputs;
    std::string want;
  };
  // Inputs are checked in byte order of their names, so `a` is reported before `b` however they
  // were listed. The range from the smallest to the largest integer has 2^64 values, a count that
  // does not fit 64 bits, hence "the range overflows"; from 0 down to the smallest it is 2^63 + 1,
  // which can be counted and fails the iteration limit instead. An integer constant inside an
  // unrolled loop is declared again by the second iteration, so it is refused as a duplicate.
  const std::vector<Case> cases = {
      {"h q;", {{"b", 1}, {"a", 2}}, "the program declares no `input a` [Q114]"},
      {"input int n; h q;", {{"n", 1}, {"z", 2}}, "the program declares no `input z` [Q114]"},
      {"input int n;", {}, "line 1: the program takes `input int n`; give n a value [Q114]"},
      {"\ninput uint[32] m;", {}, "line 2: the program takes `input uint m`; give m a value [Q114]"},
      {"input float x;", {}, "line 1: only `int` and `uint` are read here, not `float` [Q115]"},
      {"input [", {}, "line 1: only `int` and `uint` are read here, not `?` [Q115]"},
      {"input uint m;", {{"m", -1}}, "line 1: m is a `uint`, and -1 is negative [Q112]"},
      {"const uint m = 0 - 1;", {}, "line 1: m is a `uint`, and -1 is negative [Q112]"},
      {"input int n;\ninput int n;", {{"n", 1}}, "line 2: n is declared twice [Q101]"},
      {"qubit[2] n;\ninput int n;", {{"n", 1}}, "line 2: `n` is also a register; give the integer another name [Q101]"},
      {"gate n a { x a; }\ninput int n;", {{"n", 1}}, "line 2: `n` is also a gate; give the integer another name [Q101]"},
      {"qreg n[2]; for int n in [0:1] { }", {}, "line 1: `n` is also a register; give the integer another name [Q101]"},
      {"input int pi;", {{"pi", 1}}, "line 1: `pi` is a word of the language; give the integer another name [Q106]"},
      {"input int n", {{"n", 1}}, "line 1: expected `;` [Q004]"},
      {"input int 3;", {}, "line 1: expected a name [Q004]"},
      {"const int = 3;", {}, "line 1: expected a name [Q004]"},
      {"const int k 3;", {}, "line 1: expected `=` [Q004]"},
      {"const int k = 3", {}, "line 1: expected `;` [Q004]"},
      {"for int i in [0:1] { const int k = 2; }", {}, "line 1: k is declared twice [Q101]"},
      {"for int i in [0:1:2:3] { }", {}, "line 1: a range is `[start:end]` or `[start:step:end]` [Q313]"},
      {"for int i in [5] { }", {}, "line 1: a range is `[start:end]` or `[start:step:end]` [Q313]"},
      {"for int i in [0:0:3] { }", {}, "line 1: a range's step is not 0 [Q313]"},
      {"for int i in [-9223372036854775807 - 1 : 9223372036854775807] { }", {},
       "line 1: the range overflows [Q112]"},
      {"for int i in [0:-1:-9223372036854775807 - 1] { }", {},
       "line 1: the loop runs 9223372036854775809 times, so the program unrolls past 20000000 statements [Q312]"},
      {"for int i in [1:20000001] { x q; }", {},
       "line 1: the loop runs 20000001 times, so the program unrolls past 20000000 statements [Q312]"},
      {"for 3 in [0:1] { }", {}, "line 1: expected a name [Q004]"},
      {"for int i on [0:1] { }", {}, "line 1: expected `in` after `for i` [Q004]"},
      {"for int i in [0:1] x", {}, "line 1: expected a statement or a `{ block }` [Q004]"},
      {"const int k = 1; x q[k;", {}, "line 1: `[` is not closed [Q003]"},
      {"const int k = 1; bit[1e20] b;", {}, "line 1: 100000000000000000000 is not an integer [Q110]"},
      {"const int k = 1; x q[1 2];", {}, "line 1: unexpected `2` in an integer expression [Q004]"},
      {"const int k = 1 / 0;", {}, "line 1: division by zero [Q113]"},
      {"const int k = 1; if (1) x; else if x;", {}, "line 1: expected `(` after `if` [Q004]"},
      {"h q; \"open", {}, "line 1: a string that is not closed on its line [Q003]"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.src, c.inputs), "refused: " + c.want) << c.src;
}

TEST(Instantiate, NestingLimit) {
  // The template is the first level; 63 loops nest inside it, 64 do not.
  const auto nested = [](std::size_t loops) {
    std::string s;
    // Every loop runs once and binds the same name `i`. Nested loops may rebind a name, unlike a
    // repeated constant, so only the depth decides the outcome.
    for (std::size_t i = 0; i < loops; ++i) s += "for int i in [0:0] { ";
    s += "x q[i];";
    for (std::size_t i = 0; i < loops; ++i) s += " }";
    return s;
  };
  EXPECT_EQ(run(nested(63)), "x q[0];\n");
  EXPECT_EQ(run(nested(64)), "refused: line 1: " + nesting_message() + " [Q006]");
  // Statement extents count in the same depth.
  std::string ifs = "const int k = 1; if (k) ";
  // The body of each `while` is the next `while`, so finding where the first one ends means
  // descending through all 70, more than the 64 levels allowed.
  for (int i = 0; i < 70; ++i) ifs += "while (c) ";
  ifs += "x;";
  EXPECT_EQ(run(ifs), "refused: line 1: " + nesting_message() + " [Q006]");
}

// An unrolled copy of `break` or `continue` would have no loop of its own left to act on. Inside
// the kept loop, bound integers are still replaced, so `k` becomes 2, while the loop's own `i`
// stays a name.
TEST(Instantiate, LoopsNotLeftByBreakAreUnrolled) {
  // With `break` or `continue` the loop stays a loop.
  EXPECT_EQ(run("const int k = 2; for int i in [0:k] { if (c) break; x q[i]; }"),
            "for int i in[0 : 2] {\n  if (c) break;\n  x q[i];\n}\n");
  EXPECT_EQ(run("for int i in [0:1] { continue; }"), "for int i in[0 : 1] {\n  continue;\n}\n");
}

TEST(Instantiate, WhatACopiedConditionGovernsStaysOneStatement) {
  const Inputs one = {{"n", 1}};
  const Inputs zero = {{"n", 0}};
  const std::string chain = "input int n; if (c) { a q; } else if (n == 1) { b q; c q; } d q;";
  // The condition on `c` is copied, and its `else` governs a single statement. The folded inner
  // `if` leaves two, so braces are added; otherwise `c q;` would run whatever `c` is.
  EXPECT_EQ(run(chain, one), "if (c) {\n  a q;\n}\nelse {\n  b q;\n  c q;\n}\nd q;\n");
  // Here the inner `if` leaves nothing. The empty block keeps the copied `else` from taking `d q;`
  // as its statement.
  EXPECT_EQ(run(chain, zero), "if (c) {\n  a q;\n}\nelse {\n}\nd q;\n");
  // The loop turns one governed statement into two, and without the added braces `x q[1];` would
  // fall outside the condition.
  EXPECT_EQ(run("if (c) for int i in [0:1] x q[i]; y q;"), "if (c) {\n  x q[0];\n  x q[1];\n}\ny q;\n");
  EXPECT_EQ(run("while (c) for int i in [0:1] x q[i];"), "while (c) {\n  x q[0];\n  x q[1];\n}\n");
  EXPECT_EQ(run("input int n; if (c) if (n) { a q; b q; }", one), "if (c) {\n  a q;\n  b q;\n}\n");
  // Braces after the condition need nothing more.
  EXPECT_EQ(run("if (c) { for int i in [0:1] x q[i]; }"), "if (c) {\n  x q[0];\n  x q[1];\n}\n");
}

TEST(Instantiate, SameTemplateSameText) {
  const std::string src =
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\ninput int n;\nconst int m = 2 * n;\nqubit[m] q;\nbit[m] c;\n"
      "for int i in [0:m - 1] { h q[i]; if (i % 2 == 1) { cx q[i - 1], q[i]; } }\n"
      "c = measure q; // read out\n";
  const Inputs inputs = {{"n", 3}};
  const std::string first = run(src, inputs);
  // `rfind` with position 0 can match only at the very start, so this says that the text does not
  // begin with "refused". Without it, two equal refusals would satisfy the comparison that
  // follows.
  EXPECT_EQ(first.rfind("refused", 0), std::string::npos) << first;
  EXPECT_EQ(run(src, inputs), first);
  // Written text is a fixed point: reading and writing again changes nothing.
  EXPECT_EQ(run(first), first);
}

TEST(Instantiate, IterationLimit) {
  // Exactly 20,000,000 iterations are still accepted, and empty bodies write nothing, so the text
  // is empty.
  EXPECT_EQ(run("input int n; for int i in [1:n] { }", {{"n", 20'000'000}}), "");
  // An oversized range is refused before its first iteration, whose body
  // would have been refused otherwise.
  EXPECT_EQ(run("for int i in [1:20000001] { const int k = 1 / 0; }"),
            "refused: line 1: the loop runs 20000001 times, so the program unrolls past 20000000 statements [Q312]");
  // 2 outer and 2 x 10,000,000 inner iterations: the 20,000,001st is refused.
  EXPECT_EQ(run("for int i in [1:2] {\n for int j in [1:10000000] { } }"),
            "refused: line 2: the program unrolls past 20000000 statements [Q312]");
}

TEST(Instantiate, LimitsOfTheWholeCall) {
  Limits small;
  small.iterations = 5;
  EXPECT_EQ(run("for int i in [1:6] { }", {}, small),
            "refused: line 1: the loop runs 6 times, so the program unrolls past 5 statements [Q312]");
  // The limit is inclusive: 5 iterations pass where 6 were refused.
  EXPECT_EQ(run("for int i in [1:5] { }", {}, small), "");
  // Iterations of all loops together: 3 outer and 6 inner; the 6th is refused
  // at the inner loop.
  EXPECT_EQ(run("for int i in [1:3] {\n for int j in [1:2] { } }", {}, small),
            "refused: line 2: the program unrolls past 5 statements [Q312]");

  Limits few_tokens;
  // Each iteration writes the three tokens `x`, `q` and `;`. Three copies make 9, and the fourth
  // does not fit in 10. The message still says 512 MiB because that figure is a fixed constant and
  // not taken from the lowered limit.
  few_tokens.tokens = 10;
  EXPECT_EQ(run("for int i in [1:100] {\n x q; }", {}, few_tokens),
            "refused: line 2: the program written out would hold more than 512 MiB of tokens; write it out on "
            "your own machine, or at smaller inputs [Q130]");
  Limits few_bytes;
  // Few tokens but long ones: each copy carries a string of 100 letters, so ten copies pass 1000
  // bytes while the token count stays far below its own limit. Only the start of the message is
  // compared.
  few_bytes.token_bytes = 1000;
  EXPECT_EQ(run("for int i in [1:100] {\n s = \"" + std::string(100, 'a') + "\"; }", {}, few_bytes).substr(0, 25),
            "refused: line 2: the prog");
  Limits short_text;
  short_text.text_bytes = 20;
  EXPECT_EQ(run("const int k = 1;\nx q[k]; y q[k]; z q[k];", {}, short_text),
            "refused: line 2: the program written out would hold more than 512 MiB of tokens; write it out on "
            "your own machine, or at smaller inputs [Q130]");
  Limits few_steps;
  // The condition is false for every `i`, so nothing would be written and no output limit could
  // apply. The body's 11 tokens are read anew in each iteration, which uses up 1000 steps long
  // before the 1000 iterations are done.
  few_steps.steps = 1000;
  EXPECT_EQ(run("for int i in [1:1000] {\n if (i < 0) { x q; } }", {}, few_steps),
            "refused: line 1: the program takes more than 1000 steps to write out; write it out on your own "
            "machine, or at smaller inputs [Q312]");
}

// Random templates from the words and marks the unroller acts on, and random
// bytes: no input may crash, hang or give two different answers.
TEST(Instantiate, RandomTemplates) {
  static const std::vector<std::string> kWords = {
      "for",  "int",  "uint", "i",    "n",   "k",      "in",    "[",     "]",   "{",    "}",
      "(",    ")",    ":",    ";",    ",",   "if",     "else",  "input", "const", "=",  "0",
      "1",    "2",    "-1",   "+",    "*",   "/",      "%",     "**",    "==",  "<",    "&&",
      "!",    "gate", "def",  "qubit", "x",  "q",      "while", "break", "2.5", "1e20", "9223372036854775807",
      "'s'",  "\n@a b\n", "\n#pragma p\n", "// c\n", "float", "pi", "qreg", "bit", "3ns", "defcal", "cal"};
  // The fixed seed makes every run produce the same templates, so a failure can be repeated.
  splitmix::SplitMix64 rng(20240611);
  // Random loops can nest and multiply, so lowered limits keep the 6000 calls short and also let
  // the limit refusals occur among the outcomes.
  Limits limits;
  limits.iterations = 2000;
  limits.tokens = 20000;
  limits.steps = 200000;
  for (int round = 0; round < 3000; ++round) {
    std::string src;
    const std::size_t len = rng.next() % 120;
    // Every tenth round uses raw 7-bit characters, NUL included, which mostly tries the lexer; the
    // other rounds use whole words, which get further into the unroller. A length of 0 gives the
    // empty template.
    if (round % 10 == 9) {
      for (std::size_t i = 0; i < len; ++i) src += static_cast<char>(rng.next() % 128);
    } else {
      for (std::size_t i = 0; i < len; ++i) src += kWords[rng.next() % kWords.size()] + " ";
    }
    Inputs inputs;
    // `n` is given in about half the rounds, with values from -2 to 4, so missing, negative and
    // undeclared inputs all come up.
    if (rng.next() % 2 == 0) inputs["n"] = static_cast<I64>(rng.next() % 7) - 2;
    if (rng.next() % 4 == 0) inputs["k"] = 3;
    const auto a = instantiate(src, inputs, limits);
    const auto b = instantiate(src, inputs, limits);
    ASSERT_EQ(a.ok(), b.ok()) << src;
    if (a.ok()) {
      ASSERT_EQ(*a, *b) << src;
    } else {
      ASSERT_EQ(a.error(), b.error()) << src;
    }
  }
}

}  // namespace
}  // namespace kiv_zuverur::qasm::unroll
