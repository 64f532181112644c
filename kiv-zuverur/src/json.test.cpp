#include "json.hpp"
#include "json.test.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kiv_zuverur::json {
namespace {

using testing::nested_text;
using testing::nested_value;

TEST(Json, ObjectsKeepInsertionOrderAndIntegersStayIntegers) {
  auto doc = parse(R"({"b":1,"a":2.0,"c":18446744073709551615})");
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(dump(*doc), R"({"b":1,"a":2.0,"c":18446744073709551615})");
  EXPECT_TRUE((*doc)["b"].is_number_integer());
  EXPECT_TRUE((*doc)["a"].is_number_float());
}

// A number past 2^53 − 1 reads as a double (or an integer) that no longer
// says how it was written; the noting reader keeps its text and its place.
TEST(Json, TheFirstNumberPastTheBoundIsNotedWhereItStandsAsWritten) {
  struct Case {
    const char* text;
    const char* location;  // null: nothing noted
    const char* written;
  };
  for (const Case& c : {
           Case{R"({"a":9007199254740991,"b":-9007199254740991,"c":9007199254740991.0,"d":"1e400"})", nullptr, ""},
           Case{R"({"seed":9007199254740993.0})", "seed", "9007199254740993.0"},
           Case{R"({"seed":9007199254740992})", "seed", "9007199254740992"},
           Case{R"({"n":-9007199254740992})", "n", "-9007199254740992"},
           Case{R"({"params":{"theta":[1,1e19]},"b":1e300})", "params.theta[1]", "1e19"},
           Case{R"({"a":[1,18446744073709551616],"b":1180591620717411303424})", "a[1]", "18446744073709551616"},
           Case{R"({"x":{"y":1},"z":[[2,{"w":5.36870912e20}]]})", "z[0][1].w", "5.36870912e20"},
           Case{R"([-9223372036854775809])", "[0]", "-9223372036854775809"},
           Case{R"({"..a":1E300})", "a", "1E300"},
           Case{"123456789012345678901234567890", "", "123456789012345678901234567890"},
       }) {
    const auto read = read_as_written(c.text);
    ASSERT_TRUE(read.ok()) << c.text;
    if (c.location == nullptr) {
      EXPECT_FALSE(read->past_bound) << c.text;
    } else {
      ASSERT_TRUE(read->past_bound) << c.text;
      EXPECT_EQ(read->past_bound->location, c.location) << c.text;
      EXPECT_EQ(read->past_bound->written, c.written) << c.text;
    }
    EXPECT_TRUE(read->value == Json::parse(c.text)) << c.text;
  }
}

// A member written twice is refused naming where it stands, at any depth:
// readers differ on which of the two they keep (this one kept the last, and
// ran it with no word). The general reader of other documents is unchanged.
TEST(Json, AMemberWrittenTwiceIsRefusedWhereItStands) {
  struct Case {
    const char* text;
    const char* location;  // null: it reads
  };
  for (const Case& c : {
           Case{R"({"seed":7,"seed":8})", "seed"},
           Case{R"({"compile":{"level":0,"level":2}})", "compile.level"},
           Case{R"({"observables":["Z0",{"pauli":"Z1","coeff":1,"coeff":2}]})", "observables[1].coeff"},
           Case{R"({"memory":{"distance":3},"memory":{"distance":5}})", "memory"},
           Case{R"([{"a":1},{"a":2}])", nullptr},
           Case{R"({"a":{"b":1},"c":{"b":2}})", nullptr},
           Case{R"({"a":null,"a":null})", "a"},
       }) {
    const auto read = read_as_written(c.text);
    EXPECT_EQ(doubled_member(c.text), c.location ? std::optional<std::string>(c.location) : std::nullopt) << c.text;
    if (c.location == nullptr) {
      EXPECT_TRUE(read.ok()) << c.text;
      continue;
    }
    ASSERT_FALSE(read.ok()) << c.text;
    EXPECT_EQ(read.error().message, written_twice(c.location) + " [J003]");
    EXPECT_EQ(read.error().code(), "J003");
    EXPECT_TRUE(json::read(c.text).ok()) << c.text;
  }
  EXPECT_EQ(written_twice("seed"),
            "`seed` is written twice: each member is named once, since JSON readers differ on which of the two they "
            "keep");
  // Inside the job process's envelope a request's members are named as the
  // request names them; the envelope's own keep their names.
  const char* envelope = R"({"request":{"qasm":"h q;","shots":1,"shots":2},"job_bytes":1})";
  EXPECT_EQ(read_as_written(envelope, kMostNesting, nullptr, "request").error().message,
            written_twice("shots") + " [J003]");
  EXPECT_EQ(read_as_written(R"({"request":{},"job_bytes":1,"job_bytes":2})", kMostNesting, nullptr, "request")
                .error()
                .message,
            written_twice("job_bytes") + " [J003]");
  EXPECT_EQ(located_inside("request.compile.level", "request"), std::optional<std::string>("compile.level"));
  EXPECT_EQ(located_inside("requested.x", "request"), std::nullopt);
  EXPECT_EQ(located_inside("job_bytes", "request"), std::nullopt);
}

// An object of many members is read in the order written, and a name written
// again is found however far back it stands: refused by the request's
// reader, kept in its first place with its last value by the general one.
TEST(Json, AnObjectOfManyMembersKeepsItsOrderAndFindsEveryNameWrittenTwice) {
  for (const std::size_t members :
       {std::size_t{3}, std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{2000}}) {
    std::string text = "{";
    Json expected = Json::object();
    for (std::size_t i = 0; i < members; ++i) {
      // Names out of sorted order, so that a sorted store would show.
      const std::string name = "m" + std::to_string((i * 7919) % members);
      text += (i == 0 ? "\"" : ",\"") + name + "\":" + std::to_string(i);
      expected.push_back({name, i});
    }
    const auto read = read_as_written(text + "}");
    ASSERT_TRUE(read.ok()) << members;
    EXPECT_EQ(dump(read->value), dump(expected)) << members;
    for (const std::size_t again : {std::size_t{0}, members / 2, members - 1}) {
      const std::string name = "m" + std::to_string((again * 7919) % members);
      const std::string twice = text + ",\"" + name + "\":\"last\"}";
      EXPECT_EQ(doubled_member(twice), std::optional<std::string>(name)) << members << " " << name;
      const auto general = json::read(twice);
      ASSERT_TRUE(general.ok());
      Json kept = expected;
      kept[name] = "last";
      EXPECT_EQ(dump(*general), dump(kept)) << members << " " << name;
    }
  }
}

// A whole number however written is the integer it writes, as a page's own
// JSON would send it; the general reader keeps the reader's own types, which
// an older receipt's canonical text tells apart.
TEST(Json, ReadAsWrittenHoldsEachWholeNumberAsTheIntegerItWrites) {
  const char* text =
      "[1e3,1000.0,1E+3,1000.000,-0.0,-1e3,2.5,1.00000000000000001,9007199254740991.0,-9007199254740991.0,"
      "9007199254740993.0,1e-400,{\"seed\":7e0}]";
  const auto reading = read_as_written(text);
  ASSERT_TRUE(reading.ok());
  EXPECT_EQ(dump(reading->value),
            "[1000,1000,1000,1000,0,-1000,2.5,1.0,9007199254740991,-9007199254740991,9.007199254740992e+15,0.0,"
            "{\"seed\":7}]");
  EXPECT_TRUE(reading->value[0].is_number_unsigned());
  EXPECT_TRUE(reading->value[5].is_number_integer());
  EXPECT_EQ(dump(read_as_written("[1e3]").value().value), "[1000]");
  EXPECT_EQ(dump(read("[1e3,-0.0]").value()), "[1000.0,-0.0]");
  EXPECT_EQ(dump(parse("[1e3]").value()), "[1000.0]");
}

// A literal is judged whole on its text: a fraction its double rounds away
// is still a fraction, and a whole number its double rounds is still the
// number written.
TEST(Json, AWholeLiteralIsTheNumberItsTextWrites) {
  constexpr std::uint64_t kMax32 = 0xFFFFFFFFull;
  struct Case {
    std::string literal;
    std::optional<std::uint64_t> count;
  };
  for (const Case& c : std::vector<Case>{
           {"0", 0},
           {"-0", 0},
           {"0.000", 0},
           {"-0.0e5", 0},
           {"7", 7},
           {"1.0", 1},
           {"1000.000", 1000},
           {"1e2", 100},
           {"1E+3", 1000},
           {"2.5E1", 25},
           {"10000e-1", 1000},
           {"4294967295", kMax32},
           {"4294967296", std::nullopt},
           {"42949672950e-1", kMax32},
           {"-1", std::nullopt},
           {"1.5", std::nullopt},
           {"1e-1", std::nullopt},
           {"1.00000000000000001", std::nullopt},
           {"1e400", std::nullopt},
           {"1e999999999999999999999", std::nullopt},
           {"1e-999999999999999999999", std::nullopt},
           {"0x10", std::nullopt},
           {"1e", std::nullopt},
       }) {
    EXPECT_EQ(whole_literal(c.literal, kMax32), c.count) << c.literal;
  }
  EXPECT_EQ(whole_literal("9007199254740993.0", ~0ull), 9007199254740993ull);
  EXPECT_EQ(whole_literal("9007199254740993.0", kMostExactWhole), std::nullopt);
  EXPECT_EQ(whole_literal("9007199254740991.0", kMostExactWhole), kMostExactWhole);
  EXPECT_EQ(whole_literal("18446744073709551615", ~0ull), ~0ull);
  EXPECT_EQ(whole_literal("18446744073709551616", ~0ull), std::nullopt);
}

TEST(Json, ParseFailureIsAValueNotAnException) {
  for (const char* bad : {"", "{", "[1,]", "{} x", "nul"}) {
    auto r = parse(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().message.rfind("the JSON text does not read: ", 0), 0u);
  }
}

// The reader's description quotes the token it stopped in: a long one is
// quoted as an excerpt, a short one whole.
TEST(Json, AFaultQuotesTheTokenAsAnExcerpt) {
  const std::string unterminated = "\"" + std::string(100000, 'a');
  const std::string message = read(unterminated).error().message;
  EXPECT_LT(message.size(), 400u) << message.substr(0, 400);
  EXPECT_TRUE(message.ends_with("last read: '\"" + std::string(79, 'a') + "\xE2\x80\xA6 (100001 characters)'"))
      << message;
  EXPECT_TRUE(
      read("[1." + std::string(100000, '1') + "ex]").error().message.ends_with("\xE2\x80\xA6 (100004 characters)'"));
  EXPECT_TRUE(read("[1, nul]").error().message.ends_with("last read: '1, nul]'"));
}

// Copying, writing and comparing recurse per level: a text nested past the
// bound is refused before the reader builds it, and a value is measured
// without recursion.
TEST(Json, NestingIsBoundedOnReading) {
  const std::string refused = "arrays and objects nested more than 100 deep";
  EXPECT_TRUE(read(nested_text(100)).ok());
  EXPECT_EQ(read(nested_text(101)).error().message, refused);
  EXPECT_EQ(read(std::string(100000, '[')).error().message, refused);
  EXPECT_EQ(parse("{\"a\":" + nested_text(101) + "}").error().message, "the JSON text does not read: " + refused);
  EXPECT_TRUE(read(nested_text(101), 101).ok());
  // Brackets in strings, escaped quotes among them, are no nesting.
  EXPECT_TRUE(read("[\"" + std::string(200, '[') + "\\\"{{{\"]").ok());

  EXPECT_TRUE(nesting_within(nested_value(100)).ok());
  EXPECT_TRUE(nesting_within(Json(3), 0).ok());
  EXPECT_EQ(nesting_within(nested_value(101)).error().message, refused);
  EXPECT_EQ(nesting_within(nested_value(100000)).error().message, refused);
  EXPECT_EQ(nesting_within(Json::object({{"a", nested_value(2)}}), 2).error().message,
            "arrays and objects nested more than 2 deep");
}

TEST(Json, DumpNeverFailsOnBadUtf8) {
  Json j = std::string("a\xff" "b");
  EXPECT_EQ(dump(j), "\"a\xef\xbf\xbd" "b\"");
}

TEST(Json, DumpInPiecesWritesTheSameTextInBoundedPieces) {
  // A document longer than several pieces: long strings, a bad UTF-8 byte
  // and escapes, so that pieces end inside strings and escapes alike.
  Json doc = Json::object();
  Json counts = Json::object();
  for (int i = 0; i < 400; ++i) counts[std::string(1000, i % 2 == 0 ? '0' : '1') + std::to_string(i)] = i;
  doc["counts"] = std::move(counts);
  doc["odd"] = std::string("tab\t quote\" bad\xff end");
  doc["numbers"] = Json::array({1.5, -3, 18446744073709551615ULL, nullptr, true});
  // Keys and strings written as they are beside those that need escapes or
  // mending, in nested containers.
  Json keys = Json::object();
  keys["plain key"] = Json::array({Json::array(), Json::object(), "x", std::string("del\x7f"), 1e300, -0.0});
  keys["quote\" key"] = "back\\slash";
  keys[std::string("bad\xfe key")] = Json::object({{"\xc3\xa9t\xc3\xa9", "caf\xc3\xa9"}, {"ctl\x01", "\n"}});
  doc["keys"] = keys;
  for (const Json& value : {doc, keys, Json(), Json::object(), Json::array(), Json("short"), Json(false), Json(2.5)}) {
    std::string joined;
    std::size_t largest = 0;
    dump_in_pieces(value, [&](std::string_view piece) {
      EXPECT_FALSE(piece.empty());
      largest = std::max(largest, piece.size());
      joined += piece;
    });
    EXPECT_EQ(joined, dump(value));
    EXPECT_LT(largest, std::size_t{1} << 17);
  }
}

TEST(Json, TypedMembers) {
  auto doc = parse(R"({"s":"x","b":true,"i":-3,"w":4.0,"f":4.5,"big":9223372036854775808,"n":null})").value();
  EXPECT_EQ(string_member(doc, "s"), "x");
  EXPECT_EQ(string_member(doc, "b"), std::nullopt);
  EXPECT_EQ(bool_member(doc, "b"), true);
  EXPECT_EQ(int_member(doc, "i"), -3);
  EXPECT_EQ(int_member(doc, "w"), 4);
  EXPECT_EQ(int_member(doc, "f"), std::nullopt);
  EXPECT_EQ(int_member(doc, "big"), std::nullopt);
  EXPECT_EQ(number_member(doc, "f"), 4.5);
  EXPECT_EQ(member(doc, "missing"), nullptr);
  EXPECT_EQ(member(Json::array(), "s"), nullptr);
  EXPECT_EQ(member_or_null(doc, "s"), "x");
  EXPECT_TRUE(member_or_null(doc, "missing").is_null());
  EXPECT_TRUE(member_or_null(Json::array({1}), "s").is_null());
  EXPECT_EQ(type_name(doc["n"]), "null");
  EXPECT_EQ(type_name(doc["w"]), "number");
  EXPECT_EQ(type_name(doc), "object");
}

// A whole number is the number the text names, however it was written: the
// canonical text of a request writes 1e3 and 1000.0 as 1000, so reading them
// otherwise would run something other than what a receipt seals.
TEST(Json, WholeCountsReadAsWrittenInAnyForm) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> count;
  } cases[] = {
      {"1000", 1000},
      {"1e3", 1000},
      {"1E+3", 1000},
      {"1000.0", 1000},
      {"0", 0},
      {"-0.0", 0},
      {"-0", 0},
      {"18446744073709551615", 18446744073709551615ull},
      {"1.8446744073709550e19", 18446744073709549568ull},
      {"1.8446744073709552e19", std::nullopt},  // 2^64
      {"1.5", std::nullopt},
      {"1e-3", std::nullopt},
      {"-1", std::nullopt},
      {"-1.0", std::nullopt},
      {"\"12\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
  };
  for (const auto& c : cases) {
    const Json value = parse(c.text).value();
    EXPECT_EQ(whole_count(value), c.count) << c.text;
  }
}

// A set stop flag ends the reading at its first value with "cancelled",
// never the reader's fault; a clear one reads the text as ever.
TEST(Json, ASetStopFlagEndsTheReadingCancelled) {
  const std::atomic<bool> set{true};
  const std::atomic<bool> clear{false};
  for (const char* text : {"[1, 2.5, -3]", R"({"a": "b"})", "null", "{"}) {
    const Result<Json> ended = parse(text, kMostNesting, &set);
    ASSERT_FALSE(ended.ok()) << text;
    EXPECT_EQ(ended.error().message, "cancelled") << text;
    EXPECT_EQ(parse(text, kMostNesting, &clear).ok(), parse(text).ok()) << text;
  }
}

}  // namespace
}  // namespace kiv_zuverur::json
