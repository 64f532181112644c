/*
 * Checks the records by whole texts: a profile is read from JSON and written back, and the result,
 * or the reader's message, is compared with the text wanted. Small helpers nest a side in a choice
 * and a choice in a profile, so a case can spell out just the members it is about. Candidates are
 * checked apart, on plain JSON arguments.
 */
#include "engine/taste/records.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace kiv_zuverur::engine::taste {
namespace {

using Json = nlohmann::ordered_json;

// Already in the form the writer gives, with feature keys in byte order, so it can stand in both
// the input and the wanted text. The values -0.0 and 3.0 would show a lost sign or a number turned
// into an integer.
constexpr std::string_view kSide = R"({"digest":"ab","source":"OPENQASM 3.0;","features":{"error":-0.0,"gates":3.0}})";

// The middle brings its own leading comma and carries the members that follow other.
std::string choice_text(std::string_view middle) {
  return R"({"chosen":)" + std::string(kSide) + R"(,"other":)" + std::string(kSide) + std::string(middle) + "}";
}

// The profile read from a text and written back, or the reader's message.
std::string round_trip(const std::string& text) {
  // Json::parse would keep one of two equal keys, and a doubled member could not be reported.
  const Result<typed_json::Value> value = typed_json::read(text);
  if (!value.ok()) return value.error().message;
  const Result<Profile> profile = Profile::from_json(*value);
  return profile.ok() ? profile->to_json().dump() : profile.error().message;
}

std::string profile_of(const std::string& choice) {
  return R"({"taste":1,"name":"mine","choices":[)" + choice + "]}";
}

// The texts are compared whole, so member order counts too. Some cases come back changed: a null
// part goes and at 0 appears, an unknown member is dropped, and sequences become objects.
TEST(TasteRecords, ProfilesWriteBackAsTheyWereRead) {
  const struct {
    const char* name;
    std::string text;
    std::string want;
  } cases[] = {
      {"an empty profile", R"({"taste":1,"name":"mine","choices":[]})", R"({"taste":1,"name":"mine","choices":[]})"},
      {"a whole choice", profile_of(choice_text(R"(,"part":"economy","task":"equivalent","how":"exact","inputs":{"a":-1,"b":2},"at":7)")),
       profile_of(choice_text(R"(,"part":"economy","task":"equivalent","how":"exact","inputs":{"a":-1,"b":2},"at":7)"))},
      {"no at, a null part, no inputs", profile_of(choice_text(R"(,"part":null,"task":"prepares","how":"state")")),
       profile_of(choice_text(R"(,"task":"prepares","how":"state","at":0)"))},
      {"an extra member", R"({"taste":1,"extra":[1],"name":"n","choices":[]})", R"({"taste":1,"name":"n","choices":[]})"},
      {"as sequences", R"([1,"n",[[)" + std::string(kSide) + "," + std::string(kSide) + R"(,null,"prepares","state"]]])",
       R"({"taste":1,"name":"n","choices":[)" + choice_text(R"(,"task":"prepares","how":"state","at":0)") + "]}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(round_trip(c.text), c.want) << c.name;
  }
}

// The side without features sits in a choice that also lacks other, task and how, but the failure
// inside chosen comes first. Where a sequence has the wrong length, that is reported although its
// first element, 1, is of the wrong type too.
TEST(TasteRecords, ReaderMessages) {
  const struct {
    const char* name;
    std::string text;
    std::string want;
  } cases[] = {
      {"a side without features", profile_of(R"({"chosen":{"digest":"a","source":"b"}})"), "missing field `features`"},
      {"how given twice", profile_of(choice_text(R"(,"task":"t","how":"a","how":"b")")), "duplicate field `how`"},
      {"a negative at", profile_of(choice_text(R"(,"task":"t","how":"h","at":-1)")),
       "invalid value: integer `-1`, expected u64"},
      {"a fractional input", profile_of(choice_text(R"(,"task":"t","how":"h","inputs":{"n":1.5})")),
       "invalid type: floating point `1.5`, expected i64"},
      {"a form past 32 bits", R"({"taste":4294967296,"name":"n","choices":[]})",
       "invalid value: integer `4294967296`, expected u32"},
      {"a choice too short", profile_of(R"([1,2,3,4])"), "invalid length 4, expected struct Choice with 7 elements"},
      {"a side too long", profile_of(R"([[1,2,3,4],2,null,"t","h"])"), "invalid length 4, expected fewer elements in array"},
      {"a profile as a text", R"("mine")", "invalid type: string \"mine\", expected struct Profile"},
      {"no choices", R"({"taste":1,"name":"n"})", "missing field `choices`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(round_trip(c.text), c.want) << c.name;
  }
}

TEST(TasteRecords, Candidates) {
  const auto candidates = [](const std::string& args) { return candidates_of(Json::parse(args)); };
  const auto two = candidates(R"({"candidates":[{"name":"a","qasm":"OPENQASM 3.0;","cost":2},{"name":"b","qasm":"x","cost":"2"}]})");
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(*two, (std::vector<Candidate>{{"a", "OPENQASM 3.0;", 2.0}, {"b", "x", std::nullopt}}));
  EXPECT_EQ(candidates(R"({"candidates":[{"qasm":"x"}]})").error().message, "a candidate needs a name");
  EXPECT_EQ(candidates(R"({"candidates":[{"name":"a"}]})").error().message, "a candidate needs its qasm");
  // An object in place of the list and arguments that are no object give the same message.
  EXPECT_EQ(candidates(R"({"candidates":{}})").error().message, "give \"candidates\": [{name, qasm, cost?}] [J001]");
  EXPECT_EQ(candidates("[1]").error().message, "give \"candidates\": [{name, qasm, cost?}] [J001]");
  // An empty list is an answer, not a failure.
  EXPECT_TRUE(candidates(R"({"candidates":[]})")->empty());
}

}  // namespace
}  // namespace kiv_zuverur::engine::taste
