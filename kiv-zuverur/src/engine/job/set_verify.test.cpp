/*
 * Seals small sets with fixed test keys, changes one thing at a time and compares the verifier's
 * flags, so a test shows which booleans a defect turns false and which it leaves alone. An edit to
 * the result's note, count or root after sealing breaks the receipt unless the set is resealed. An
 * edit to the stored items leaves the receipt good and shows in the item, derivation or root
 * checks instead. The stop flag test also runs the job check over the same set.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/job/job.hpp"
#include "engine/job/set_verify.hpp"
#include "engine/sets/sealed.test.hpp"
#include "engine/sets/sets.hpp"
#include "hash.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::sets {
namespace {

using testing::key_of;

using testing::doc;

// The last entry is an object with its own shots, 3 beside the set's 10, so both forms of an entry
// are derived.
const Json kPrograms = doc(R"({"shots":10,"dry_run":true,"programs":["h q;","x q;",{"qasm":"y q;","shots":3}]})");

// Two values for each of two parameters give 2 × 2 = 4 items, each with a point. Since n sizes the
// register, the items differ in width as well as in angle.
Json sweep_request() {
  Json request = doc(R"({"sweep":{"theta":[0.5,1],"n":[1,2]},"shots":5})");
  request["qasm"] = "input int n;\ninput float theta;\nqubit[n] q;\nrx(theta) q[0];\n";
  return request;
}

// The answer's booleans and count as one text, in the answer's order.
std::string flags(const Json& answer) {
  Json kept = answer;
  // The key differs from test to test, so it is checked apart. The rest is dumped in insertion
  // order, so the literals also pin the order of the members.
  kept.erase("key");
  return json::dump(kept);
}

TEST(SetsVerify, GoodSetsOfProgramsAndOfASweep) {
  const auto key = key_of(21);
  for (const Json& request : {kPrograms, sweep_request()}) {
    const Json answer = verify(testing::sealed_set(key, request));
    const std::size_t n = request.contains("sweep") ? 4 : 3;
    EXPECT_EQ(flags(answer), R"({"valid":true,"signed":true,"derived":true,"items":)" + std::to_string(n) +
                                 R"(,"items_sealed":true,"root":true})");
    EXPECT_EQ(answer["key"], hash::hex(key.public_key()));
  }
}

// Derivation is not tried without a good receipt and no item counts as sealed, but the root is
// recomputed from the stored items whatever the receipt says, so it alone stays true.
TEST(SetsVerify, AReceiptThatDoesNotCheckLeavesOnlyTheRoot) {
  const auto key = key_of(22);
  Json set = testing::sealed_set(key, kPrograms);
  set["result"]["note"] = "added after sealing";
  EXPECT_EQ(flags(verify(set)),
            R"({"valid":false,"signed":false,"derived":false,"items":3,"items_sealed":false,"root":true})");
  // With no items there is nothing to walk.
  Json empty = testing::seal_items(key, kPrograms, Json::array());
  // The walk over the items starts from true and never runs here, so items_sealed is true although
  // nothing was proved; valid is still false through the receipt.
  empty["result"]["note"] = "added after sealing";
  EXPECT_EQ(flags(verify(empty)),
            R"({"valid":false,"signed":false,"derived":false,"items":0,"items_sealed":true,"root":true})");
}

TEST(SetsVerify, NoItems) {
  const auto key = key_of(23);
  Json set = testing::seal_items(key, kPrograms, Json::array());
  // Missing items are read as an empty array. The receipt still holds because the items are not
  // part of the head, but three derived requests against none stored make derived false.
  set["result"].erase("items");
  EXPECT_EQ(flags(verify(set)),
            R"({"valid":false,"signed":true,"derived":false,"items":0,"items_sealed":true,"root":true})");
  // Sixty-four ones have the form of a digest, so this root fails by comparison with the root over
  // no leaves and not because it cannot be read.
  set["result"]["root"] = std::string(64, '1');
  testing::reseal(key, set);
  EXPECT_EQ(verify(set)["root"], false);
}

TEST(SetsVerify, ItemsDerivedAgainAreComparedAsCanonicalText) {
  const auto key = key_of(24);
  Json items = testing::run_items(kPrograms, [&](std::size_t) { return key; });
  // Another member order and another spelling of a number still match.
  items[2]["request"] = doc(R"({"qasm":"y q;","shots":3.0})");
  // Request and result are checked as a pair, so a changed request needs a result sealed for it.
  items[2]["result"] = testing::sealed_result(key, items[2]["request"]);
  // A "programs" set's stored point is not looked at.
  items[0]["point"] = doc(R"({"n":1})");
  EXPECT_EQ(verify(testing::seal_items(key, kPrograms, items))["valid"], true);

  // A sweep item without its point, or running another program.
  const Json sweep = sweep_request();
  Json swept = testing::run_items(sweep, [&](std::size_t) { return key; });
  Json pointless = swept;
  // The leaf is built from the request and the outcome alone, so losing the point leaves proofs
  // and root good and only derivation notices.
  pointless[1].erase("point");
  EXPECT_EQ(flags(verify(testing::seal_items(key, sweep, pointless))),
            R"({"valid":false,"signed":true,"derived":false,"items":4,"items_sealed":true,"root":true})");
  Json other = swept;
  other[3]["request"]["qasm"] = "qubit q;";
  other[3]["result"] = testing::sealed_result(key, other[3]["request"]);
  EXPECT_EQ(verify(testing::seal_items(key, sweep, other))["derived"], false);
}

TEST(SetsVerify, AnIndexOffItsPlaceStillProvesItsLeaf) {
  const auto key = key_of(25);
  Json set = testing::sealed_set(key, kPrograms);
  Json& items = set["result"]["items"];
  // Each item takes its index and path along, so its proof still holds. Place 0 now holds index 1,
  // which ends derivation, and the leaves are hashed in stored order, which changes the root.
  std::swap(items[0], items[1]);
  const Json answer = verify(set);
  EXPECT_EQ(answer["derived"], false);
  EXPECT_EQ(answer["items_sealed"], true);
  EXPECT_EQ(answer["root"], false);
}

TEST(SetsVerify, TheCountMustBeACountOfTheItems) {
  const auto key = key_of(26);
  // The first equals three but is not written as a whole number, so it is not read as a count; the
  // second is a count, but of four items where three are stored.
  for (const char* count : {"3.0", "4"}) {
    Json set = testing::sealed_set(key, kPrograms);
    set["result"]["count"] = doc(count);
    // The count is under the receipt, and derivation runs only for a signed set, so derived could
    // not be true without this.
    testing::reseal(key, set);
    const Json answer = verify(set);
    EXPECT_EQ(answer["valid"], false) << count;
    EXPECT_EQ(answer["derived"], true) << count;
    EXPECT_EQ(answer["root"], true) << count;
  }
}

TEST(SetsVerify, OutcomesAndProofsOfStoredItems) {
  const auto key = key_of(27);
  Json items = testing::run_items(kPrograms, [&](std::size_t) { return key; });
  items[1].erase("result");
  // An item that failed holds a message in place of a result. It has no job seal to check, and its
  // leaf is made from the message.
  items[1]["error"] = "it broke";
  const Json failed = testing::seal_items(key, kPrograms, items);
  EXPECT_EQ(verify(failed)["valid"], true);

  // Both a result and a message: no outcome, so no proof and no root.
  Json both = failed;
  both["result"]["items"][1]["result"] = testing::sealed_result(key, items[1]["request"]);
  EXPECT_EQ(flags(verify(both)),
            R"({"valid":false,"signed":true,"derived":true,"items":3,"items_sealed":false,"root":false})");
  // A message that is not a string and no result: the same.
  Json no_message = failed;
  no_message["result"]["items"][1]["error"] = 5;
  EXPECT_EQ(verify(no_message)["root"], false);
  EXPECT_EQ(verify(no_message)["items_sealed"], false);

  // A path element in capitals fails only its proof.
  Json capital_path = testing::sealed_set(key, kPrograms);
  std::string& step = capital_path["result"]["items"][2]["path"][0].get_ref<std::string&>();
  for (char& ch : step) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(flags(verify(capital_path)),
            R"({"valid":false,"signed":true,"derived":true,"items":3,"items_sealed":false,"root":true})");

  // A root in capitals fails the root and every proof.
  Json capital_root = testing::sealed_set(key, kPrograms);
  std::string& root = capital_root["result"]["root"].get_ref<std::string&>();
  for (char& ch : root) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The root is under the receipt too; sealing again keeps signed true, so the false flags come
  // from the capitals alone.
  testing::reseal(key, capital_root);
  EXPECT_EQ(flags(verify(capital_root)),
            R"({"valid":false,"signed":true,"derived":true,"items":3,"items_sealed":false,"root":false})");

  // An item whose own seal is broken.
  Json broken = testing::sealed_set(key, kPrograms);
  broken["result"]["items"][0]["result"]["counts"]["0"] = 2;
  EXPECT_EQ(verify(broken)["items_sealed"], false);
}

TEST(SetsVerify, AContractAnywhereMakesTheItemsUnderivable) {
  const auto key = key_of(28);
  Json items = testing::run_items(kPrograms, [&](std::size_t) { return key; });
  Json request = kPrograms;
  request["programs"][1] = doc(R"({"qasm":"x q;","contract":{}})");
  items[1]["request"]["contract"] = Json::object();
  items[1]["result"] = testing::sealed_result(key, items[1]["request"]);
  EXPECT_EQ(verify(testing::seal_items(key, request, items))["derived"], false);
}

TEST(SetsVerify, TheKeyIsCopiedAsStored) {
  const auto key = key_of(29);
  Json set = testing::sealed_set(key, kPrograms);
  set["result"]["receipt"]["key"] = 5;
  EXPECT_EQ(verify(set)["key"], 5);
  // An array has no members to look up, so request and result read as null: there are no items to
  // walk, no root to compare and no key to copy.
  EXPECT_EQ(verify(doc("[1]")), doc(R"({"valid":false,"signed":false,"derived":false,"items":0,
                                         "items_sealed":true,"root":false,"key":null})"));
}

// A set stop flag ends both walks over a set's items, the set verifier's
// and the job check's: what they left unchecked is never valid.
TEST(SetsVerify, ASetStopFlagLeavesNothingValid) {
  const Json set = testing::sealed_set(key_of(24), kPrograms);
  // The receipt is checked before the flag is first read, so signed stays true, while each of the
  // three walks ends at its first item.
  const std::atomic<bool> stop{true};
  EXPECT_EQ(flags(verify(set, &stop)),
            R"({"valid":false,"signed":true,"derived":false,"items":3,"items_sealed":false,"root":false})");
  EXPECT_FALSE(job::check(set, &stop).valid());
  const std::atomic<bool> clear{false};
  EXPECT_EQ(verify(set, &clear), verify(set));
  EXPECT_TRUE(job::check(set, &clear).valid());
}

}  // namespace
}  // namespace kiv_zuverur::engine::sets
