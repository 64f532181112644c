/*
 * Checks how integer inputs are read, both from text through inputs_of and from parsed JSON
 * through inputs_from. Accepted texts go through a helper that returns the map and refused ones
 * through a helper that returns the message, so a table of cases reports each failing text and
 * carries on. Several tests compare whole messages, which makes wording, line, column and code
 * part of the behaviour held fixed here.
 */
#include "main/frame/inputs.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kiv_zuverur_desktop {
namespace {

using Json = nlohmann::ordered_json;

// A refusal is recorded as a failure without ending the test, and the empty map stands in so that
// a failed result is never dereferenced.
Inputs inputs_read_ok(std::string_view text) {
  auto read = inputs_of(text);
  EXPECT_TRUE(read.ok()) << text << ": " << (read.ok() ? "" : read.error().message);
  return read.ok() ? *read : Inputs{};
}

// A text that reads by mistake gives the empty string, so the callers' searches for a fragment or
// prefix fail as well.
std::string inputs_fault_of(std::string_view text) {
  auto read = inputs_of(text);
  EXPECT_FALSE(read.ok()) << text;
  return read.ok() ? std::string() : read.error().message;
}

TEST(InputsOf, NoTextAndTheEmptyObjectGiveNoInputs) {
  // An absent text differs from an empty one: std::nullopt gives the empty map, while "" is
  // refused further down for lacking a value.
  EXPECT_TRUE(inputs_of(std::nullopt)->empty());
  EXPECT_TRUE(inputs_read_ok("{}").empty());
  EXPECT_TRUE(inputs_read_ok(" \t\r\n{ }\n").empty());
}

// A whole number is the number however it is written, within ±(2^53 − 1),
// the whole numbers every JSON reader (the page's among them) reads alike.
TEST(InputsOf, WholeNumbersReadInEverySpellingWithinTheBound) {
  struct Case {
    const char* text;
    std::int64_t n;
  };
  // The sign is set apart before the magnitude is judged: -2.50e1 is read as 2.50e1, which is 25,
  // and then negated. For -0 the negation is done on an integer, so the result is plain 0.
  for (const Case& c : {Case{R"({"n":3})", 3}, Case{R"({"n": -2})", -2}, Case{R"({"n":0})", 0}, Case{R"({"n":-0})", 0},
                        Case{R"({"n":3.0})", 3}, Case{R"({"n":1e3})", 1000}, Case{R"({"n":1E+3})", 1000},
                        Case{R"({"n":-2.50e1})", -25}, Case{R"({"n":-0.0})", 0},
                        Case{R"({"n":9007199254740991})", 9007199254740991},
                        Case{R"({"n":9007199254740991.0})", 9007199254740991},
                        Case{R"({"n":-9007199254740991})", -9007199254740991}}) {
    EXPECT_EQ(inputs_read_ok(c.text), (Inputs{{"n", c.n}})) << c.text;
  }
  // These are refused as past the bound rather than as not whole. 1e400 overflows to infinity when
  // read as a double, and the reader's comparison counts that as past the bound too.
  for (const char* past : {R"({"n":9007199254740992})", R"({"n":-9007199254740992})", R"({"n":9007199254740993.0})",
                           R"({"n":1e19})", R"({"n":1e400})", R"({"n":9223372036854775807})"}) {
    const std::string message = inputs_fault_of(past);
    EXPECT_NE(message.find(" is past ±9007199254740991 (2^53 − 1)"), std::string::npos) << past << " -> " << message;
    // Searching backwards from position 0 can match only at the very start, so this is a test of
    // the prefix.
    EXPECT_EQ(message.rfind("inputs: \"n\": ", 0), 0u) << message;
  }
}

// A name given twice, however its second is spelt, is refused where the
// second stands: which of the two a reader keeps is not said.
TEST(InputsOf, ARepeatedNameIsRefusedAndNamesAreCaseSensitive) {
  struct Case {
    const char* text;
    const char* column;
  };
  for (const Case& c :
       {Case{R"({"n":1,"n":2})", "8"}, Case{R"({"n":1,"\u006e":1})", "8"}, Case{R"({"a":1,"n":2,"n":2})", "14"}}) {
    EXPECT_EQ(inputs_fault_of(c.text),
              std::string("inputs: `n` is written twice: each member is named once, since JSON "
                          "readers differ on which of the two they keep (at line 1 column ") +
                  c.column + ") [J003]")
        << c.text;
  }
  EXPECT_EQ(inputs_read_ok(R"({"n":1,"N":1})"), (Inputs{{"N", 1}, {"n", 1}}));
  EXPECT_EQ(inputs_read_ok(R"({"a\u0062":5})"), (Inputs{{"ab", 5}}));
}

TEST(InputsOf, TrailingWhiteSpaceIsAllowedAndAnythingElseIsNot) {
  EXPECT_EQ(inputs_read_ok("{\"n\": 1}  \n\r\n  "), (Inputs{{"n", 1}}));
  EXPECT_NE(inputs_fault_of(R"({"n": 1} x)").find("trailing characters"), std::string::npos);
  EXPECT_NE(inputs_fault_of(R"({"n": 1}{})").find("trailing characters"), std::string::npos);
}

// Every fault begins "inputs: " and names the place where the reading stopped.
TEST(InputsOf, FaultsBeginWithInputsAndEndWithTheirPlace) {
  // The cases stop the reader at different stages: before the object, inside a name, at the colon,
  // within a number, and after a value.
  for (const char* text : {R"({"n":3.5})", R"({"n":1e-3})", R"({"n":"3"})", R"({"n":true})", R"({"n":null})",
                           R"({"n":[1]})", R"({"n":{}})", "[]", R"("x")", "3", "", "   ", R"({"n":9223372036854775808})",
                           R"({"n":-9223372036854775809})", R"({"n" 1})", R"({"n":1 "m":2})", R"({n:1})",
                           R"({"n":01})", R"({"n":-})", R"({"n)", R"({"n":1,})", "{", R"({"\ud800":1})"}) {
    const std::string message = inputs_fault_of(text);
    EXPECT_EQ(message.rfind("inputs: ", 0), 0u) << text << " -> " << message;
    EXPECT_NE(message.find(" at line "), std::string::npos) << text << " -> " << message;
    EXPECT_NE(message.find(" column "), std::string::npos) << text << " -> " << message;
  }
}

TEST(InputsOf, FaultsSayWhatWasWrong) {
  EXPECT_EQ(inputs_fault_of(""), "inputs: the text ended where a value was expected at line 1 column 0 [J003]");
  EXPECT_EQ(inputs_fault_of("  \n "), "inputs: the text ended where a value was expected at line 2 column 1 [J003]");
  EXPECT_EQ(inputs_fault_of("[]"),
            "inputs: expected an object of input names to integers, found an array at line 1 column 1 [J003]");
  EXPECT_EQ(inputs_fault_of(R"("x")"),
            "inputs: expected an object of input names to integers, found a string at line 1 column 1 [J003]");
  EXPECT_EQ(inputs_fault_of("{\n  \"n\": 3.5}"),
            "inputs: \"n\": expected a whole number, found the number 3.5 at line 2 column 8 [J003]");
  EXPECT_EQ(inputs_fault_of(R"({"n":"3"})"),
            "inputs: \"n\": expected a whole number, found a string at line 1 column 6 [J003]");
  EXPECT_EQ(inputs_fault_of(R"({"n":9223372036854775808})"),
            "inputs: \"n\": 9223372036854775808 is past ±9007199254740991 (2^53 − 1), the whole numbers every JSON "
            "reader reads alike at line 1 column 6 [J005]");
}

// Every fault carries its code, as a job's request codes the same fault: a
// number past the bound J005, every other J003; the text and the value
// already read are coded alike.
TEST(InputsOf, EveryFaultCarriesItsCode) {
  const struct {
    const char* text;
    const char* code;
  } cases[] = {
      {R"({"n": "three"})", "J003"},
      {R"({"n": 3.5})", "J003"},
      {R"({"n": true})", "J003"},
      {R"({"n": [3]})", "J003"},
      {R"({"n": null})", "J003"},
      {"[3]", "J003"},
      {R"("x")", "J003"},
      {R"({"n": 3, "n": 4})", "J003"},
      {R"({"n": 9223372036854775808})", "J005"},
      {R"({"n": -1e300})", "J005"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = inputs_of(c.text);
    // This must end the test, since error() on the next line needs a refusal.
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().codes, std::vector<std::string>{c.code}) << read.error().message;
    // A name written twice is no value the value's reader sees.
    if (std::string_view(c.text) == R"({"n": 3, "n": 4})") continue;
    // The parser has already turned the text into a value here, so the same code must come from
    // judging that value instead of the digits as written.
    const auto from = inputs_from(Json::parse(c.text));
    ASSERT_FALSE(from.ok());
    EXPECT_EQ(from.error().codes, std::vector<std::string>{c.code}) << from.error().message;
  }
  // The byte 0xff occurs nowhere in UTF-8, and the check for that runs before the reader starts,
  // so this fault has a code but no line or column.
  const auto not_utf8 = inputs_of("{\"\xff\": 1}");
  ASSERT_FALSE(not_utf8.ok());
  EXPECT_EQ(not_utf8.error().codes, std::vector<std::string>{"J003"}) << not_utf8.error().message;
}

// A deeply nested value is refused at its first bracket, without descending.
TEST(InputsOf, DeepNestingIsRefusedWithoutDescending) {
  const std::string deep = "{\"n\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_NE(inputs_fault_of(deep).find("found an array"), std::string::npos);
  // Here the outermost bracket itself is refused, as the text must open with an object.
  EXPECT_NE(inputs_fault_of(std::string(100000, '[')).find("found an array"), std::string::npos);
}

TEST(InputsFrom, ReadsAJsonObjectAsTheTextIsRead) {
  // A JSON null counts as no inputs, as an absent text does.
  EXPECT_TRUE(inputs_from(Json(nullptr))->empty());
  EXPECT_EQ(*inputs_from(Json::parse(R"({"b":-2,"a":9007199254740991,"c":3.0})")),
            (Inputs{{"a", 9007199254740991}, {"b", -2}, {"c", 3}}));
  // Only the prefix is checked below, as a parsed value has no line or column to name.
  // 9007199254740993.0 becomes the double 9007199254740992 on parsing, which is still past the
  // bound.
  for (const char* text : {R"({"n":3.5})", R"({"n":"3"})", R"({"n":true})", R"({"n":9223372036854775807})",
                           R"({"n":9007199254740993.0})", R"({"n":-9007199254740992})", "[]", "\"x\""}) {
    auto read = inputs_from(Json::parse(text));
    ASSERT_FALSE(read.ok()) << text;
    EXPECT_EQ(read.error().message.rfind("inputs: ", 0), 0u) << read.error().message;
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop
