/*
 * Runs the reader from source text to tree and compares the outcome with short texts. A test lexes
 * a string, then calls `binary`, `ty`, `extern_signature` or the whole-program `parse`. Expression
 * and type trees are printed by the mutually recursive `show` and `show_type`, statements mostly
 * by the name of their kind, so an expected tree fits in one row of a table. `read_expr` and
 * `read_program` hand a refusal back as text and location instead of failing the test, so both
 * serve accepted and refused input. A `Parser` only points at its source and its tokens, so both
 * must outlive it.
 */
#include "qasm/read/parser.hpp"

#include <gtest/gtest.h>

#include <string>

#include "text.hpp"

namespace kiv_zuverur::qasm::parser {
namespace {

using ast::Expr;
namespace E = ast::E;
namespace S = ast::S;

// A compact prefix form of an expression tree, so that tests can state the
// tree they expect in one line: (+ a b), (chain a + b - c), (idx q 0).
std::string show(const Expr& e);

// An absent part prints as `_`, so a range shows which of its three places were left out.
std::string show_box(const ast::Box<Expr>& b) { return b ? show(*b) : "_"; }

// An absent size prints nothing, which keeps `bit` and `bit[1]` apart in the expected texts.
std::string show_type(const ast::Type& t) {
  std::string out(t.word());
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        // Chosen by member and not by type: a kind with a `size` takes this branch whatever it is.
        // A kind with none of the parts tested here prints its word alone.
        if constexpr (requires { k.size; }) {
          if (k.size) out += "[" + show(*k.size) + "]";
        } else if constexpr (std::is_same_v<K, ast::Type::Complex>) {
          if (k.inner) out += "[" + show_type(*k.inner) + "]";
        } else if constexpr (std::is_same_v<K, ast::Type::Array>) {
          // The element is dereferenced without a test, unlike the size and the inner type above,
          // so an array type has to carry one.
          out += "[" + show_type(*k.element);
          for (const Expr& d : k.dims) out += ", " + show(d);
          out += "]";
        }
      },
      t.kind);
  return out;
}

// Each item brings its own leading space, so the result can follow a word directly and an empty
// list adds nothing: `(call f)`. Tests that use this form on its own expect the space too, as in "
// 0.5".
std::string show_list(const std::vector<Expr>& items) {
  std::string out;
  for (const Expr& i : items) out += " " + show(i);
  return out;
}

// The kinds are told apart at compile time. The last branch takes whatever is not named before it
// and needs a `left` and a `right`, so a new kind of expression without them stops the build here,
// while one that has them would print as `++`.
std::string show(const Expr& e) {
  return std::visit(
      [](const auto& k) -> std::string {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, E::Int>) {
          // `std::to_string` takes nothing wider than `unsigned long long`, so a value above its
          // range would print reduced; integers in expected trees have to stay within it.
          return std::to_string(static_cast<unsigned long long>(k.value));
        } else if constexpr (std::is_same_v<K, E::Float>) {
          return text::debug(k.value);
        } else if constexpr (std::is_same_v<K, E::Imag>) {
          return text::debug(k.value) + "im";
        } else if constexpr (std::is_same_v<K, E::Bool>) {
          return k.value ? "true" : "false";
        } else if constexpr (std::is_same_v<K, E::Duration>) {
          // Number and unit are joined with no space, as in the source: `100ns`.
          return text::display(k.value) + std::string(lex::unit_text(k.unit));
        } else if constexpr (std::is_same_v<K, E::Str>) {
          return "\"" + k.text + "\"";
        } else if constexpr (std::is_same_v<K, E::Ident>) {
          return k.text;
        } else if constexpr (std::is_same_v<K, E::Index>) {
          return "(idx " + show(*k.base) + show_list(k.items) + ")";
        } else if constexpr (std::is_same_v<K, E::Unary>) {
          return "(" + std::string(k.op) + " " + show(*k.operand) + ")";
        } else if constexpr (std::is_same_v<K, E::Binary>) {
          return "(" + std::string(k.op) + " " + show(*k.left) + " " + show(*k.right) + ")";
        } else if constexpr (std::is_same_v<K, E::Chain>) {
          // The first term stands alone and each later one is paired with the operator before it,
          // so `a - b + c` gives `a`, then `- b`, then `+ c`. The terms are visited in a loop,
          // which keeps the recursion as shallow as the tree even for a run of a million terms.
          std::string out = "(chain " + show(*k.first);
          for (const auto& [op, rhs] : k.rest) out += " " + std::string(op) + " " + show(rhs);
          return out + ")";
        } else if constexpr (std::is_same_v<K, E::Call>) {
          return "(call " + k.name.text + show_list(k.args) + ")";
        } else if constexpr (std::is_same_v<K, E::Cast>) {
          return "(cast " + show_type(*k.ty) + " " + show(*k.operand) + ")";
        } else if constexpr (std::is_same_v<K, E::Measure>) {
          return "(measure " + show(*k.operand) + ")";
        } else if constexpr (std::is_same_v<K, E::Set>) {
          return "(set" + show_list(k.items) + ")";
        } else if constexpr (std::is_same_v<K, E::Range>) {
          // The order is start, step, end, as in the three-part source form. With two parts the
          // second is the end and the step is missing: `0:4` gives `(range 0 _ 4)`, while `0:2:`
          // gives `(range 0 2 _)`.
          return "(range " + show_box(k.start) + " " + show_box(k.step) + " " + show_box(k.end) + ")";
        } else if constexpr (std::is_same_v<K, E::DurationOf>) {
          // Only the number of statements in the body is shown, not what they are.
          return "(durationof " + std::to_string(k.body.size()) + ")";
        } else if constexpr (std::is_same_v<K, E::Wide>) {
          return "(wide " + k.digits + ")";
        } else {
          return "(++ " + show(*k.left) + " " + show(*k.right) + ")";
        }
      },
      e.kind);
}

// A lexing failure is recorded without stopping the test, and the empty list lets the caller go on
// to its own check. Callers keep the result in a named variable, because the parser holds a
// pointer to it.
std::vector<lex::Token> tokens_of(const std::string& src) {
  auto t = lex::lex(src);
  EXPECT_TRUE(t.ok()) << src;
  return t.ok() ? std::move(t).value() : std::vector<lex::Token>{};
}

// Reads one whole expression; the tokens must all be used.
struct ExprRead {
  std::string tree;
  std::size_t height = 0;
  // Empty after a successful read; after a refusal this is the printed diagnostic, and the tree is
  // empty.
  std::string error;
  diag::Location at;
};

// Reading starts at binding level 0, so every binary operator is admitted. The version is given by
// hand because no version scan runs here, and it decides how `^` is read.
ExprRead read_expr(const std::string& src, ast::LangVersion version = ast::LangVersion::Three) {
  const auto tokens = tokens_of(src);
  Parser p(src, tokens, version);
  auto r = p.binary(0);
  // A diagnostic need not have a location; a default one then stands in.
  if (!r.ok()) return {"", 0, r.error().to_string(), r.error().location().value_or(diag::Location{})};
  // `binary` stops at the first token that cannot continue the expression, so without this check
  // leftover tokens would go unnoticed and only the front part would be compared.
  EXPECT_TRUE(p.at_end()) << src;
  return {show(r->expr), r->height, "", {}};
}

TEST(ParserExpressions, Trees) {
  struct Case {
    const char* src;
    const char* tree;
  };
  // A run of operators of one level becomes a flat chain from three terms on; two terms stay a
  // plain pair. Parentheses break a run, so `(a + b) + c` is two nested pairs. `**` groups to the
  // right and binds tighter than a sign before it: `-2 ** 2` is the negation of `2 ** 2`. A
  // leading `+` leaves no node. `int[8](x)` and `float(x)` are casts, but `array(x)` is an
  // ordinary call.
  const Case cases[] = {
      {"a + b", "(+ a b)"},
      {"a + b + c + d", "(chain a + b + c + d)"},
      {"a - b + c", "(chain a - b + c)"},
      {"a + b * c", "(+ a (* b c))"},
      {"a * b + c", "(+ (* a b) c)"},
      {"(a + b) + c", "(+ (+ a b) c)"},
      {"2 ** 3 ** 2", "(** 2 (** 3 2))"},
      {"-2 ** 2", "(- (** 2 2))"},
      {"2 ** -1", "(** 2 (- 1))"},
      {"+x", "x"},
      {"--x", "(- (- x))"},
      {"- ! x", "(- (! x))"},
      {"x ^ y", "(^ x y)"},
      {"a || b && c | d ^ e & f == g < h << i + j * k",
       "(|| a (&& b (| c (^ d (& e (== f (< g (<< h (+ i (* j k))))))))))"},
      {"f()", "(call f)"},
      {"sin(x, 2)", "(call sin x 2)"},
      {"int[8](x)", "(cast int[8] x)"},
      {"float(x)", "(cast float x)"},
      {"array(x)", "(call array x)"},
      {"q[1:]", "(idx q (range 1 _ _))"},
      {"q[:]", "(idx q (range _ _ _))"},
      {"q[::2]", "(idx q (range _ _ 2))"},
      {"q[0:2:]", "(idx q (range 0 2 _))"},
      {"q[0:2:8]", "(idx q (range 0 2 8))"},
      {"q[0:4]", "(idx q (range 0 _ 4))"},
      {"q[{0, 2}]", "(idx q (set 0 2))"},
      {"q[0, 1]", "(idx q 0 1)"},
      {"a[1][2]", "(idx (idx a 1) 2)"},
      {"measure q[0]", "(measure (idx q 0))"},
      {"{0, 1, 4}", "(set 0 1 4)"},
      {"true && false", "(&& true false)"},
      {"1.5im + 100ns", "(+ 1.5im 100ns)"},
      {"\"0101\"", "\"0101\""},
  };
  for (const Case& c : cases) {
    const ExprRead r = read_expr(c.src);
    // The error goes into the failure message because a refusal leaves the tree empty, which alone
    // would not say why the row failed.
    EXPECT_EQ(r.tree, c.tree) << c.src << ": " << r.error;
  }
}

// A single `^` prints the same under either reading; it takes two in a row to tell them apart.
TEST(ParserExpressions, CaretIsAPowerWithoutVersionThree) {
  EXPECT_EQ(read_expr("x ^ y", ast::LangVersion::Unstated).tree, "(^ x y)");
  // As a power it binds tighter than `|` and associates to the right.
  EXPECT_EQ(read_expr("c | d ^ e ^ f", ast::LangVersion::Two).tree, "(| c (^ d (^ e f)))");
  // Under version 3 the two carets are one left-to-right run and form a chain, whereas the power
  // reading above nests the second inside the first.
  EXPECT_EQ(read_expr("c | d ^ e ^ f", ast::LangVersion::Three).tree, "(| c (chain d ^ e ^ f))");
}

// A leaf has height 1 and a node is one higher than its tallest part, so the four-term chain is 2
// and not 4. A call without arguments has nothing below it and stays at 1. Parentheses add nothing
// to the height of the finished tree, though they do count while they are being read.
TEST(ParserExpressions, Heights) {
  EXPECT_EQ(read_expr("a + b + c + d").height, 2u);
  EXPECT_EQ(read_expr("f()").height, 1u);
  EXPECT_EQ(read_expr("q[:]").height, 2u);
  EXPECT_EQ(read_expr("(((a)))").height, 1u);
}

// Offsets start at 0 and the end is exclusive: `(a + b)` fills bytes 0 to 6, so its end is 7.
// Without its parentheses the span would run from 1 to 6.
TEST(ParserExpressions, LocationsCoverTheParentheses) {
  const std::string src = "(a + b) + c";
  const auto tokens = tokens_of(src);
  Parser p(src, tokens, ast::LangVersion::Three);
  auto r = p.binary(0);
  ASSERT_TRUE(r.ok());
  const auto& outer = std::get<E::Binary>(r->expr.kind);
  EXPECT_EQ(outer.left->loc.start, 0u);
  EXPECT_EQ(outer.left->loc.end, 7u);
  EXPECT_EQ(r->expr.loc.end, src.size());
}

TEST(ParserExpressions, Refusals) {
  struct Case {
    const char* src;
    const char* error;
    std::uint32_t column;
  };
  // Columns start at 1. A refusal normally sits on the unexpected token, such as the `)` in column
  // 5 of `f(a,)`. When the text has run out it sits on the last token, as on the `a` of `(a`, and
  // for an empty text it falls back to column 1. A type with no `(` after it is marked at the type
  // itself.
  const Case cases[] = {
      {"f(a,)", "line 1: expected a number, a name or `(`, not `)` [Q004]", 5},
      {"q[]", "line 1: expected a number, a name or `(`, not `]` [Q004]", 3},
      {"int[8] x", "line 1: expected `(` after the type `int` to cast [Q004]", 1},
      {"measure 3", "line 1: expected a name [Q004]", 9},
      {"(a", "line 1: expected `)` [Q004]", 2},
      {"", "line 1: expected a number, a name or `(` [Q004]", 1},
  };
  for (const Case& c : cases) {
    const ExprRead r = read_expr(c.src);
    EXPECT_EQ(r.error, c.error) << c.src;
    EXPECT_EQ(r.at.column, c.column) << c.src;
  }
}

std::string nested_parens(int k) { return std::string(k, '(') + "1" + std::string(k, ')'); }

TEST(ParserExpressions, NestingLimit) {
  // The number inside takes a level of its own, so 63 parentheses reach exactly 64 levels and one
  // more goes over.
  EXPECT_EQ(read_expr(nested_parens(63)).error, "");
  const ExprRead deep = read_expr(nested_parens(64));
  EXPECT_EQ(deep.error,
            "line 1: this nests deeper than 64 levels (statements, parentheses, operators, brackets and types "
            "together); write it in steps, with a `const` or a gate for a part [Q006]");
  // These parentheses are never closed, yet the refusal is about depth: the limit is met long
  // before the end of the text, and the stack stays small.
  EXPECT_EQ(read_expr(std::string(200000, '(')).error.find("[Q006]") != std::string::npos, true);
  EXPECT_NE(read_expr(std::string(100000, '-') + "x").error.find("[Q006]"), std::string::npos);
  // A `[` cannot begin an expression, so the first one is refused as a wrong token and no descent
  // takes place.
  EXPECT_NE(read_expr(std::string(100000, '[') + "x").error.find("[Q004]"), std::string::npos);
}

// If each `+` nested the terms before it, the height would be about a million and the limit would
// refuse the text. As one chain of leaves it is 1 + 1 = 2.
TEST(ParserExpressions, AMillionTermRunIsOneLevel) {
  std::string src = "a";
  for (int i = 0; i < 1000000; ++i) src += "+a";
  const ExprRead r = read_expr(src);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.height, 2u);
}

TEST(ParserTypes, ArraysHoldAtMostSevenDimensions) {
  struct Case {
    const char* src;
    const char* type;
  };
  // Seven dimensions are the most that `kMaxArrayDims` allows. The `#dim = 2` form gives a number
  // of dimensions and no sizes, so its list of dimensions is empty and only the element is
  // printed.
  const Case ok[] = {
      {"array[int[8], 1, 2, 3, 4, 5, 6, 7]", "array[int[8], 1, 2, 3, 4, 5, 6, 7]"},
      {"array[int[8], #dim = 2]", "array[int[8]]"},
      {"complex[float[64]]", "complex[float[64]]"},
      {"complex", "complex"},
      {"bool", "bool"},
      {"angle[20]", "angle[20]"},
  };
  for (const Case& c : ok) {
    const auto tokens = tokens_of(c.src);
    Parser p(c.src, tokens, ast::LangVersion::Three);
    auto t = p.ty();
    // Stops the test here on a refusal, because the next line dereferences the result.
    ASSERT_TRUE(t.ok()) << c.src << ": " << t.error().to_string();
    EXPECT_EQ(show_type(*t), c.type);
  }
  const std::string eight = "array[int[8], 1, 2, 3, 4, 5, 6, 7, 8]";
  const auto tokens = tokens_of(eight);
  Parser p(eight, tokens, ast::LangVersion::Three);
  auto t = p.ty();
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().message(),
            "an array has at most 7 dimensions: each is a level of its value, read by what copies and writes it");
  EXPECT_EQ(t.error().code(), "Q006");
}

// A word that is no type is quoted in the message, a number is not. In both cases the position
// stays at 0: a refused type consumes nothing here, so a caller could still read the same token
// another way.
TEST(ParserTypes, NotAType) {
  for (const auto& [src, message] : std::vector<std::pair<std::string, std::string>>{
           {"qubit", "expected a type, not `qubit`"}, {"3", "expected a type"}}) {
    const auto tokens = tokens_of(src);
    Parser p(src, tokens, ast::LangVersion::Three);
    auto t = p.ty();
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.error().message(), message);
    EXPECT_EQ(p.pos(), 0u);
  }
}


struct ProgramRead {
  Program program;
  std::string error;
  diag::Location at;
};

// A lexing failure is marked with `lex: `, so it cannot be mistaken for a refusal by the parser.
// The tokens are gone on return, and a source passed as a literal is gone at the end of the
// caller's statement, so the returned tree has to own its text or point at static data.
ProgramRead read_program(const std::string& src) {
  auto tokens = lex::lex(src);
  if (!tokens.ok()) return {{}, "lex: " + tokens.error().to_string(), {}};
  auto r = parse(src, *tokens);
  if (!r.ok()) return {{}, r.error().to_string(), r.error().location().value_or(diag::Location{})};
  return {std::move(r).value(), "", {}};
}

// Indexed by the position of the kind in its variant, without a bounds check. The names must
// follow the order of the alternatives, so a kind inserted in the middle needs its name in the
// same place: index 0 is `Version` and index 11 is `Call`.
const char* kind_name(const ast::Stmt& s) {
  static const char* kNames[] = {"Version", "Include", "Calibration", "Pragma", "Qubit",  "Declare", "Alias",
                                 "Gate",    "Opaque",  "Def",         "Extern", "Call",   "Measure", "Reset",
                                 "Barrier", "Delay",   "Box",         "Assign", "Eval",   "If",      "For",
                                 "While",   "Switch",  "Break",       "Continue", "Return", "End",   "Block"};
  return kNames[s.kind.index()];
}

// Lists only the statements of this body and does not enter nested ones, so `{ x q; }` is just
// `Block`.
std::string kinds(const ast::Body& body) {
  std::string out;
  for (const ast::Stmt& s : body) out += std::string(out.empty() ? "" : " ") + kind_name(s);
  return out;
}

TEST(ParserStatements, KindsOfStatements) {
  struct Case {
    const char* src;
    const char* kinds;
  };
  // The form decides the kind, not the first word alone. `measure q -> c` is a `Measure`, but
  // `c[0] = measure q[0]` is an `Assign`. `f(1, 2);` has no operands and is an `Eval`, while
  // `gphase(pi);` is a `Call` even without them. `ctrl` with no `@` after it is taken as a gate's
  // name, and a type word can begin an evaluation or an assignment, as in `bit(x);` and `bit =
  // 1;`.
  const Case cases[] = {
      {"", ""},
      {"OPENQASM 3.0; include \"stdgates.inc\";", "Version Include"},
      {"qubit[2] q; bit[2] c; creg d[2]; qreg r[3];", "Qubit Declare Declare Qubit"},
      {"const int n = 4; input angle theta; output bit b;", "Declare Declare Declare"},
      {"let r = a ++ b;", "Alias"},
      {"gate g(a) x, y { rx(a) x; } opaque o x;", "Gate Opaque"},
      {"def f(int[8] n, qubit q) -> bit { return measure q; }", "Def"},
      {"extern f(int) -> int;", "Extern"},
      {"rx(0.5)[100ns] q[0], q[1];", "Call"},
      {"ctrl @ inv @ pow(2) @ x q;", "Call"},
      {"measure q -> c; measure q; reset q[0]; barrier q; barrier;", "Measure Measure Reset Barrier Barrier"},
      {"delay[20ns] q; delay[1us];", "Delay Delay"},
      {"box[1us] { x q; } box { }", "Box Box"},
      {"c[0] = measure q[0]; x += 1; c[0] ^= 1;", "Assign Assign Assign"},
      {"f(1, 2);", "Eval"},
      {"if (c) { } else if (d) { } else { }", "If"},
      {"for int i in [0:3] { } while (x < 4) { }", "For While"},
      {"switch (x) { case 1, 2 { } default { } }", "Switch"},
      {"break; continue; return; end;", "Break Continue Return End"},
      {"{ x q; }", "Block"},
      {"cal { x; } defcalgrammar \"openpulse\";", "Calibration Calibration"},
      {"pragma foo\n#pragma bar\n", "Pragma Pragma"},
      {"bit c; bit(x); int(x);", "Declare Eval Eval"},
      {"gphase(pi); gphase(pi) q;", "Call Call"},
      {"ctrl q;", "Call"},
      {"x[20ns] q;", "Call"},
      {"bit = 1;", "Assign"},
  };
  for (const Case& c : cases) {
    const ProgramRead r = read_program(c.src);
    // The empty program also has an empty list of kinds, so without this check a refusal would
    // pass for it.
    EXPECT_EQ(r.error, "") << c.src;
    EXPECT_EQ(kinds(r.program.statements), c.kinds) << c.src;
  }
}

TEST(ParserStatements, Refusals) {
  struct Case {
    const char* src;
    const char* error;
  };
  const Case cases[] = {
      {";", "line 1: expected a statement [Q004]"},
      {"}", "line 1: expected a statement [Q004]"},
      {"x q;\n@kiv.max_iterations 3\n", "line 2: expected a statement [Q004]"},
      {"{ @a b\n}", "line 2: expected a statement [Q004]"},
      {"else x q;", "line 1: `else` with no `if` before it [Q005]"},
      {"case 1 { }", "line 1: `case` outside a `switch` [Q005]"},
      {"default { }", "line 1: `default` outside a `switch` [Q005]"},
      {"for i in [3] { }", "line 1: a range is `[start:end]` or `[start:step:end]` [Q313]"},
      {"for i of [0:2] { }", "line 1: expected `in` after `for i` [Q004]"},
      {"switch (x) { case 1 { } default { } default { } }", "line 1: a `switch` with two `default`s [Q005]"},
      {"switch (x) { default { } case 1 { } }",
       "line 1: a `case` after the `default`: the `default` comes last [Q005]"},
      {"switch (x) { default { } }", "line 1: a `switch` holds at least one `case` [Q005]"},
      {"switch (x) { x q; }", "line 1: expected `case` or `default` [Q004]"},
      {"switch (x) { case 1 { }", "line 1: expected `}` [Q003]"},
      {"h;", "line 1: expected a name [Q004]"},
      {"inv(2) @ x q;", "line 1: expected `@` [Q004]"},
      {"c[0] == 1;", "line 1: expected a name [Q004]"},
      {"if (c)", "line 1: expected a statement or a `{ block }` [Q004]"},
      {"{ x q;", "line 1: expected `}` [Q003]"},
      {"include stdgates;", "line 1: expected a file name in quotes [Q004]"},
      {"bit c = 1 2;", "line 1: only a bit may be initialised, and only with `measure` [Q319]"},
      {"int x = 1 2;", "line 1: expected `;` [Q004]"},
      {"qubit q[2];", "line 1: expected `;` [Q004]"},
      {"qreg q[2] = 0;", "line 1: expected `;` [Q004]"},
      {"gate g q;", "line 1: expected `{` [Q004]"},
      {"gate g(a,) b { }", "line 1: expected a name [Q004]"},
      {"gate g(a b) c { }", "line 1: expected `,` [Q004]"},
      {"extern f(int;", "line 1: expected `)` [Q003]"},
      {"h q[{}];", "line 1: an index set names at least one position: `q[{0, 2}]` [Q004]"},
      {"def f(array[int[8], 2] a) { }",
       "line 1: an array argument is a reference to the caller's array: `readonly array[int[8], 2] a` reads it, "
       "`mutable array[int[8], 2] a` may change it [Q004]"},
      {"def f(mutable int[8] a) { }",
       "line 1: `readonly` and `mutable` mark an array argument, as `mutable array[int[8], 2] a` [Q004]"},
      {"def f() -> array[int[8], 2] { }", "line 1: a subroutine returns one value, not an array [Q004]"},
      {"extern e(bit, array[int[8], 2]);",
       "line 1: an `extern` takes an array as a reference: `readonly array[int[8], 2]` or `mutable array[int[8], 2]` "
       "[Q004]"},
      {"extern e(mutable bit);",
       "line 1: `readonly` and `mutable` mark an array argument, as `readonly array[int[8], 2]` [Q004]"},
      {"extern e(int, qubit[2]) -> int;",
       "line 1: an `extern` takes classical values, not qubits: a routine that acts on qubits is a `def` [Q004]"},
      {"bit $1;", "line 1: `$1` is a physical qubit; give the variable a name of its own [Q106]"},
      {"gate g $0 { x $0; }", "line 1: `$0` is a physical qubit; give the qubit a name of its own [Q106]"},
      {"def f(qubit $2) { }", "line 1: `$2` is a physical qubit; give the argument a name of its own [Q106]"},
      {"let $1 = $0;", "line 1: `$1` is a physical qubit; give the alias a name of its own [Q106]"},
      {"for int $0 in [0:1] { }",
       "line 1: `$0` is a physical qubit; give the loop's variable a name of its own [Q106]"},
      {"extern e(qubit);",
       "line 1: an `extern` takes classical values, not qubits: a routine that acts on qubits is a `def` [Q004]"},
      {"inv @ gate g a { x a; }",
       "line 1: a modifier stands before a gate call, and `gate` begins a definition: define the gate, then call it "
       "under the modifier [Q004]"},
      {"ctrl @ measure q;", "line 1: a modifier stands before a gate call, not before `measure` [Q004]"},
      {"bit[2] b = '10';",
       "line 1: a value in single quotes: a bit string is written in double quotes, as \"10\" [Q004]"},
  };
  for (const Case& c : cases) {
    // The full text is compared, so the wording, the line and the code of a refusal are all fixed
    // by this table.
    EXPECT_EQ(read_program(c.src).error, c.error) << c.src;
  }
}

// The printed text names only the line, so the column has to be taken from the location. In
// `switch (x) { default { } default { } }` the first `default` is in column 14 and the second,
// which is at fault, 12 further on in column 26.
TEST(ParserStatements, RefusalsAreLocatedOnTheirToken) {
  struct Case {
    const char* src;
    std::uint32_t column;
  };
  const Case cases[] = {
      {"for i in [3] { }", 10},                        // the `[`
      {"switch (x) { default { } default { } }", 26},  // the second `default`
      {"inv(2) @ x q;", 4},                            // the `(`
      {"qubit q[2];", 8},                              // the `[`
      {"bit c = 1 2;", 11},                            // the 2
      {"qreg q[2] = 0;", 11},                          // the `=`
      {"gate g(a b) c { }", 10},                       // the `b`
      {"extern e(int, qreg r);", 15},                  // the `qreg`
      {"input bit[2] $3;", 14},                        // the `$3`
      {"gate g a, $1 { }", 11},                        // the `$1`
  };
  for (const Case& c : cases) EXPECT_EQ(read_program(c.src).at.column, c.column) << c.src;
}

TEST(ParserStatements, VersionScan) {
  struct Case {
    const char* src;
    ast::LangVersion version;
  };
  const Case cases[] = {
      {"OPENQASM 2.0;", ast::LangVersion::Two},
      {"OPENQASM 2;", ast::LangVersion::Two},
      {"OPENQASM 20;", ast::LangVersion::Two},
      {"OPENQASM 3;", ast::LangVersion::Three},
      {"OPENQASM 3.1;", ast::LangVersion::Three},
      {"OPENQASM 1.0;", ast::LangVersion::Three},
      {"OPENQASM three;", ast::LangVersion::Three},
      {"pragma x\nOPENQASM 2.0;", ast::LangVersion::Two},
      {"include \"a.inc\"; OPENQASM 2.0;", ast::LangVersion::Unstated},
      {"x q;", ast::LangVersion::Unstated},
  };
  for (const Case& c : cases) {
    const ProgramRead r = read_program(c.src);
    EXPECT_EQ(r.error, "") << c.src;
    EXPECT_EQ(r.program.version, c.version) << c.src;
  }
  // `OPENQASM;` declares version 3 but its statement has no version text.
  EXPECT_EQ(read_program("OPENQASM;").program.version, ast::LangVersion::Three);
}

TEST(ParserStatements, VersionTextKeepsNumbersAsWritten) {
  // Spaces between the parts of the number and before the `;` are dropped, so `3 .0` also gives
  // `3.0`.
  for (const char* src : {"OPENQASM 3.0;", "OPENQASM 3 .0;", "OPENQASM 3.0 ;"}) {
    const ProgramRead r = read_program(src);
    ASSERT_EQ(r.error, "") << src;
    EXPECT_EQ(std::get<S::Version>(r.program.statements[0].kind).text, "3.0") << src;
  }
}

// An `else if` adds a condition and a body to the same node instead of nesting a second `If` in
// the first, so the two conditions are two branches and only the final `else` goes to `otherwise`.
// A body without braces becomes a body of one statement.
TEST(ParserStatements, ElseIfChainIsOneStatement) {
  const ProgramRead r = read_program("if (a) x q; else if (b) y q; else z q;");
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.program.statements.size(), 1u);
  const auto& node = std::get<S::If>(r.program.statements[0].kind);
  EXPECT_EQ(node.branches.size(), 2u);
  ASSERT_TRUE(node.otherwise.has_value());
  EXPECT_EQ(kinds(*node.otherwise), "Call");
}

TEST(ParserStatements, AnnotationsAttachToTheNextStatement) {
  const ProgramRead r = read_program("@kiv.max_iterations 10\nwhile (x) { }");
  ASSERT_EQ(r.error, "");
  const ast::Stmt& s = r.program.statements.at(0);
  EXPECT_STREQ(kind_name(s), "While");
  ASSERT_EQ(s.annotations.size(), 1u);
  EXPECT_EQ(s.annotations[0].name, "kiv.max_iterations");
  // The blank between the name and the rest belongs to neither.
  EXPECT_EQ(s.annotations[0].rest, "10");
  EXPECT_EQ(s.loc.line, 2u);  // the statement starts after its annotations
}

TEST(ParserStatements, ForLoopVariablesAndTypes) {
  const ProgramRead untyped = read_program("for int in [0:2] { }");
  ASSERT_EQ(untyped.error, "");
  const auto& a = std::get<S::For>(untyped.program.statements[0].kind);
  // `int` directly before `in` is the name of the variable and not its type, so the type stays
  // empty.
  EXPECT_EQ(a.var.text, "int");
  EXPECT_FALSE(a.ty.has_value());

  const ProgramRead typed = read_program("for uint[8] i in {1, 2} { }");
  ASSERT_EQ(typed.error, "");
  const auto& b = std::get<S::For>(typed.program.statements[0].kind);
  EXPECT_EQ(b.var.text, "i");
  EXPECT_EQ(show_type(*b.ty), "uint[8]");
  EXPECT_EQ(show(b.iterable), "(set 1 2)");
}

TEST(ParserStatements, CallsAndAssignmentsKeepTheirParts) {
  const ProgramRead r = read_program("ctrl(2) @ negctrl @ rx(0.5)[100ns] q[0], q[1]; c[0] ^= 1; x[20ns] q;");
  ASSERT_EQ(r.error, "");
  const auto& call = std::get<S::Call>(r.program.statements[0].kind);
  // Modifiers keep the order of the source. `ctrl` and `negctrl` share one type and differ in
  // `positive`.
  ASSERT_EQ(call.modifiers.size(), 2u);
  EXPECT_TRUE(std::get<ast::Modifier::Ctrl>(call.modifiers[0]).positive);
  EXPECT_EQ(show(*std::get<ast::Modifier::Ctrl>(call.modifiers[0]).count), "2");
  EXPECT_FALSE(std::get<ast::Modifier::Ctrl>(call.modifiers[1]).positive);
  EXPECT_EQ(call.name.text, "rx");
  EXPECT_EQ(show_list(call.params), " 0.5");
  EXPECT_EQ(show(*call.duration), "100ns");
  EXPECT_EQ(show_list(call.operands), " (idx q 0) (idx q 1)");

  const auto& assign = std::get<S::Assign>(r.program.statements[1].kind);
  EXPECT_EQ(assign.op, "^=");
  EXPECT_EQ(show(assign.target), "(idx c 0)");

  const auto& timed = std::get<S::Call>(r.program.statements[2].kind);
  // Brackets straight after a gate's name hold a duration, so `x[20ns] q` is not an indexed name
  // and leaves the parameters empty.
  EXPECT_EQ(show(*timed.duration), "20ns");
  EXPECT_TRUE(timed.params.empty());
}

TEST(ParserDeclarations, RegistersArgumentsAndAliases) {
  const ProgramRead regs = read_program("creg c; qreg q; creg d[2] = \"01\";");
  ASSERT_EQ(regs.error, "");
  const auto& c = std::get<S::Declare>(regs.program.statements[0].kind);
  // A `creg` statement without a width is given one of 1, unlike a `creg` argument further down.
  // The `qreg` in the next check keeps its size absent instead.
  EXPECT_EQ(show_type(c.ty), "bit[1]");
  EXPECT_FALSE(std::get<S::Qubit>(regs.program.statements[1].kind).size.has_value());
  EXPECT_TRUE(std::get<S::Declare>(regs.program.statements[2].kind).init.has_value());

  const ProgramRead def = read_program(
      "def f(qubit[2] q, readonly array[int[8], 2] a, mutable array[int[8], 2] b, creg c[2], qreg r, creg e) -> bit "
      "{ }");
  ASSERT_EQ(def.error, "");
  const auto& d = std::get<S::Def>(def.program.statements[0].kind);
  ASSERT_EQ(d.args.size(), 6u);
  // Index 1 is the kind of argument that both `qubit[2] q` and `qreg r` get; the number depends on
  // the order of the alternatives in the variant.
  EXPECT_EQ(d.args[0].kind.index(), 1u);
  EXPECT_FALSE(std::get<ast::ArgKind::ArrayRef>(d.args[1].kind).mutable_);
  EXPECT_TRUE(std::get<ast::ArgKind::ArrayRef>(d.args[2].kind).mutable_);
  EXPECT_EQ(show_type(std::get<ast::ArgKind::Classical>(d.args[3].kind).ty), "bit[2]");
  EXPECT_EQ(d.args[4].kind.index(), 1u);
  EXPECT_EQ(show_type(std::get<ast::ArgKind::Classical>(d.args[5].kind).ty), "bit");  // no width supplied here
  EXPECT_EQ(show_type(*d.returns), "bit");

  const ProgramRead let = read_program("let r = a ++ b ++ c;");
  ASSERT_EQ(let.error, "");
  // Unlike `+`, a run of `++` is not flattened: it nests to the left, two sides at a time.
  EXPECT_EQ(show(std::get<S::Alias>(let.program.statements[0].kind).value), "(++ (++ a b) c)");

  const ProgramRead gates = read_program("gate g() a { } gate h a { }");
  ASSERT_EQ(gates.error, "");
  // Empty parentheses are accepted and give no parameters.
  EXPECT_TRUE(std::get<S::Gate>(gates.program.statements[0].kind).params.empty());
}

TEST(ParserDeclarations, ExternSignatureIsReadAgainOnDemand) {
  struct Case {
    const char* src;
    const char* outcome;  // "none", "error" or the argument count and whether a result follows
  };
  // An argument list that does not read as types gives an empty result, as does a statement that
  // is no `extern`. A bad type after `->` is an error instead, because the argument list has
  // already been read by then.
  const Case cases[] = {
      {"extern f(int[8], float[64]) -> int;", "2 result"},
      {"extern f();", "0"},
      {"extern f(1);", "none"},
      {"extern f(int) -> 1;", "error"},
      {"x q;", "none"},
  };
  for (const Case& c : cases) {
    const auto tokens = tokens_of(c.src);
    Parser p(c.src, tokens, ast::LangVersion::Three);
    auto sig = p.extern_signature();
    std::string got;
    if (!sig.ok()) {
      got = "error";
    } else if (!sig->has_value()) {
      got = "none";
    } else {
      // The result's box is null when no `->` follows, so `extern f();` gives "0".
      got = std::to_string((*sig)->args.size()) + ((*sig)->result ? " result" : "");
    }
    EXPECT_EQ(got, c.outcome) << c.src;
  }
  // The statement reader skips the argument list whatever it holds.
  EXPECT_EQ(read_program("extern f(1, (2)) -> int;").error, "");
}

// The call itself takes a level, so there is one block fewer than `levels`: 3 gives `{ { x q; }
// }`.
std::string nested_blocks(int levels) {
  std::string src;
  for (int i = 1; i < levels; ++i) src += "{ ";
  src += "x q;";
  for (int i = 1; i < levels; ++i) src += " }";
  return src;
}

TEST(ParserStatements, StatementsNestSixtyFourLevels) {
  // A top-level statement is level 1; the gate call inside 63 blocks is 64.
  EXPECT_EQ(read_program(nested_blocks(64)).error, "");
  const ProgramRead deep = read_program(nested_blocks(65));
  EXPECT_NE(deep.error.find("[Q006]"), std::string::npos) << deep.error;
  // The 64 opening braces take two characters each, 128 in all, so the call begins in column 129.
  EXPECT_EQ(deep.at.column, 129u);  // the first token of the statement at level 65
  // An index at level 64 is one level more.
  std::string indexed = nested_blocks(64);
  // Only the call in the middle is replaced; the blocks around it stay as they are, which puts the
  // index at level 65.
  indexed.replace(indexed.find("x q;"), 4, "x q[0];");
  EXPECT_NE(read_program(indexed).error.find("[Q006]"), std::string::npos);
  EXPECT_NE(read_program(std::string(100000, '{')).error.find("[Q006]"), std::string::npos);
  std::string ifs;
  // Each body without braces is a statement one level below its `if`, so a line of them nests just
  // as blocks do.
  for (int i = 0; i < 100000; ++i) ifs += "if (c) ";
  EXPECT_NE(read_program(ifs + "x q;").error.find("[Q006]"), std::string::npos);
}

}  // namespace
}  // namespace kiv_zuverur::qasm::parser
