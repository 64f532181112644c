#include "engine/taste/summary.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace kiv_zuverur::engine::taste {
namespace {

// A choice whose sides differ by `d` in one feature.
Choice differing(std::string_view feature, double d, std::optional<std::string> part = std::nullopt) {
  Choice c;
  c.chosen.features[std::string(feature)] = d;
  c.other.features[std::string(feature)] = 0.0;
  c.part = std::move(part);
  return c;
}

Profile profile_with(std::vector<Choice> choices) {
  Profile p;
  p.choices = std::move(choices);
  return p;
}

TEST(TasteSummary, SmallProfiles) {
  const struct {
    const char* name;
    Profile profile;
    std::string summary;
  } cases[] = {
      {"the default profile", Profile{},
       R"({"name":"mine","choices":0,"parts":{},"leanings":[],"as_made":{"right":0,"of":0},)"
       R"("held_out":{"right":0,"of":0},"unmeasured":0})"},
      {"one choice for more gates", profile_with({differing("gates", 1)}),
       R"({"name":"mine","choices":1,"parts":{},"leanings":[{"feature":"gates","words":"more gates","weight":0.401}],)"
       R"("as_made":{"right":0,"of":0},"held_out":{"right":0,"of":1},"unmeasured":0})"},
      {"two choices for more gates", profile_with({differing("gates", 1), differing("gates", 1)}),
       R"({"name":"mine","choices":2,"parts":{},"leanings":[{"feature":"gates","words":"more gates","weight":0.675}],)"
       R"("as_made":{"right":1,"of":1},"held_out":{"right":2,"of":2},"unmeasured":0})"},
      {"one choice for fewer T gates", profile_with({differing("t_count", -1)}),
       R"({"name":"mine","choices":1,"parts":{},"leanings":[{"feature":"t_count","words":"fewer T gates",)"
       R"("weight":-0.401}],"as_made":{"right":0,"of":0},"held_out":{"right":0,"of":1},"unmeasured":0})"},
      {"opposite choices and one without a difference",
       profile_with({differing("gates", 1, "economy"), differing("gates", -1, "economy"),
                     differing("comments", 0, "clarity"), differing("gates", 0)}),
       R"({"name":"mine","choices":4,"parts":{"clarity":1,"economy":2},"leanings":[],"as_made":{"right":0,"of":3},)"
       R"("held_out":{"right":0,"of":4},"unmeasured":2})"},
  };
  for (const auto& c : cases) EXPECT_EQ(summary(c.profile).dump(), c.summary) << c.name;
}

TEST(TasteSummary, AtMostThreeLeaningsStrongestFirst) {
  // Comments, chosen twice, lean hardest (0.745); depth, gates and kinds
  // lean alike (0.527) and keep the features' order.
  std::vector<Choice> choices;
  for (const char* feature : {"comments", "depth", "gates", "kinds"}) choices.push_back(differing(feature, 1));
  choices.push_back(differing("comments", 1));
  const auto leanings = summary(profile_with(choices))["leanings"];
  ASSERT_EQ(leanings.size(), 3u);
  EXPECT_EQ(leanings[0]["weight"], 0.745);
  EXPECT_EQ(leanings[0]["feature"], "comments");
  EXPECT_EQ(leanings[1]["feature"], "gates");
  EXPECT_EQ(leanings[2]["feature"], "depth");
  EXPECT_EQ(leanings[2]["weight"], 0.527);
}

TEST(TasteSummary, TheAccuraciesTestAtMostTheLastHundredChoices) {
  const struct {
    std::size_t n;
    std::size_t as_made;
    std::size_t held_out;
  } cases[] = {{150, 100, 100}, {100, 99, 100}, {101, 100, 100}};
  for (const auto& c : cases) {
    const auto answer = summary(profile_with(std::vector<Choice>(c.n, differing("gates", 1))));
    // Every choice after the first is predicted right from the others.
    EXPECT_EQ(answer["as_made"].dump(),
              R"({"right":)" + std::to_string(c.as_made) + R"(,"of":)" + std::to_string(c.as_made) + "}")
        << c.n;
    EXPECT_EQ(answer["held_out"].dump(),
              R"({"right":)" + std::to_string(c.held_out) + R"(,"of":)" + std::to_string(c.held_out) + "}")
        << c.n;
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::taste
