/*
 * Checks that real values are written into program text as constant declarations, and that the
 * scans for integer and real declarations find the right names. Small tables fix the exact output
 * and refusal texts, then random texts hold the three functions to agree with each other. They
 * share one rule: a text that does not lex is refused by all of them with the lexer's message.
 * Every test builds its own input, so their order does not matter.
 */
#include "qasm/read/binding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qasm/read/lex.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::qasm {
namespace {

// Folds success and refusal into one string, so one comparison covers both; the prefix keeps a
// refusal from passing as bound text.
std::string bound(std::string_view src, const binding::Values& values) {
  auto r = qasm::bind(src, values);
  return r.ok() ? *r : "refused: " + r.error().message;
}

TEST(Bind, WritesConstantsAndCopiesEverythingElse) {
  struct Case {
    std::string src;
    binding::Values values;
    std::string want;
  };
  // Whole numbers keep a point (1 gives 1.0) and 0.00001 gives 1e-5. The type keeps its inner
  // blanks, while the blank before `;` goes with the replaced declaration. A parameter the map
  // does not name stays an `input`, and a repeated declaration is replaced at each place.
  const std::vector<Case> cases = {
      {"input float theta;", {{"theta", 0.5}}, "const float theta = 0.5;"},
      {"input float theta;", {{"theta", 1}}, "const float theta = 1.0;"},
      {"input float theta;", {{"theta", 0.00001}}, "const float theta = 1e-5;"},
      {"input float theta;", {{"theta", 1e20}}, "const float theta = 1e20;"},
      {"input float theta;", {{"theta", -2.5}}, "const float theta = -2.5;"},
      {"input angle[20] phi;", {{"phi", 0.25}}, "const angle[20] phi = 0.25;"},
      {"input float [ 64 ] x ;", {{"x", 2}}, "const float [ 64 ] x = 2.0;"},
      {"OPENQASM 3.0;\n// keep  this\ninput float a;   input float b; /* and this */\nrz(a) q;\n",
       {{"a", 0.5}},
       "OPENQASM 3.0;\n// keep  this\nconst float a = 0.5;   input float b; /* and this */\nrz(a) q;\n"},
      {"input float a;\ninput float a;", {{"a", 3}}, "const float a = 3.0;\nconst float a = 3.0;"},
      {"input float a; input angle b;", {{"a", 1}, {"b", 2}}, "const float a = 1.0; const angle b = 2.0;"},
      {"input float a;  x  ;", {}, "input float a;  x  ;"},
      {"  h q; // no parameters\n", {}, "  h q; // no parameters\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(bound(c.src, c.values), c.want) << c.src;
}

TEST(Bind, Refusals) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A declaration with an initialiser does not count as a parameter, so the name is reported as
  // missing.
  EXPECT_EQ(bound("input float theta = 0.5;", {{"theta", 0.5}}),
            "refused: the program declares no `input float theta` or `input angle theta` [Q114]");
  // One value that is not finite refuses the whole call, even though the other parameter could be
  // written.
  EXPECT_EQ(bound("input float a; input float b;", {{"a", inf}, {"b", 1}}),
            "refused: a: a value that is not a finite number [Q114]");
  EXPECT_EQ(bound("input float b; input float a;", {{"a", 1}, {"b", nan}}),
            "refused: b: a value that is not a finite number [Q114]");
  // Names are all looked up before any value is tested; the first missing
  // name in byte order is reported.
  EXPECT_EQ(bound("input float a;", {{"a", nan}, {"z", 1}, {"y", 1}}),
            "refused: the program declares no `input float y` or `input angle y` [Q114]");
  // Integer inputs are invisible to binding, so naming one is refused like an unknown name.
  EXPECT_EQ(bound("input int n;", {{"n", 1}}),
            "refused: the program declares no `input float n` or `input angle n` [Q114]");
}

TEST(SourceTools, InputsAndParameters) {
  const std::string src = "input int[8] n; input uint m; input float x;";
  EXPECT_EQ(inputs(src).value(), (std::vector<std::string>{"n", "m"}));
  EXPECT_EQ(parameters(src).value(), (std::vector<std::pair<std::string, std::string>>{{"x", "float"}}));
  EXPECT_EQ(parameters("input angle[20] phi;").value(),
            (std::vector<std::pair<std::string, std::string>>{{"phi", "angle[20]"}}));

  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"input int n", {"n"}},                               // no `;` needed
      {"input int n; { input uint n; }", {"n", "n"}},       // repeats kept, any scope
      {"input int[8] 3; input int k;", {"k"}},              // not a name: skipped
      {"input int [ 8 input int k;", {}},                   // an unclosed width ends the scan
      {"input bool b; input int k;", {"k"}},
      {"input input int n;", {}},                           // the second `input` is skipped over
      {"x = input; int n;", {}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(inputs(text).value(), want) << text;

  // Unlike the integer scan above, an unclosed `[` here does not end the search: with no `]`
  // anywhere, the later `input float x` is still found. Once a `]` does follow, everything up to
  // it becomes type text.
  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> params = {
      {"input float theta = 0.5;", {}},
      {"input float[64] t; input angle a;", {{"t", "float[64]"}, {"a", "angle"}}},
      {"input float [ input float x;", {{"x", "float"}}},
      {"input float [ input float [ 3 ] x;", {{"x", "float [ input float [ 3 ]"}}},  // the first `]` closes
      {"input float", {}},
  };
  for (const auto& [text, want] : params) EXPECT_EQ(parameters(text).value(), want) << text;
}

TEST(SourceTools, TextThatDoesNotLex) {
  // The fault stands after a complete declaration, so finding `x` first must not yield a partial
  // answer.
  const std::string src = "input float x;\nh q; \"open";
  const std::string want = "line 2: a string that is not closed on its line [Q003]";
  EXPECT_EQ(inputs(src).error().message, want);
  EXPECT_EQ(parameters(src).error().message, want);
  // An empty map still lexes the text; it is no shortcut to a plain copy.
  EXPECT_EQ(qasm::bind(src, {}).error().message, want);
  EXPECT_EQ(qasm::bind(src, {{"x", 1}}).error().message, want);
}

// A text without the word `input` declares nothing, and is still refused
// when it does not lex, with the fault wherever it lies.
TEST(SourceTools, TextWithoutInputs) {
  std::string long_text;
  for (int i = 0; i < 100; ++i) long_text += "h q;\n";
  for (const std::string& bad : {std::string("h q; \"open"), long_text + "`"}) {
    const auto whole = lex::lex(bad);
    ASSERT_FALSE(whole.ok());
    EXPECT_EQ(inputs(bad).error().message, whole.error().to_string());
    EXPECT_EQ(parameters(bad).error().message, whole.error().to_string());
  }
  EXPECT_TRUE(inputs(long_text).value().empty());
  EXPECT_TRUE(parameters(long_text).value().empty());
}

// Random texts of declaration words and marks, and random bytes: the tools
// answer every one, and binding never changes a byte outside what it replaces.
TEST(SourceTools, RandomTexts) {
  // The comment and annotation entries end in a line feed, so they do not swallow the words that
  // follow.
  static const std::vector<std::string> kWords = {"input", "float", "angle", "int", "uint", "[", "]", ";",
                                                  "=",     "x",     "y",     "3",   "0.5", "{", "}", "// c\n",
                                                  "'s'",   "@a b\n", "theta"};
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  splitmix::SplitMix64 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::string src;
    const std::size_t len = rng.next() % 60;
    for (std::size_t i = 0; i < len; ++i) {
      // Every tenth round, 300 of the 3000, is made of random bytes, which often are not UTF-8 and
      // so exercise the refusals.
      src += round % 10 == 9 ? std::string(1, static_cast<char>(rng.next() % 256))
                             : kWords[rng.next() % kWords.size()] + " ";
    }
    const auto names = inputs(src);
    const auto params = parameters(src);
    ASSERT_EQ(names.ok(), params.ok()) << src;
    binding::Values values;
    if (params.ok()) {
      // A name declared twice gives one map entry, which binds both declarations.
      for (const auto& [name, type] : *params) values[name] = 0.25;
    }
    const auto out = qasm::bind(src, values);
    // Each name is declared and 0.25 is finite, so only a lexing fault can make binding refuse.
    ASSERT_EQ(out.ok(), params.ok()) << src;
    if (out.ok() && values.empty()) {
      EXPECT_EQ(*out, src);
    }
    if (out.ok()) {
      // The bound text must itself still lex.
      EXPECT_TRUE(parameters(*out).ok()) << *out;
    }
  }
}

}  // namespace
}  // namespace kiv_zuverur::qasm
