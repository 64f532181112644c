/*
 * Tests the reader and writer of the history document, and the lookup of positions by id, without
 * recording anything: versions come from JSON or are filled in by hand, so digests and seals can
 * hold any value of the right form. Documents that must fail are compared by their full fault
 * text. Those that must read are checked by their members, by the text written back, or by reading
 * the written form again.
 */
#include "engine/versions/history.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace kiv_zuverur::engine::versions {
namespace {

using nlohmann::ordered_json;

// A version holding every required member, with `extra` members merged in
// (a null in `extra` removes the member).
ordered_json version_with(const ordered_json& extra) {
  // Every required member is present, so a fault in a test comes from what `extra` changed.
  ordered_json version = ordered_json::parse(
      R"({"id":"v0","source":"OPENQASM 3.0;\n","by":{"kind":"person"},"how":"start","at":5,"digest":"ab"})");
  for (const auto& [name, value] : extra.items()) {
    if (value.is_null()) {
      version.erase(name);
    } else {
      // Replaces the whole member instead of merging into it: {"by": {"name": "x"}} leaves a `by`
      // without its kind, which one case below relies on.
      version[name] = value;
    }
  }
  return version;
}

// The library takes a braced list of pairs that begin with a string as an object, which makes the
// outer braces one; the inner list is built by name as an array of one.
ordered_json history_of(const ordered_json& version) { return ordered_json{{"versions", ordered_json::array({version})}}; }

// A document that reads gives a fixed text in place of a fault, so a case that should have failed
// shows up as a plain mismatch and error() is not called on a success.
std::string fault_of(const ordered_json& document) {
  const Result<History> read = History::from_json(document);
  return read.ok() ? std::string("(reads)") : read.error().message;
}

TEST(VersionsHistory, ReaderFaultsNameTheMemberAtFault) {
  const ordered_json edit_how = ordered_json::object({{"how", "Edit"}});
  // Each case expects a single fault, even where a document has several: without id and digest
  // only `id` is named, and a review lacking both offered and accepted names `offered`. A braced
  // single value such as {"v0"} or {1} stands for a list of one.
  const struct {
    const char* name;
    ordered_json document;
    std::string want;
  } cases[] = {
      {"an empty object", ordered_json::object(), "not a history: missing field `versions`"},
      {"not an object", 5, "not a history: invalid type: integer `5`, expected struct History"},
      {"an empty sequence", ordered_json::array(), "not a history: invalid length 0, expected struct History with 1 element"},
      {"versions not a list", {{"versions", 3}}, "not a history: invalid type: integer `3`, expected a sequence"},
      {"a version not an object", {{"versions", {"v0"}}},
       "not a history: invalid type: string \"v0\", expected struct Version"},
      {"a word with a capital", history_of(version_with({{"how", "Edit"}})),
       "not a history: unknown variant `Edit`, expected one of `start`, `edit`, `proposal`, `merge`"},
      {"an unknown kind", history_of(version_with({{"by", {{"kind", "robot"}}}})),
       "not a history: unknown variant `robot`, expected one of `person`, `assistant`, `agent`, `engine`, `origin`"},
      {"a word as a number", history_of(version_with({{"how", 1}})),
       "not a history: invalid type: integer `1`, expected string or map"},
      {"a word as a map of two", history_of(version_with({{"how", {{"edit", nullptr}, {"start", nullptr}}}})),
       "not a history: invalid value: map, expected map with a single key"},
      {"at with a fraction", history_of(version_with({{"at", 1.5}})),
       "not a history: invalid type: floating point `1.5`, expected u64"},
      {"at negative", history_of(version_with({{"at", -1}})),
       "not a history: invalid value: integer `-1`, expected u64"},
      {"a negative review number",
       history_of(version_with({{"review", {{"proposed", ""}, {"offered", -2}, {"accepted", ordered_json::array()}}}})),
       "not a history: invalid value: integer `-2`, expected u64"},
      {"by with only a name", history_of(version_with({{"by", {{"name", "x"}}}})),
       "not a history: missing field `kind`"},
      {"a review without offered or accepted", history_of(version_with({{"review", {{"proposed", "x"}}}})),
       "not a history: missing field `offered`"},
      {"missing id and digest", history_of(version_with({{"id", nullptr}, {"digest", nullptr}})),
       "not a history: missing field `id`"},
      {"a parent not a string", history_of(version_with({{"parents", {1}}})),
       "not a history: invalid type: integer `1`, expected a string"},
      {"a review not an object", history_of(version_with({{"review", true}})),
       "not a history: invalid type: boolean `true`, expected struct Review"},
  };
  for (const auto& c : cases) {
    // The name tells which case failed, and the loop goes on to the others.
    EXPECT_EQ(fault_of(c.document), c.want) << c.name;
  }
}

TEST(VersionsHistory, WhatReads) {
  // A history without versions has a valid form.
  EXPECT_EQ(History::from_json(ordered_json::parse(R"({"versions":[]})"))->versions.size(), 0u);

  // A word may also come as a map whose single key is the word; the table above shows that two
  // keys are refused.
  const Result<History> as_map = History::from_json(history_of(version_with({{"how", {{"edit", nullptr}}}})));
  ASSERT_TRUE(as_map.ok()) << as_map.error().message;
  EXPECT_EQ(as_map->versions[0].how, How::edit);

  // The time is 2^64 - 1, the largest a std::uint64_t holds, so reading it through a signed or
  // floating type would show. Source and digest are empty strings, which satisfy the reader as
  // present.
  const Result<History> largest =
      History::from_json(ordered_json::parse(R"({"versions":[{"id":"v0","source":"","by":{"kind":"origin"},)"
                                             R"("how":"start","at":18446744073709551615,"digest":""}]})"));
  ASSERT_TRUE(largest.ok()) << largest.error().message;
  EXPECT_EQ(largest->versions[0].at, 18446744073709551615u);
  EXPECT_EQ(largest->versions[0].by, (By{Kind::origin, std::nullopt}));

  // Present but empty differs from absent: the note must come back as "" and not as none. The seal
  // is a bare number, to show that no shape is asked of it.
  const Result<History> empty_note = History::from_json(history_of(version_with({{"note", ""}, {"seal", 5}})));
  ASSERT_TRUE(empty_note.ok());
  EXPECT_EQ(empty_note->versions[0].note, std::optional<std::string>(""));
  EXPECT_EQ(empty_note->versions[0].seal, std::optional<ordered_json>(5));
}

TEST(VersionsHistory, WrittenBackWithoutEmptyNullOrUnknownMembers) {
  // Mixes three things that must vanish on writing: empty lists (parents, blocked), nulls (name,
  // note, seal) and unknown members (mood, why, colour, other). The only version is v1, without a
  // v0, which the reader does not mind.
  const ordered_json read = ordered_json::parse(R"({"versions":[
    {"id":"v1","parents":[],"source":"x","by":{"kind":"agent","name":null,"mood":1},"how":"proposal",
     "note":null,"review":{"proposed":"y","offered":2,"accepted":[1],"blocked":[],"why":0},
     "at":7,"digest":"cd","seal":null,"colour":"red"}],"other":1})");
  const Result<History> history = History::from_json(read);
  ASSERT_TRUE(history.ok()) << history.error().message;
  // Comparing the dumped text also fixes the order of the members, which a digest depends on.
  EXPECT_EQ(history->to_json().dump(),
            R"({"versions":[{"id":"v1","source":"x","by":{"kind":"agent"},"how":"proposal",)"
            R"("review":{"proposed":"y","offered":2,"accepted":[1]},"at":7,"digest":"cd"}]})");
}

TEST(VersionsHistory, AWrittenHistoryReadsBackEqual) {
  History history;
  Version start;
  start.id = "v0";
  start.source = "OPENQASM 3.0;\n";
  start.by = {Kind::origin, "example"};
  start.at = 1;
  start.digest = std::string(64, 'a');
  // Nested data with a fraction, to show that the seal passes through reading and writing without
  // loss.
  start.seal = ordered_json{{"alg", "ed25519"}, {"n", 1.5}};
  Version proposal;
  proposal.id = "v1";
  proposal.parents = {"v0"};
  proposal.source = "OPENQASM 3.0;\nh q;\n";
  proposal.by = {Kind::assistant, "model"};
  proposal.how = How::proposal;
  // Has to survive as an empty note, so the writer must test whether a note is present and not
  // whether it has text.
  proposal.note = "";
  proposal.review = Review{"p", 3, {0, 2}, {1}};
  // This is 2^53 + 1, which a double cannot hold: passing through one would give 9007199254740992
  // and break the equality below.
  proposal.at = 9007199254740993u;
  proposal.digest = std::string(64, 'b');
  history.versions = {start, proposal};

  const ordered_json written = history.to_json();
  const Result<History> again = History::from_json(written);
  ASSERT_TRUE(again.ok()) << again.error().message;
  // The first version has no parents, note or review, so their members are absent from the text;
  // equality holds because absence reads back as the defaults.
  EXPECT_EQ(*again, history);
  EXPECT_EQ(again->to_json(), written);
}

TEST(VersionsHistory, PositionsKeepTheLaterOfTwoEqualIds) {
  History history;
  history.versions.resize(3);
  history.versions[0].id = "v0";
  history.versions[1].id = "v1";
  history.versions[2].id = "v0";
  // Three versions give two entries: the last v0, at 2, overwrites the entry for 0, whereas `find`
  // would return the first one.
  EXPECT_EQ(history.positions(), (std::map<std::string, std::size_t>{{"v0", 2}, {"v1", 1}}));
}

}  // namespace
}  // namespace kiv_zuverur::engine::versions
