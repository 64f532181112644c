/*
 * Checks the functions that read a stored set against small hand-written values: the head, an
 * item's outcome, its leaf, and the readers of counts and digests. An item goes through outcome_of
 * first, and the outcome, which points into that item, is handed to leaf, so the item has to
 * outlive it.
 */
#include "engine/sets/sets.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/receipt.hpp"
#include "engine/sets/sealed.test.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::sets {
namespace {

using testing::doc;

TEST(Head, DropsOnlyItemsAndReceipt) {
  const Json result = doc(
      R"({"format":"kiv.zuverur.set/1","count":1,"root":"00","items":[],"engine":{"v":1},"receipt":{"alg":"ed25519"}})");
  // An extra member such as "engine" stays in the head, and a value that is not an object comes
  // back as it is.
  EXPECT_EQ(head(result), doc(R"({"format":"kiv.zuverur.set/1","count":1,"root":"00","engine":{"v":1}})"));
  EXPECT_EQ(head(doc("[1,2]")), doc("[1,2]"));
}

TEST(Leaf, OfAnItemThatRanIsItsOwnReceiptsDigest) {
  const auto key = testing::key_of(7);
  const Json request = doc(R"({"qasm":"h q;","shots":10})");
  Json result = doc(R"({"format":"kiv.zuverur.job-result/1","counts":{"0":6,"1":4}})");
  // Sealing adds the receipt to result itself, so the digest compared below was computed apart
  // from leaf.
  receipt::seal_into(key, request, result);
  const Json item = Json{{"index", 0}, {"request", request}, {"result", result}, {"path", Json::array()}};
  const auto outcome = outcome_of(item);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(leaf(request, *outcome), digest_of(result["receipt"]["digest"]).value());
  // The leaf does not depend on the receipt the item carries.
  Json other = item;
  other["result"]["receipt"] = "anything";
  EXPECT_EQ(leaf(request, *outcome_of(other)), leaf(request, *outcome));
}

TEST(Leaf, OfAnItemThatFailedCoversItsMessage) {
  const Json request = doc(R"({"qasm":"h q;"})");
  const Json item = doc(R"({"index":0,"request":{"qasm":"h q;"},"error":"it broke","path":[]})");
  const auto outcome = outcome_of(item);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->result, nullptr);
  EXPECT_EQ(outcome->error, "it broke");
  EXPECT_EQ(leaf(request, *outcome), receipt::digest(request, doc(R"({"error":"it broke"})")));
  // A different message must give a different leaf, or a stored failure text could be changed
  // under the same root.
  EXPECT_NE(leaf(request, *outcome), leaf(request, Outcome{nullptr, "it broke differently"}));
}

TEST(OutcomeOf, NeedsExactlyOneOfAResultAndAMessage) {
  struct Case {
    const char* item;
    bool has;
  };
  // A null result still counts as present, and "error": 5 is no message: beside a result it is
  // ignored, alone it leaves no outcome.
  const Case cases[] = {
      {R"({"result":{}})", true},
      {R"({"result":null})", true},
      {R"({"error":"x"})", true},
      {R"({"error":5,"result":{}})", true},
      {R"({"error":"x","result":{}})", false},
      {R"({"error":5})", false},
      {R"({})", false},
      {R"([{"result":{}}])", false},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome_of(doc(c.item)).has_value(), c.has) << c.item;
}

TEST(Terms, CountsAndDigestTexts) {
  EXPECT_EQ(count_of(doc("3")), 3u);
  // The parser holds 3 as unsigned while this 4 is signed, so the two lines take different
  // branches of count_of.
  EXPECT_EQ(count_of(Json(std::int64_t{4})), 4u);
  EXPECT_EQ(count_of(doc("3.0")), std::nullopt);
  EXPECT_EQ(count_of(doc("-1")), std::nullopt);
  EXPECT_EQ(count_of(doc("\"3\"")), std::nullopt);
  const std::string zeros(64, '0');
  EXPECT_TRUE(digest_of(Json(zeros)).has_value());
  EXPECT_FALSE(digest_of(Json(std::string(63, '0'))).has_value());
  EXPECT_FALSE(digest_of(Json(std::string(64, 'A'))).has_value());
  EXPECT_TRUE(digest_of(Json(std::string(64, 'a'))).has_value());
}

}  // namespace
}  // namespace kiv_zuverur::engine::sets
