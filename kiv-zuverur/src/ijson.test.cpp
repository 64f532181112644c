/*
 * Checks the strict JSON reader with fixed tables and with random texts. The refusal tables go
 * through one helper, which reads a text and compares both the code and the byte offset, so they
 * pin where a fault is reported as well as its kind. Accepted texts are read directly and their
 * values inspected, numbers as literal text rather than as doubles. The parser's operations are
 * also driven by hand, and a stop flag is passed in to end a reading early. The tests share no
 * state, so each can run alone.
 */
#include "ijson.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "splitmix.hpp"

namespace kiv_zuverur::ijson {
namespace {

struct Refused {
  std::string text;
  std::string_view code;
  std::size_t offset;
};

void expect_refusals(const std::vector<Refused>& cases, bool allow_noncharacters) {
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.text);
    const Parsed<Json> r = read(c.text, allow_noncharacters);
    // A failed assertion returns from this helper alone: the later cases of the table are skipped,
    // but the calling test goes on. It must come before `refusal()`, which faults on a successful
    // reading.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.refusal().code, c.code);
    EXPECT_EQ(r.refusal().offset, c.offset);
  }
}

// Bracket number k stands at offset k - 1, which the depth cases count on; `nested(2)` is `[[]]`.
std::string nested(int n) { return std::string(static_cast<std::size_t>(n), '[') + std::string(static_cast<std::size_t>(n), ']'); }

TEST(StrictReader, DepthLimit) {
  EXPECT_TRUE(read(nested(127), false).ok());
  // The offset is that of the container that goes too deep. In the last case the object is
  // container 1 and its arrays start at offset 5, so the 128th container is the 127th bracket, at
  // 5 + 126 = 131.
  expect_refusals({{nested(128), code::depth, 127},
                   {std::string(127, '[') + "{\"a\":1}" + std::string(127, ']'), code::depth, 127},
                   {"{\"a\":" + nested(127) + "}", code::depth, 131}},
                  false);
}

TEST(StrictReader, DuplicateMembers) {
  expect_refusals({{R"({"a":1,"a":2})", code::duplicate_member, 7},
                   {R"({"a":1,"\u0061":2})", code::duplicate_member, 7},
                   {R"({"b":{"a":1},"c":[{"x":0,"y":1,"x":2}]})", code::duplicate_member, 31}},
                  false);
  // The same name in different objects is fine.
  EXPECT_TRUE(read(R"({"a":{"a":1},"b":{"a":2}})", false).ok());
}

TEST(StrictReader, SurrogatesAndNoncharacters) {
  const Parsed<Json> pair = read(R"(["\ud83d\ude00"])", false);
  ASSERT_TRUE(pair.ok());
  // The pair joins to 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, four bytes in UTF-8.
  EXPECT_EQ(pair->elements[0].text, "\xF0\x9F\x98\x80");
  // A broken pair is reported at the backslash of its first escape, even when the second escape is
  // what fails to match. The last case is a proper pair, so it is refused for the code point it
  // makes.
  expect_refusals({{R"(["\ud800"])", code::surrogate, 2},
                   {R"(["\ud800\u0041"])", code::surrogate, 2},
                   {R"(["\udc00"])", code::surrogate, 2},
                   {R"(["ab\ud800x"])", code::surrogate, 4},
                   {R"(["\ud800\udbff"])", code::surrogate, 2},
                   {R"(["\uFFFE"])", code::noncharacter, 2},
                   {"[\"x\xEF\xB7\x90\"]", code::noncharacter, 3},  // U+FDD0
                   {R"(["\udbff\udfff"])", code::noncharacter, 2}},  // U+10FFFF
                  false);
  // The verifier lets noncharacters through.
  const Parsed<Json> allowed = read("[\"\\uFFFE\xEF\xB7\x90\"]", true);
  ASSERT_TRUE(allowed.ok());
  // The escaped U+FFFE is decoded to three bytes, and the raw U+FDD0 comes through unchanged.
  EXPECT_EQ(allowed->elements[0].text, "\xEF\xBF\xBE\xEF\xB7\x90");
}

TEST(StrictReader, EscapesDecode) {
  const Parsed<Json> v = read(R"(["\u00e9\u00E9","\"\\\/\b\f\n\r\t"])", false);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->elements[0].text, "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(v->elements[1].text, "\"\\/\b\f\n\r\t");
  expect_refusals({{R"(["\u00g9"])", code::syntax, 3},
                   {R"(["\x"])", code::syntax, 2},
                   {R"(["\u12)", code::syntax, 3},
                   {"[\"\\", code::syntax, 3},
                   {"[\"a\tb\"]", code::syntax, 3},
                   {"[\"abc", code::syntax, 5}},
                  false);
}

TEST(StrictReader, NumberRange) {
  // What counts is the value after rounding to a double. The 309-digit literal is one below 2^1024
  // - 2^970, the midpoint between the largest double and 2^1024, so it still rounds down.
  // Underflow to zero is accepted, and a zero stays zero under any exponent.
  for (const char* ok : {"1.7976931348623157e308", "1.7976931348623158e308", "1e-400", "1e-99999999999999999999",
                         "0e99999999999999999999", "-0.0000e400", "179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017977587207096330286416692887910946555547851940402630657488671505820681908902000708383676273854845817711531764475730270069855571366959622842914819860834936475292719074168444365510704342711559699508093042880177904174497791",
                         "0.000001e314", "1e308"}) {
    SCOPED_TRACE(ok);
    const Parsed<Json> v = read(ok, false);
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v->text, ok);
  }
  // The midpoint itself rounds to even and so overflows, also when written with one more digit and
  // `e-1`. Leading zeros shift the limit: 0.00001e314 is 1e309, while 0.000001e314 above is 1e308.
  expect_refusals({{"1.797693134862315808e308", code::number_range, 0},
                   {"1e309", code::number_range, 0},
                   {"[0,-1e309]", code::number_range, 3},
                   {"1e99999999999999999999", code::number_range, 0},
                   {"0.00001e314", code::number_range, 0},
                   {"179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017977587207096330286416692887910946555547851940402630657488671505820681908902000708383676273854845817711531764475730270069855571366959622842914819860834936475292719074168444365510704342711559699508093042880177904174497792",
                    code::number_range, 0},
                   {"1797693134862315807937289714053034150799341327100378269361737789804449682927647509466490179775872070963302864166928879109465555478519404026306574886715058206819089020007083836762738548458177115317644757302700698555713669596228429148198608349364752927190741684443655107043427115596995080930428801779041744977920e-1",
                    code::number_range, 0}},
                  false);
}

TEST(StrictReader, NumbersKeepTheirText) {
  const Parsed<Json> v = read("[1.0,-0,1E5,0.10,2.5e-8]", false);
  ASSERT_TRUE(v.ok());
  std::vector<std::string> texts;
  for (const Json& e : v->elements) {
    EXPECT_TRUE(e.is_number());
    texts.push_back(e.text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"1.0", "-0", "1E5", "0.10", "2.5e-8"}));
}

TEST(StrictReader, SyntaxFaults) {
  // A missing part is reported where it should have stood, as offset 2 in `1.`, and a misspelt
  // word at its first letter. In `01` the number ends after the zero, so the 1 is surplus text.
  // Invalid UTF-8 counts as syntax, at the first byte of the bad sequence.
  expect_refusals({{"+1", code::syntax, 0},
                   {".5", code::syntax, 0},
                   {"1.", code::syntax, 2},
                   {"1e", code::syntax, 2},
                   {"1e+", code::syntax, 3},
                   {"-", code::syntax, 1},
                   {"01", code::syntax, 1},
                   {"[1,]", code::syntax, 3},
                   {R"({"a":1,})", code::syntax, 7},
                   {"TRUE", code::syntax, 0},
                   {"[tru]", code::syntax, 1},
                   {"nul", code::syntax, 0},
                   {"", code::syntax, 0},
                   {" \t\r\n", code::syntax, 4},
                   {"{} x", code::syntax, 3},
                   {"[1 2]", code::syntax, 3},
                   {R"({"a" 1})", code::syntax, 5},
                   {R"({a:1})", code::syntax, 1},
                   {"[", code::syntax, 1},
                   {"{\"a\":1", code::syntax, 6},
                   {"\v1", code::syntax, 0},
                   {"[\"\xFF\"]", code::syntax, 2},
                   {"1 \xC3", code::syntax, 2}},
                  false);
}

TEST(StrictReader, ReadsValuesInOrder) {
  const Parsed<Json> v = read(" {\"b\" : [true, false, null, \"s\", {}], \"a\" : -1.5e3 } \n", false);
  ASSERT_TRUE(v.ok());
  ASSERT_TRUE(v->is_object());
  ASSERT_EQ(v->members.size(), 2u);
  EXPECT_EQ(v->members[0].name, "b");
  EXPECT_EQ(v->members[1].name, "a");
  const Json& b = *v->member("b");
  ASSERT_EQ(b.elements.size(), 5u);
  EXPECT_TRUE(b.elements[0].is_boolean() && b.elements[0].boolean);
  EXPECT_TRUE(b.elements[1].is_boolean() && !b.elements[1].boolean);
  EXPECT_TRUE(b.elements[2].is_null());
  EXPECT_TRUE(b.elements[3].is_string());
  EXPECT_TRUE(b.elements[4].is_object());
  EXPECT_EQ(v->member("a")->text, "-1.5e3");
  EXPECT_EQ(v->member("c"), nullptr);

  // The parser's own operations leave the position after what they read.
  Parser p{R"("x\n" 5)", 0, false};
  const Parsed<std::string> s = p.string();
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(*s, "x\n");
  // The closing quote is at offset 4; the escape takes two bytes of the text but gives one
  // character.
  EXPECT_EQ(p.position, 5u);
  p.skip_space();
  const Parsed<Json> five = p.value(0);
  ASSERT_TRUE(five.ok());
  EXPECT_EQ(five->text, "5");
  EXPECT_EQ(p.position, 7u);
}

TEST(StrictReader, AnyNumberStopsAtTheFirstLiteralThatPasses) {
  const Json v = read(R"({"s":"12","n":[1,{"k":22,"m":333}],"t":4444})", false).value();
  std::vector<std::string> seen;
  const bool found = v.any_number([&](std::string_view t) {
    seen.emplace_back(t);
    return t.size() == 3;
  });
  // The visit ends at `333`, so 4444 is not seen, and neither is the string `12`. The search below
  // matches no number literal and so has to walk them all.
  EXPECT_TRUE(found);
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "22", "333"}));
  EXPECT_FALSE(v.any_number([](std::string_view t) { return t == "12"; }));
}

// Random texts: mutated valid documents and raw bytes. The reader must give
// a value or a refusal inside the text, never crash (the sanitizers watch).
TEST(StrictReader, RandomTextsNeverCrash) {
  const std::string seeds[] = {
      R"({"request":{"a":[1,2.5e-3,-0,true,null],"b":"\u00e9\ud83d\ude00"},"result":{"x":{}}})",
      "[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]",
      R"({"a":"\\\"\/\b\f\n\r\t","b":1E+5,"c":-0.5e-7})",
  };
  // JSON's own characters mixed with lone UTF-8 bytes, so that broken sequences turn up too.
  // Drawing from `sizeof alphabet - 1` leaves out the terminating null.
  const char alphabet[] = "{}[]\",:\\u0123456789abcdefABCDEF.eE+-tnrl \t\n\xC3\xA9\xED\xF0\x9F\xFF";
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  splitmix::SplitMix64 rng(7493);
  for (int i = 0; i < 20000; ++i) {
    std::string text = seeds[rng.next() % 3];
    // Every fourth text is wholly random, 0 to 39 bytes long; the others are a seed with up to
    // four edits.
    if (i % 4 == 0) {
      text.resize(rng.next() % 40);
      for (char& c : text) c = alphabet[rng.next() % (sizeof alphabet - 1)];
    } else {
      const int edits = 1 + static_cast<int>(rng.next() % 4);
      // Erasing can empty the text, and the remainder by its size below would then divide by zero.
      for (int k = 0; k < edits && !text.empty(); ++k) {
        const std::size_t at = rng.next() % text.size();
        switch (rng.next() % 3) {
          case 0: text[at] = alphabet[rng.next() % (sizeof alphabet - 1)]; break;
          case 1: text.erase(at, 1 + rng.next() % 3); break;
          default: text.insert(at, 1, alphabet[rng.next() % (sizeof alphabet - 1)]); break;
        }
      }
    }
    const Parsed<Json> r = read(text, i % 2 == 0);
    if (!r.ok()) {
      // An offset equal to the size is allowed: it marks a text that ended too soon, as `[` does
      // at offset 1.
      ASSERT_LE(r.refusal().offset, text.size()) << text;
    }
  }
}

// A set stop flag ends the reading at the first element or member, whatever
// the kind of value; a clear one reads the text as ever.
TEST(StrictReader, ASetStopFlagEndsTheReadingBetweenTwoValues) {
  const std::atomic<bool> set{true};
  const std::atomic<bool> clear{false};
  for (const std::string text : {"[1, 2]", "{\"a\": [true]}", " [[]]"}) {
    SCOPED_TRACE(text);
    const Parsed<Json> ended = read(text, false, &set);
    ASSERT_FALSE(ended.ok());
    EXPECT_EQ(ended.refusal().code, code::stopped);
    // The reading ends right after the first opening bracket, before anything in it is read:
    // offset 1 for `[1, 2]`, 2 for ` [[]]`.
    EXPECT_EQ(ended.refusal().offset, text.find_first_of("[{") + 1);
    EXPECT_TRUE(read(text, false, &clear).ok());
  }
  // A value with no element or member to stop at is read whole.
  EXPECT_TRUE(read("7", false, &set).ok());
}

}  // namespace
}  // namespace kiv_zuverur::ijson
