/*
 * Calls the telemetry functions "record" and "corpus" by name through `call` and compares the JSON
 * text or error text they give back. The record tests fix which fields are kept, in what order,
 * and what is refused; the corpus tests fix which reason turns a record into a case and how that
 * case is written. The JSON type keeps insertion order, so the comparisons of dumped text also
 * check member order. The tests share no state.
 */
#include "engine/verdict/telemetry.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace kiv_zuverur::engine::telemetry {
namespace {

using Json = nlohmann::ordered_json;

// A refusal comes back as an object with one "error" member, so kept and refused records are
// compared in the same way.
Json record_of(const Json& fields) {
  auto answer = call("record", Json{{"fields", fields}});
  return answer.ok() ? answer.value() : Json{{"error", answer.error().message}};
}

TEST(TelemetryRecord, KeepsKnownMembersInOrderAndAddsTheMissingAtTheEnd) {
  EXPECT_EQ(record_of(Json::object()).dump(),
            R"({"format":"kiv.zuverur.telemetry/1","codes":[],"repairs":[],"decision":"pending"})");
  // Given out of order on purpose: "extra", the null "surface" and the verdict's "statement" are
  // dropped. The decision 3 becomes "pending" but keeps its known place before "receipt", since it
  // was given; "codes" and "repairs" were not, and go last.
  const Json given = Json::parse(
      R"({"receipt":")" + std::string(64, 'A') +
      R"(","extra":1,"surface":null,"verdict":{"statement":"s","holds":true,"level":"proof"},"program":"x","at":7,)"
      R"("decision":3})");
  EXPECT_EQ(record_of(given).dump(),
            R"({"format":"kiv.zuverur.telemetry/1","at":7,"program":"x","verdict":{"level":"proof","holds":true},)"
            R"("decision":"pending","receipt":")" +
                std::string(64, 'A') + R"(","codes":[],"repairs":[]})");
}

TEST(TelemetryRecord, RefusesWhatItCannotKeep) {
  struct Case {
    Json fields;
    std::string message;
  };
  // In the third row J005 passes and the message names Q9, the first code that fails. The last two
  // rows part length from content: 63 digits are too few, and 63 plus a "g" make 64 characters,
  // one of them not hex.
  const Case cases[] = {
      {{{"codes", {40}}}, "codes: 40 is not a code of the reader or of the job layer"},
      {{{"codes", {"J999"}}}, "codes: \"J999\" is not a code of the reader or of the job layer"},
      {{{"repairs", {"J005", "Q9"}}}, "repairs: \"Q9\" is not a code of the reader or of the job layer"},
      {{{"codes", "J005"}}, "codes is a list of codes"},
      {{{"verdict", {{"level", "Proof"}}}}, "verdict: no level Proof"},
      {{{"verdict", {{"holds", true}}}}, "verdict takes its level"},
      {{{"verdict", "proof"}}, "verdict takes its level"},
      {{{"decision", "maybe"}}, "decision: maybe is not accepted, rejected or pending"},
      {{{"receipt", std::string(63, 'a')}}, "receipt is the receipt's digest, 64 hex digits"},
      {{{"receipt", std::string(63, 'a') + "g"}}, "receipt is the receipt's digest, 64 hex digits"},
  };
  for (const Case& c : cases) EXPECT_EQ(record_of(c.fields), (Json{{"error", c.message}})) << c.fields.dump();

  // Arguments or fields that are no object are of the wrong kind; arguments
  // without fields, or with null ones, lack them.
  const struct {
    Json args;
    const char* message;
  } unread[] = {
      {Json::array(), "a record is an object [J003]"},
      {Json("fields"), "a record is an object [J003]"},
      {Json(), "a record is an object [J003]"},
      {Json{{"fields", Json::array()}}, "a record is an object [J003]"},
      {Json{{"fields", 5}}, "a record is an object [J003]"},
      {Json::object(), "a record is an object [J001]"},
      {Json{{"fields", nullptr}}, "a record is an object [J001]"},
  };
  for (const auto& c : unread) EXPECT_EQ(call("record", c.args).error().message, c.message) << c.args.dump();
  // The same empty arguments would draw J001 from "record"; here the name is refused.
  EXPECT_EQ(call("replay", Json::object()).error().message, "no telemetry call replay: record or corpus");
}

TEST(TelemetryCorpus, TakesTheFirstReasonThatApplies) {
  struct Case {
    Json entry;
    const char* covers;  // null: not taken
  };
  const Json evidence_true = {{"verdict", {{"level", "evidence"}, {"holds", true}}}};
  // Rows that meet two reasons show which wins: a rejection beats J005, and J005 beats the
  // verdict. J030, Q013 and the number 7 are left out of the codes drawn, while the repeated J005
  // is listed twice. A null "intent" counts as unchecked, an absent one does not.
  const Case cases[] = {
      {{{"decision", "rejected"}, {"codes", {"J005"}}}, "the person rejected it"},
      {{{"codes", {"J030", "J005", 7, "Q013", "J100", "Q004", "J005"}}, {"verdict", {{"level", "proof"}}}},
       "it drew J005, J100, Q004, J005"},
      {{{"codes", {"J030", "Q013"}}}, "no verdict"},
      {Json(5), "no verdict"},
      {{{"verdict", {{"level", "parsed"}}}}, "checked only as parsed"},
      {{{"verdict", {{"level", "executed"}}}, {"intent", nullptr}}, "its intent went unchecked"},
      {{{"verdict", {{"level", "executed"}}}}, nullptr},
      {evidence_true, nullptr},
      {{{"verdict", {{"level", "evidence"}, {"holds", false}}}}, "its intent did not hold"},
      {{{"verdict", {{"level", "unknown"}, {"holds", false}}}}, "its intent did not hold"},
  };
  for (const Case& c : cases) {
    const auto bundle = call("corpus", Json{{"records", {c.entry}}});
    ASSERT_TRUE(bundle.ok());
    const Json& taken = bundle.value()["cases"];
    if (c.covers == nullptr) {
      EXPECT_TRUE(taken.empty()) << c.entry.dump();
    } else {
      // An assertion, because indexing an empty constant array on the next line would be
      // undefined.
      ASSERT_EQ(taken.size(), 1u) << c.entry.dump();
      EXPECT_EQ(taken[0]["covers"], Json::array({c.covers})) << c.entry.dump();
    }
  }
}

TEST(TelemetryCorpus, WritesCasesNumberedInRecordOrder) {
  const Json records = Json::parse(R"([
    {"decision":"rejected","program":"OPENQASM 3;","task":"t","intent":null,"run":{"shots":5},"receipt":"r",
     "verdict":{"level":"proof","holds":true},"codes":[]},
    {"decision":"accepted","verdict":{"level":"proof","holds":true}},
    "not an entry"])");
  // Numbers count the cases taken, not the records: the accepted record is passed over, so the
  // third record becomes "failure-2". It has no members to copy, and gets 100 shots and null
  // expectations.
  const auto bundle = call("corpus", Json{{"records", records}});
  ASSERT_TRUE(bundle.ok());
  EXPECT_EQ(bundle.value()["format"], "kiv.zuverur-intent-conformance-bundle/1");
  EXPECT_EQ(bundle.value()["cases"].dump(),
            R"([{"name":"failure-1","covers":["the person rejected it"],"run":{"shots":5},)"
            R"("expect":{"level":"proof","holds":true,"codes":[]},"qasm":"OPENQASM 3;","ask":"t","intent":null,)"
            R"("receipt":"r"},)"
            R"({"name":"failure-2","covers":["no verdict"],"run":{"shots":100},)"
            R"("expect":{"level":null,"holds":null,"codes":null}}])");
  // Missing records, or records that are no list, give an empty bundle and no error.
  for (const Json& args : {Json::object(), Json{{"records", 3}}}) {
    EXPECT_TRUE(call("corpus", args).value()["cases"].empty());
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::telemetry
