#include "main/frame/held_histories.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace kiv_zuverur_desktop {
namespace {

using kiv_zuverur::json::Json;

// A history whose versions have these digests, in order.
Json history_of(std::initializer_list<const char*> digests) {
  Json versions = Json::array();
  for (const char* digest : digests) versions.push_back({{"id", "v" + std::to_string(versions.size())}, {"digest", digest}});
  return {{"versions", versions}};
}

TEST(HeldHistories, AHistoryIsNamedByItsNewestVersionsDigest) {
  EXPECT_EQ(history_digest(history_of({"a", "b"})), "b");
  for (const Json& none : {Json(), Json::object(), history_of({}), Json{{"versions", {{{"id", "v0"}}}}},
                           Json{{"versions", {"b"}}}}) {
    EXPECT_EQ(history_digest(none), std::nullopt) << none.dump();
  }
}

TEST(HeldHistories, FoundByItsDigestOrByAVersionItHolds) {
  HeldHistories held;
  held.hold(history_of({"a"}));
  held.hold(history_of({"a", "b"}));
  held.hold(history_of({"x"}));
  held.hold(Json::object());
  ASSERT_NE(held.find("a"), nullptr);
  EXPECT_EQ(*held.find("a"), history_of({"a"}));
  EXPECT_EQ(*held.find("b"), history_of({"a", "b"}));
  EXPECT_EQ(held.find("c"), nullptr);
  // The latest used of the two holding "a": "b"'s history, found just now.
  EXPECT_EQ(*held.holding("a"), history_of({"a", "b"}));
  EXPECT_EQ(*held.holding("x"), history_of({"x"}));
  EXPECT_EQ(held.holding("c"), nullptr);

  // Held again under the same digest, the newer document stands in its place.
  Json again = history_of({"a", "b"});
  again["versions"][1]["note"] = "again";
  held.hold(again);
  EXPECT_EQ(*held.find("b"), again);
}

TEST(HeldHistories, TheLongestUnusedGoesFirst) {
  HeldHistories held;
  for (std::size_t i = 0; i < HeldHistories::kMost; ++i) held.hold(history_of({std::to_string(i).c_str()}));
  // "0" used again: "1" is now the longest unused, and goes when one more is held.
  ASSERT_NE(held.find("0"), nullptr);
  held.hold(history_of({"new"}));
  EXPECT_NE(held.find("0"), nullptr);
  EXPECT_EQ(held.find("1"), nullptr);
  EXPECT_NE(held.find("new"), nullptr);
  EXPECT_NE(held.find("2"), nullptr);
}

}  // namespace
}  // namespace kiv_zuverur_desktop
