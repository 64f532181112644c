/*
 * Checks the one-line parser through `read_statement`: faults by message, column and end flag, and
 * good lines by the JSON form of their expression. Further tests cover which type a number is kept
 * in, the order of gathered references, the depth limit and the identifier rule. Nothing is shared
 * between the tests but constants.
 */
#include "engine/answer/syntax.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kiv_zuverur::engine::answer::syntax {
namespace {

using Json = nlohmann::ordered_json;

const char* const kByPosition =
    "arguments go by position, never as `name=value`: write the value alone, in its place (null leaves out an "
    "optional one)";

// Each line is refused at its first fault. `message` is compared as a prefix, because the text
// after `not a JSON string: ` comes from the JSON reader. Columns start at 1, and a fault at the
// end of a line lies one past its last character.
TEST(AnswerSyntax, LocatesEveryFaultAtItsColumn) {
  struct Case {
    std::string line;
    std::string message;
    std::uint32_t column;
    bool at_end;
  };
  const Case cases[] = {
      {"x = @ Sample(bell)", "an engine call is `@Name(...)`", 6, false},
      {"x = @", "an engine call is `@Name(...)`", 6, true},
      {"x = @Sample", "`@Sample` takes its arguments in parentheses: `@Sample(...)`", 12, true},
      {"x = [1, 2,]", "unexpected `]`", 11, false},
      {"x = [1, 2", "expected `,` or `]`", 10, true},
      {"x = [1,", "the statement ends before its expression", 8, true},
      {"x = [1 2]", "expected `,` or `]`", 8, false},
      {"x = Histogram(shots=10)", kByPosition, 20, false},
      {"x = 01", "`01` is not a number", 5, false},
      {"x = [1-2]", "`1-2` is not a number", 6, false},
      {"x = -", "`-` is not a number", 5, false},
      {"x = 1e999", "`1e999` is not a number", 5, false},
      {"x = +1", "unexpected `+`", 5, false},
      {"x = \"a\\qb\"", "not a JSON string: ", 5, false},
      {"x = \"abc", "a string that does not end", 9, true},
      {"x = \"abc\\", "a string that does not end", 11, true},
      {"  x 1", "expected `=` after `x`: a statement is `x = View(...)`", 5, false},
      {"1 = 2", "a statement starts with its name: `name = View(...)`", 1, false},
      {"x = Text(t) / 2", "unexpected text after the expression: a statement is one expression on one line", 13, false},
      {"x = {a: 1,}", "an object's key is a string or a name", 11, false},
      {"x = {a 1}", "expected `:` after an object's key", 8, false},
      {"x = {a: 1", "expected `,` or `}` in an object", 10, true},
      {"x = {a: 1 ]", "expected `,` or `}` in an object", 11, false},
      // Columns count characters: the two-byte é counts once.
      {"x = [\"é\", 2,]", "unexpected `]`", 13, false},
      // U+3000 is white space; `§` is not.
      {"x\u3000=\u3000§", "unexpected `§`", 5, false},
  };
  for (const Case& c : cases) {
    auto read = read_statement(c.line);
    ASSERT_FALSE(read.ok()) << c.line;
    const SyntaxError& e = read.error();
    EXPECT_TRUE(e.message.starts_with(c.message)) << c.line << ": " << e.message;
    EXPECT_EQ(e.column, c.column) << c.line;
    // The flag can be the only difference: `x = @` and `x = @ Sample(bell)` give the same message
    // and column 6, but only the first ran out of line.
    EXPECT_EQ(e.at_end, c.at_end) << c.line;
  }
}

// The statement's name is always `x`, so a case gives only the form of its expression. The last
// case shows that an object keeps its order and a repeated key.
TEST(AnswerSyntax, ReadsExpressionsIntoTheirJsonForm) {
  struct Case {
    std::string line;
    Json form;
  };
  const Case cases[] = {
      {"x = Histogram (@Sample (bell, 100))",
       {{"view", "Histogram"}, {"args", {{{"call", "Sample"}, {"args", {{{"ref", "bell"}}, {{"value", 100}}}}}}}}},
      {"x = true", {{"value", true}}},
      {"x = true(1)", {{"view", "true"}, {"args", {{{"value", 1}}}}}},
      {"x = True", {{"ref", "True"}}},
      {"x = null // nothing", {{"value", nullptr}}},
      {"x = []", {{"list", Json::array()}}},
      {"x = Text()", {{"view", "Text"}, {"args", Json::array()}}},
      {"x = {}", {{"object", Json::array()}}},
      {"x = \"a\\\"b\"", {{"value", "a\"b"}}},
      {"x = {a: 1, \"b c\": [y], a: 2}",
       Json::parse(R"({"object": [["a", {"value": 1}], ["b c", {"list": [{"ref": "y"}]}], ["a", {"value": 2}]]})")},
  };
  for (const Case& c : cases) {
    auto read = read_statement(c.line);
    ASSERT_TRUE(read.ok()) << c.line << ": " << read.error().message;
    EXPECT_EQ(read->first, "x");
    EXPECT_EQ(read->second.to_json(), c.form) << c.line;
  }
}

TEST(AnswerSyntax, KeepsWholeNumbersApartFromDoubles) {
  // The result is used without a check, so the helper is only for text that reads.
  auto number = [](std::string_view text) { return read_statement("x = " + std::string(text))->second.value; };
  // Variants are equal only when they hold the same alternative, so these lines check the type as
  // well as the value: a signed 7 would not equal the unsigned one, and `1.0` must stay a double.
  EXPECT_EQ(number("1.5e3"), Literal{1500.0});
  EXPECT_EQ(number("-7"), Literal{std::int64_t{-7}});
  EXPECT_EQ(number("7"), Literal{std::uint64_t{7}});
  EXPECT_EQ(number("1.0"), Literal{1.0});
  // This is 2^64, one more than the largest unsigned 64-bit number, so it falls back to a double.
  EXPECT_EQ(number("18446744073709551616"), Literal{18446744073709551616.0});
}

TEST(AnswerSyntax, RefersToEachNameOnceInOrderOfFirstUse) {
  // The list already holds `b`, which is therefore not added again. The key `k` and the call name
  // `Sample` are not references and do not appear.
  std::vector<std::string> names{"b"};
  read_statement("x = Text(a, [a, b], {k: c, a: @Sample(d, 1)})")->second.refs(names);
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c", "d"}));
}

TEST(AnswerSyntax, NestsThirtyTwoLevelsDeepAndNoDeeper) {
  // The 32 brackets stand at levels 0 to 31, which puts whatever they enclose at level 32, the
  // deepest allowed.
  const std::string open(32, '[');
  const std::string close(32, ']');
  EXPECT_TRUE(read_statement("x = " + open + "1" + close).ok());
  // An empty list at level 32 passes because it has no item that would need level 33.
  EXPECT_TRUE(read_statement("x = " + open + "[]" + close).ok());
  auto deeper = read_statement("x = " + open + "[1]" + close);
  ASSERT_FALSE(deeper.ok());
  EXPECT_EQ(deeper.error().message, "nested too deep");
  // The refused `1` follows the 4 characters of `x = ` and 33 brackets, so its column is 38.
  EXPECT_EQ(deeper.error().column, 4u + 33u + 1u);
}

TEST(AnswerSyntax, TellsIdentifiers) {
  EXPECT_TRUE(is_ident("_bell2"));
  EXPECT_FALSE(is_ident(""));
  EXPECT_FALSE(is_ident("1bell"));
  // A letter beyond ASCII does not continue a name.
  EXPECT_FALSE(is_ident("bé"));
}

}  // namespace
}  // namespace kiv_zuverur::engine::answer::syntax
