/*
 * Pins the exact wording of the messages along with the values read. Most cases read a small JSON
 * text, pass the tree to one typed reader and compare what `fault` returns, which is the message
 * or "(reads)" on success. The record tests also log which field readers ran, and in what order.
 */
#include "typed_json.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <string>

namespace kiv_zuverur::typed_json {
namespace {

std::string fault(const Status& status) { return status.ok() ? std::string("(reads)") : status.error().message; }

template <class T>
std::string fault(const Result<T>& result) {
  return result.ok() ? std::string("(reads)") : result.error().message;
}

TEST(TypedJson, ANameTwiceIsADuplicateField) {
  EXPECT_EQ(fault(read(R"({"a":1,"how":"x","how":"y"})")), "duplicate field `how`");
  // The text is three bytes long, so offset 3 is its end, where an element was still expected.
  EXPECT_EQ(fault(read(R"([1,)")), "a syntax error at byte 3");
  // A record built some other way is checked too.
  Value twice = *read(R"({"k":1,"j":2})");
  // Renamed after reading because `read` itself refuses a repeated name; only a tree changed
  // afterwards reaches the check in `record`.
  twice.members[1].name = "k";
  EXPECT_EQ(fault(record(twice, "struct R", {{"k", true, [](const Value&) { return success(); }}})),
            "duplicate field `k`");
}

TEST(TypedJson, NumbersKeepTheirWrittenForm) {
  const struct {
    std::string text;
    std::string u64_fault;
    std::string i64_fault;
  } cases[] = {
      {"0", "(reads)", "(reads)"},
      {"18446744073709551615", "(reads)", "invalid value: integer `18446744073709551615`, expected i64"},
      {"18446744073709551616", "invalid type: floating point `18446744073709551616`, expected u64",
       "invalid type: floating point `18446744073709551616`, expected i64"},
      {"-9223372036854775808", "invalid value: integer `-9223372036854775808`, expected u64", "(reads)"},
      {"1e3", "invalid type: floating point `1e3`, expected u64", "invalid type: floating point `1e3`, expected i64"},
      {"2.0", "invalid type: floating point `2.0`, expected u64", "invalid type: floating point `2.0`, expected i64"},
      {"\"2\"", "invalid type: string \"2\", expected u64", "invalid type: string \"2\", expected i64"},
  };
  for (const auto& c : cases) {
    // Dereferenced without a check, so each text in the table must be JSON that the strict reader
    // accepts.
    const Value value = *read(c.text);
    EXPECT_EQ(fault(u64(value)), c.u64_fault) << c.text;
    EXPECT_EQ(fault(i64(value)), c.i64_fault) << c.text;
  }
  EXPECT_EQ(*f64(*read("1e3")), 1000.0);
  EXPECT_EQ(fault(f64(*read("null"))), "invalid type: null, expected f64");
}

TEST(TypedJson, DocumentsOfTheGeneralReaderKeepDoublesApartFromIntegers) {
  const nlohmann::ordered_json document = nlohmann::ordered_json::parse(R"({"a":2.0,"b":-3,"c":[true,"s",null]})");
  const Value value = from_document(document);
  // This line guards the written form: the library's own comparison treats 2 and 2.0 as equal, so
  // the round trip below would not notice a lost fraction.
  EXPECT_EQ(fault(u64(value.members[0].value)), "invalid type: floating point `2.0`, expected u64");
  EXPECT_EQ(*i64(value.members[1].value), -3);
  EXPECT_EQ(to_document(value), document);
}

TEST(TypedJson, VariantsAreAWordOrAMapOfTheWordToNull) {
  constexpr std::array<std::string_view, 2> words = {"one", "two"};
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      {R"("two")", "(reads)"},
      {R"({"two":null})", "(reads)"},
      {R"({"two":1})", "invalid type: integer `1`, expected unit"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"("three")", "unknown variant `three`, expected one of `one`, `two`"},
      {R"([])", "invalid type: sequence, expected string or map"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fault(variant(*read(c.text), words)), c.want) << c.text;
  }
  // A list of one word takes the branch that leaves out "one of".
  constexpr std::array<std::string_view, 1> only = {"one"};
  EXPECT_EQ(fault(variant(*read(R"("x")"), only)), "unknown variant `x`, expected `one`");
}

// Strings, numbers and names from the document are quoted as excerpts, so a
// huge value never makes a huge message.
TEST(TypedJson, MessagesQuoteLongValuesAsExcerpts) {
  // Inside a JSON string the brackets are plain characters and nest nothing, so the length alone
  // is put to the test.
  const std::string long_text(100000, '[');
  // An excerpt keeps the first 80 characters, then an ellipsis (the three escaped bytes) and the
  // full count.
  const std::string shown = std::string(80, '[') + "\xE2\x80\xA6 (100000 characters)";
  // Two characters and 99998 digits make 100000; the excerpt below keeps "1." and 78 digits, again
  // 80.
  const std::string long_number = "1." + std::string(99998, '5');
  const std::string number_shown = "1." + std::string(78, '5') + "\xE2\x80\xA6 (100000 characters)";
  constexpr std::array<std::string_view, 1> only = {"one"};
  const Value text = *read(nlohmann::ordered_json(long_text).dump());
  const struct {
    std::string got, want;
  } cases[] = {
      {fault(u64(text)), "invalid type: string \"" + shown + "\", expected u64"},
      {fault(u64(*read(long_number))), "invalid type: floating point `" + number_shown + "`, expected u64"},
      {fault(variant(text, only)), "unknown variant `" + shown + "`, expected `one`"},
      {fault(read("{\"" + long_text + "\":1,\"" + long_text + "\":2}")), "duplicate field `" + shown + "`"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(TypedJson, RecordsReportTheFirstMissingRequiredMemberInFieldOrder) {
  std::vector<std::string> seen;
  // Builds a reader that accepts any value and logs its field's name, so `seen` shows the order of
  // the calls.
  const auto note = [&seen](std::string_view name) {
    return [&seen, name](const Value&) -> Status {
      seen.emplace_back(name);
      return success();
    };
  };
  const Status status = record(*read(R"({"c":1,"x":2,"a":3})"), "struct R",
                               {{"a", true, note("a")}, {"b", true, note("b")}, {"c", false, note("c")},
                                {"d", true, note("d")}});
  // Both `b` and `d` are missing, and `b` stands first in the field list. The log below follows
  // the document instead: `c`, then `a`, with the unknown `x` passed over.
  EXPECT_EQ(fault(status), "missing field `b`");
  EXPECT_EQ(seen, (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(fault(record(*read("5"), "struct R", {})), "invalid type: integer `5`, expected struct R");
}

TEST(TypedJson, RecordsWrittenAsSequences) {
  std::vector<std::string> seen;
  const auto note = [&seen](std::string_view name) {
    return [&seen, name](const Value& v) -> Status {
      seen.push_back(std::string(name) + "=" + v.text);
      return success();
    };
  };
  const auto read_as = [&](std::string_view text) {
    // The readers append to the shared log, so it is emptied for each text.
    seen.clear();
    return fault(record(*read(text), "struct R", {{"a", true, note("a")}, {"b", false, note("b")}, {"c", false, note("c")}},
                        2));
  };
  EXPECT_EQ(read_as("[1,2]"), "(reads)");
  // Two elements meet the minimum of 2, and the reader of `c` is never called.
  EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_EQ(read_as("[1,2,3]"), "(reads)");
  // One element falls short of the minimum of 2, yet the message gives the full count of 3.
  EXPECT_EQ(read_as("[1]"), "invalid length 1, expected struct R with 3 elements");
  EXPECT_EQ(read_as("[1,2,3,4]"), "invalid length 4, expected fewer elements in array");
  // One above the largest 32-bit value; it still fits 64 bits, so it is an invalid value and not
  // an invalid type.
  EXPECT_EQ(fault(u32(*read("4294967296"))), "invalid value: integer `4294967296`, expected u32");
}

}  // namespace
}  // namespace kiv_zuverur::typed_json
