/*
 * Checks that sealing names the signer and covers the finished record, that checking reports the
 * first test a record fails, and that the scalar view reads numbers from their places. The helpers
 * build one record for a made-up study digest and seal it through seal_record, and the cases then
 * edit copies of the result. Keys come from numbered fixtures, so key 4 is the participant
 * throughout and key 5 plays another signer.
 */
#include "engine/study/record.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/receipt.hpp"
#include "engine/study/protocol.hpp"
#include "engine/study/study.test.hpp"
#include "hash.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::study {
namespace {

using fixtures::did_of_key;
using fixtures::key_of;

// Stands in for a protocol digest; the code under test compares it as text, so no real protocol
// has to be sealed first.
const std::string kStudy(64, 'c');

// Carries a wrong "record" number and a foreign participant on purpose, so that a test can see
// seal_record replace both.
Json record_of(const std::string& study) {
  return json::parse(R"({"record": 7, "protocol": ")" + study +
                     R"(", "condition": "A", "participant": "did:key:z6MkSomeoneElse", "probes": []})")
      .value();
}

// A failed seal is noted as a non-fatal failure and gives a null Json, because gtest's ASSERT
// macros can't be used in a function that returns a value.
Json sealed_of(const Json& record, const sig::SigningKey& key) {
  Result<Json> sealed = seal_record(record, key);
  if (!sealed.ok()) ADD_FAILURE() << sealed.error().message;
  return sealed.ok() ? std::move(sealed).value() : Json();
}

TEST(SealRecord, NamesTheSignerAsParticipantAndSealsOverTheRecordRequest) {
  const sig::SigningKey key = key_of(4);
  const Json sealed = sealed_of(record_of(kStudy), key);
  ASSERT_EQ(sealed.size(), 2u);
  EXPECT_EQ(sealed.begin().key(), "record");
  const Json& record = sealed["record"];
  EXPECT_EQ(record["participant"], did_of_key(key));
  EXPECT_EQ(record["record"], 1);
  // Collects the names in document order: "record" stays first and "participant" fourth, which
  // shows that the two members were replaced in place and not moved to the end.
  std::vector<std::string> names;
  for (const auto& [name, value] : record.items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"record", "protocol", "condition", "participant", "probes"}));
  // The seal holds the public key as hex, while the record names it as a did:key; check_record has
  // to convert one into the other to compare them.
  EXPECT_EQ(sealed["seal"]["key"], hash::hex(key.public_key()));
  EXPECT_TRUE(receipt::verify(record_request(kStudy, did_of_key(key)), record, sealed["seal"]));
  // Pins the exact form of the request. Any change to its members would stop seals made earlier
  // from verifying.
  EXPECT_EQ(record_request(kStudy, "p"), (Json{{"study_record", kStudy}, {"participant", "p"}}));

  // Members it sets are added after the others when missing.
  const Json bare = sealed_of(Json{{"protocol", kStudy}}, key)["record"];
  // ordered_json compares members in sequence, so this also fixes where the added ones go.
  EXPECT_EQ(bare, (Json{{"protocol", kStudy}, {"record", 1}, {"participant", did_of_key(key)}}));
}

TEST(SealRecord, RefusesARecordWithoutAProtocolText) {
  // A protocol that is a number, two values that are not objects, and an object with no protocol:
  // all four get the same message.
  for (const Json& record : {Json{{"protocol", 5}}, Json::array({kStudy}), Json(nullptr), Json::object()}) {
    Result<Json> sealed = seal_record(record, key_of(4));
    ASSERT_FALSE(sealed.ok()) << record.dump();
    EXPECT_EQ(sealed.error().message, "the record names no protocol");
  }
}

TEST(CheckRecord, NamesTheFirstTestItFails) {
  const sig::SigningKey participant = key_of(4);
  const Json sealed = sealed_of(record_of(kStudy), participant);
  const std::string changed = "its seal does not verify: it changed after it was sealed";
  const std::string other_study = "it was made for another study";

  // Changes one member of the record and leaves the seal as it was, which is what an edit after
  // sealing looks like.
  auto edited = [&](const char* member, const Json& value) {
    Json copy = sealed;
    copy["record"][member] = value;
    return copy;
  };
  Json unsealed = sealed;
  unsealed.erase("seal");
  // A participant's name given to a record that another key seals over it.
  Json borrowed = record_of(kStudy);
  // Names key 4 but is sealed below by key 5 over the request for key 4. The seal itself verifies,
  // so the comparison of signer and participant is the test that refuses it.
  borrowed["participant"] = did_of_key(participant);
  borrowed["record"] = 1;
  const Json misnamed = {{"record", borrowed},
                         {"seal", receipt::seal(key_of(5), record_request(kStudy, did_of_key(participant)), borrowed)}};

  struct Case {
    std::string what;
    Json sealed;
    std::string digest;
    std::string message;
  };
  // Follows the order of the tests in check_record. The edited protocol shows why order matters:
  // its seal is broken too, yet the study message wins because that test runs first. An edited
  // participant changes the request as well as the record, so it fails at the seal before the
  // signer is looked at.
  const std::vector<Case> cases = {
      {"as sealed", sealed, kStudy, ""},
      {"not an object", Json::array(), kStudy, "a sealed record is {record, seal}"},
      {"no seal", unsealed, kStudy, "the record is not sealed"},
      {"no participant", edited("participant", 3), kStudy, "the record names no participant"},
      {"another study's protocol", sealed, std::string(64, 'd'), other_study},
      {"its protocol edited", edited("protocol", std::string(64, 'd')), kStudy, other_study},
      {"its condition edited", edited("condition", "B"), kStudy, changed},
      {"its participant edited", edited("participant", did_of_key(key_of(5))), kStudy, changed},
      {"another member edited", edited("probes", Json::array({1})), kStudy, changed},
      {"sealed by another key", misnamed, kStudy, "it is sealed by a key other than its participant's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Status status = check_record(c.sealed, c.digest);
    if (c.message.empty()) {
      // gtest evaluates the streamed message just when the expectation fails, so error() is not
      // called on a success.
      EXPECT_TRUE(status.ok()) << status.error().message;
    } else {
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.error().message, c.message);
    }
  }
}

TEST(Scalars, ReadsEachMeasureAtItsPlace) {
  EXPECT_EQ(scalars(json::parse(R"({"quality": {"share": 0.5}, "authorship": 2})").value()),
            (Scalars{{"authorship", 2.0}, {"quality", 0.5}}));
  // A null at the right place is not a number, so the measure is left out.
  EXPECT_TRUE(scalars(json::parse(R"({"quality": {"share": null}})").value()).empty());
  EXPECT_TRUE(scalars(Json::array({1, 2})).empty());

  // Fills all eleven places, with two traps: convergence holds the text "high", and
  // "selection_rate" is a member that no place points to. Ten numbers remain.
  const Json every = json::parse(R"({"quality": {"share": 0.25, "trend": -1}, "selection": {"rate": 1},
    "calibration": {"mean_off": 0.1, "slope": 0.9}, "unassisted": {"mean": 1.5}, "ownership": {"mean": 6},
    "authorship": 0.75, "novelty": {"mean": 0.3}, "diversity": {"vendi": 2.5}, "convergence": {"share": "high"},
    "selection_rate": 9})")
                         .value();
  EXPECT_EQ(scalars(every), (Scalars{{"authorship", 0.75},
                                     {"calibration_off", 0.1},
                                     {"calibration_slope", 0.9},
                                     {"diversity", 2.5},
                                     {"novelty", 0.3},
                                     {"ownership", 6.0},
                                     {"quality", 0.25},
                                     {"quality_trend", -1.0},
                                     {"selection", 1.0},
                                     {"unassisted", 1.5}}));
}

}  // namespace
}  // namespace kiv_zuverur::engine::study
