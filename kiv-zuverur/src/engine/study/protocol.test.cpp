/*
 * Exercises a protocol's whole path: the check and its messages, sealing, opening, and the
 * assignment of participants. Most tests start from the good document of the shared fixtures,
 * change one thing and compare the exact message or result. The assignment tests work out the
 * expected condition from the BLAKE3 hash themselves instead of trusting assign. Keys come from
 * small fill numbers, so the same number stands for the same signer throughout.
 */
#include "engine/study/protocol.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/study/study.test.hpp"
#include "hash.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::study {
namespace {

using fixtures::did_of_key;
using fixtures::key_of;
using fixtures::protocol_document;
using fixtures::sealed_protocol;

// Typed out instead of joined from kFlags, so adding, renaming or moving a row of the table makes
// the cases that quote it fail. The measure list below works the same way.
const std::string kFlagList =
    "critique, assistant_asks, alternatives, predict_first, workbench, rules, shortcuts, novelty, taste, rewrites, "
    "convergence";
const std::string kMeasureList =
    "quality, quality_trend, selection, calibration_off, calibration_slope, unassisted, ownership, authorship, "
    "novelty, diversity, convergence";

// One edit of the good protocol: the value at `place` (a JSON Pointer)
// replaced by `value` read as JSON text, or removed when `value` is empty;
// the message expected, empty when the edited protocol passes.
struct CheckCase {
  std::string place;
  std::string value;
  std::string message;
};

// Each case edits its own fresh copy of the document, so no edit carries over into the next case.
Json edited_protocol(const CheckCase& c) {
  Json document = protocol_document();
  const Json::json_pointer place(c.place);
  if (c.value.empty()) {
    // Removal goes through the parent, since a member can only be erased from the object that
    // holds it. The place must therefore not be the empty pointer, which has no parent member; the
    // case that uses it supplies a value.
    document[place.parent_pointer()].erase(place.back());
  } else {
    // Assigning through a pointer creates a member that is not there yet, which is how "/notes" is
    // added. The empty pointer replaces the whole document.
    document[place] = json::parse(c.value).value();
  }
  return document;
}

TEST(ProtocolCheck, EachRuleGivesItsMessage) {
  // Limits are tried on both sides: 99 and 100, 1000000 and 1000001, 0.49 and 0.5. The long seed
  // is 2^64 - 1, the largest an unsigned 64-bit number holds. Several cases pass on purpose, to
  // fix what the check leaves alone: an empty hypothesis, an empty condition name, flags that are
  // not an object, and unknown members.
  const std::vector<CheckCase> cases = {
      {"/analysis/resamples", "100", ""},
      {"/analysis/resamples", "1000000", ""},
      {"/analysis/resamples", "99", "analysis.resamples: 100 to 1,000,000"},
      {"/analysis/resamples", "1000001", "analysis.resamples: 100 to 1,000,000"},
      {"/analysis/resamples", "1e3", "analysis.resamples: a whole number"},
      {"/analysis/resamples", "1000.0", "analysis.resamples: a whole number"},
      {"/analysis/resamples", "-5", "analysis.resamples: a whole number"},
      {"/analysis/resamples", "", "analysis.resamples: a whole number"},
      {"/analysis/level", "0.5", ""},
      {"/analysis/level", "1.0", "analysis.level: between 0.5 and 1"},
      {"/analysis/level", "1", "analysis.level: between 0.5 and 1"},
      {"/analysis/level", "0.49", "analysis.level: between 0.5 and 1"},
      {"/analysis/level", "\"0.95\"", "analysis.level: as 0.95"},
      {"/analysis/seed", "0", ""},
      {"/analysis/seed", "18446744073709551615", ""},
      {"/analysis/seed", "-1", "analysis.seed: a whole number"},
      {"/analysis/seed", "", "analysis.seed: a whole number"},
      {"/analysis", "3", "analysis.resamples: a whole number"},
      {"/analysis", "[100, 7, 0.95]", "analysis.resamples: a whole number"},
      {"/analysis", "", "the protocol needs \"analysis\""},
      {"/hypotheses", "[\"\"]", ""},
      {"/hypotheses", "[]", "the protocol needs hypotheses: one sentence or more, written before any data"},
      {"/hypotheses", "[\"a\", 1]", "the protocol needs hypotheses: one sentence or more, written before any data"},
      {"/hypotheses", "\"a\"", "the protocol needs hypotheses: one sentence or more, written before any data"},
      {"/hypotheses", "", "the protocol needs \"hypotheses\""},
      {"/study", "", "the protocol needs \"study\""},
      {"/study", "\"\"", "the study needs a name"},
      {"/study", "5", "the study needs a name"},
      {"", "[]", "the protocol needs \"study\""},
      {"/primary", "", "the protocol needs \"primary\""},
      {"/primary", "1", "primary: a measure's name"},
      {"/primary", "\"Quality\"", "Quality: the primary measure is one of " + kMeasureList},
      {"/primary", "\"convergence\"", ""},
      {"/conditions", "", "the protocol needs \"conditions\""},
      {"/conditions", "{}", "conditions: a list"},
      {"/conditions", "[{\"name\": \"A\"}]", "a study compares two conditions or more"},
      {"/conditions", "[{\"name\": \"A\"}, {\"name\": \"a\"}]", ""},
      {"/conditions", "[{\"name\": \"A\"}, {\"name\": \"A\"}]", "A: two conditions have this name"},
      {"/conditions", "[{\"name\": \"A\"}, {\"name\": 2}]", "each condition needs a name"},
      {"/conditions", "[{\"name\": \"A\"}, \"B\"]", "each condition needs a name"},
      {"/conditions", "[{\"name\": \"A\"}, {\"name\": \"\"}]", ""},
      {"/conditions/0/flags", "{\"critique\": 1}",
       "A: critique is not a flag (flags: " + kFlagList + "), or is not true or false"},
      {"/conditions/0/flags", "{\"taste\": false, \"speed\": true}",
       "A: speed is not a flag (flags: " + kFlagList + "), or is not true or false"},
      {"/conditions/0/flags", "\"everything\"", ""},
      {"/control", "", "the protocol needs \"control\""},
      {"/control", "3", "control: a condition's name"},
      {"/control", "\"C\"", "C: the control is not one of the conditions"},
      {"/control", "\"B\"", ""},
      {"/notes", "{\"anything\": [1, 2]}", ""},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.place + " = " + c.value);
    const Json document = edited_protocol(c);
    Result<Protocol> protocol = Protocol::from_json(document);
    if (c.message.empty()) {
      ASSERT_TRUE(protocol.ok()) << protocol.error().message;
      // An accepted document comes back whole, including members the check never reads, such as
      // the added notes.
      EXPECT_EQ(protocol->document(), document);
    } else {
      ASSERT_FALSE(protocol.ok());
      EXPECT_EQ(protocol.error().message, c.message);
    }
  }
}

TEST(ProtocolCheck, TheFirstBrokenRuleInOrderIsTheOneNamed) {
  // Three rules are broken at once, edited in the reverse of the order in which they are checked.
  // The hypotheses are read before the control and the analysis, so theirs is the message.
  Json document = protocol_document();
  document["control"] = "nobody";
  document["analysis"]["level"] = 2;
  document["hypotheses"] = Json::array();
  EXPECT_EQ(Protocol::from_json(document).error().message,
            "the protocol needs hypotheses: one sentence or more, written before any data");
}

TEST(ProtocolSeal, SealsTheWholeDocumentOverTheProtocolRequest) {
  const sig::SigningKey key = key_of(1);
  Json document = protocol_document();
  // The check does not read this member, so finding it in the sealed document shows that the whole
  // document is kept.
  document["notes"] = "kept";
  const Json sealed = sealed_protocol(document, key);
  ASSERT_EQ(sealed.size(), 2u);
  EXPECT_EQ(sealed.begin().key(), "protocol");
  EXPECT_EQ(sealed["protocol"], document);
  // The request is written out here instead of calling protocol_request, so a change to what seals
  // are made over fails this test even if sealing and opening still agree with each other.
  EXPECT_TRUE(receipt::verify(Json{{"study_protocol", 1}}, document, sealed["seal"]));
  EXPECT_EQ(protocol_request(), (Json{{"study_protocol", 1}}));

  // A document that breaks a rule gets the check's message and no seal.
  Json broken = document;
  broken.erase("control");
  Result<Json> refused = seal_protocol(broken, key);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "the protocol needs \"control\"");
}

TEST(ProtocolOpen, AnswersTheDocumentItsDigestAndItsSigner) {
  const sig::SigningKey key = key_of(1);
  const Json sealed = sealed_protocol(protocol_document(), key);
  Result<Opened> opened = open_protocol(sealed);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  EXPECT_EQ(opened->protocol.document(), protocol_document());
  EXPECT_EQ(opened->digest, sealed["seal"]["digest"]);
  EXPECT_EQ(opened->signer, did_of_key(key));

  // The digest names the document, not its sealer.
  const Json by_another = sealed_protocol(protocol_document(), key_of(2));
  // Since assign takes the digest and not the signer, a protocol sealed again by another key
  // leaves each participant's condition as it was.
  EXPECT_EQ(by_another["seal"]["digest"], sealed["seal"]["digest"]);
}

TEST(ProtocolOpen, AnEditAfterSealingBreaksTheSealButLayoutDoesNot) {
  const Json sealed = sealed_protocol(protocol_document(), key_of(1));

  Json edited = sealed;
  // The new text is still a valid hypothesis, so the document passes the check and only the seal
  // can refuse it.
  edited["protocol"]["hypotheses"][0] = "critique hinders";
  Result<Opened> refused = open_protocol(edited);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "the protocol's seal does not verify: it changed after it was sealed");

  Json swapped = sealed;
  // The order of the conditions is part of what is sealed, and it has to be, because assign picks
  // a condition by its position.
  std::swap(swapped["protocol"]["conditions"][0], swapped["protocol"]["conditions"][1]);
  EXPECT_FALSE(open_protocol(swapped).ok());

  // The same content reindented, its members in reverse order at every level
  // the check reads.
  std::string text = sealed.dump(4);
  Json reordered = Json::object();
  reordered["seal"] = sealed["seal"];
  Json protocol = Json::object();
  const Json& given = sealed["protocol"];
  // ordered_json keeps insertion order, so inserting from the last member to the first really
  // reverses the document.
  for (auto it = given.rbegin(); it != given.rend(); ++it) protocol[it.key()] = it.value();
  Json analysis = Json::object();
  for (auto it = given["analysis"].rbegin(); it != given["analysis"].rend(); ++it) analysis[it.key()] = it.value();
  // The member already exists, so this replaces its value and leaves its place in the reversed
  // order.
  protocol["analysis"] = analysis;
  reordered["protocol"] = protocol;
  for (const Json& reread : {json::parse(text).value(), json::parse(reordered.dump(2)).value()}) {
    Result<Opened> opened = open_protocol(reread);
    // Opening at all is the main proof that layout does not matter, since the digest compared next
    // is read from the seal itself.
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    EXPECT_EQ(opened->digest, sealed["seal"]["digest"]);
  }
}

TEST(ProtocolOpen, AnExpectedResearcherRefusesAnotherSigner) {
  const sig::SigningKey researcher = key_of(1);
  const sig::SigningKey other = key_of(2);
  const Json resealed = sealed_protocol(protocol_document(), other);

  // The seal is valid here. Only the comparison of signers refuses it, which is why the message
  // names both keys and does not speak of a change.
  Result<Opened> refused = open_protocol(resealed, did_of_key(researcher));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "the protocol is sealed by " + did_of_key(other) +
                                         ", not by the expected researcher " + did_of_key(researcher));

  Result<Opened> expected = open_protocol(resealed, did_of_key(other));
  ASSERT_TRUE(expected.ok()) << expected.error().message;
  EXPECT_EQ(expected->signer, did_of_key(other));

  // A seal moved onto the document under another key's name fails as an
  // edit, whatever key is expected.
  Json forged = resealed;
  // The seal now names the researcher but was signed with the other key. It fails verification
  // before signers are compared, so expecting the researcher does not let it through.
  forged["seal"]["key"] = sealed_protocol(protocol_document(), researcher)["seal"]["key"];
  EXPECT_EQ(open_protocol(forged, did_of_key(researcher)).error().message,
            "the protocol's seal does not verify: it changed after it was sealed");
}

TEST(ProtocolOpen, ItsFormIsCheckedBeforeItsSeal) {
  const Json sealed = sealed_protocol(protocol_document(), key_of(1));
  Json unsealed = sealed;
  unsealed.erase("seal");
  Json bad_document = sealed;
  // This edit breaks a rule and the seal together; the expected message is the rule's, which shows
  // that the document is checked first.
  bad_document["protocol"]["analysis"]["resamples"] = 99;
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json::array(), "a sealed protocol is {protocol, seal}"},
      {Json{{"seal", sealed["seal"]}}, "a sealed protocol is {protocol, seal}"},
      {unsealed, "the protocol is not sealed"},
      {bad_document, "analysis.resamples: 100 to 1,000,000"},
      {Json{{"protocol", protocol_document()}, {"seal", "signed"}},
       "the protocol's seal does not verify: it changed after it was sealed"},
  };
  // The last case has a seal that is a plain string: it counts as present, so it is refused as not
  // verifying and not as missing.
  for (const auto& [value, message] : cases) {
    SCOPED_TRACE(value.dump());
    Result<Opened> opened = open_protocol(value);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().message, message);
  }
}

// The hash assignment rests on, written out from its definition.
hash::Digest assignment_hash(const std::string& digest, const std::string& participant) {
  return hash::blake3(digest + "|" + participant);
}

TEST(ProtocolAssign, TheHashOfDigestAndParticipantPicksTheCondition) {
  const Json sealed = sealed_protocol(protocol_document(), key_of(1));
  const Opened opened = open_protocol(sealed).value();
  std::set<std::string> seen;
  // Sixteen participants, one for each fill from 10 to 25, each with a did:key of its own.
  for (std::uint8_t fill = 10; fill < 26; ++fill) {
    const std::string participant = did_of_key(key_of(fill));
    const Json assignment = assign(opened.protocol, opened.digest, participant);
    // The second call with the same arguments must agree, since a participant's condition is
    // worked out again each time and not looked up.
    EXPECT_EQ(assign(opened.protocol, opened.digest, participant), assignment);
    // With two conditions the remainder is the lowest bit of the number, and little-endian order
    // puts that bit in the hash's first byte.
    const bool second = (assignment_hash(opened.digest, participant)[0] & 1) != 0;
    EXPECT_EQ(assignment["condition"], second ? "B" : "A") << participant;
    EXPECT_EQ(assignment["flags"], (second ? Json::object() : Json{{"critique", true}}));
    EXPECT_EQ(assignment.begin().key(), "condition");
    seen.insert(assignment["condition"].get<std::string>());
  }
  // Both conditions must turn up; otherwise the loop could pass having tried only one of them.
  EXPECT_EQ(seen.size(), 2u);
}

TEST(ProtocolAssign, ManyConditionsTakeTheFirstEightBytesLittleEndian) {
  Json document = protocol_document();
  // With three conditions each of the eight bytes moves the remainder, because 256 leaves 1 when
  // divided by 3; with two, only the first byte counts. B's flags are a string, to see them handed
  // out unchanged.
  document["conditions"] = json::parse(R"([{"name": "A"}, {"name": "B", "flags": "as given"}, {"name": "C"}])").value();
  const Protocol protocol = Protocol::from_json(document).value();
  // Any text serves as a digest, since assign only hashes it, so no sealed protocol is needed
  // here.
  const std::string digest(64, 'a');
  std::set<std::string> seen;
  for (int i = 0; i < 30; ++i) {
    // The first participant is the empty string, which is assigned like any other.
    const std::string participant = i == 0 ? "" : "participant " + std::to_string(i);
    const hash::Digest hashed = assignment_hash(digest, participant);
    std::uint64_t number = 0;
    // Each byte is widened to 64 bits before the shift, as shifting a plain int by 32 or more is
    // undefined. The inner i counts bytes and hides the participant's i.
    for (int i = 0; i < 8; ++i) number |= std::uint64_t{hashed[static_cast<std::size_t>(i)]} << (8 * i);
    const Json& condition = document["conditions"][static_cast<std::size_t>(number % 3)];
    const Json assignment = assign(protocol, digest, participant);
    EXPECT_EQ(assignment["condition"], condition["name"]) << participant;
    // The default matches the one in assign: A and C carry no flags and must be answered with an
    // empty object.
    EXPECT_EQ(assignment["flags"], condition.value("flags", Json::object()));
    seen.insert(assignment["condition"].get<std::string>());
  }
  // B's flags, a string the check leaves alone, were answered as given.
  EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace kiv_zuverur::engine::study
