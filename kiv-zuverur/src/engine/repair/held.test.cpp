#include "engine/repair/held.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kiv_zuverur::engine::repair {
namespace {

// Lines "l1" to "l{count}", each ended by a line feed.
std::string numbered(std::size_t count, std::size_t from = 1, const std::string& prefix = "l") {
  std::string text;
  for (std::size_t k = from; k < from + count; ++k) text += prefix + std::to_string(k) + "\n";
  return text;
}

using Edits = std::vector<Edit>;

TEST(RepairHeld, TheEditsBetweenTwoTexts) {
  const std::string ten = numbered(10);
  const struct {
    const char* name;
    std::string proposed;
    Edits edits;
  } cases[] = {
      {"identical", ten, {}},
      {"a line changed", numbered(2) + "l3;\n" + numbered(7, 4), {{3, "l3", "l3;"}}},
      {"a line added", numbered(3) + "new\n" + numbered(7, 4), {{4, std::nullopt, "new"}}},
      {"a line removed", numbered(4) + numbered(5, 6), {{5, "l5", std::nullopt}}},
      {"two lines become three", numbered(3) + "a\nb\nc\n" + numbered(5, 6),
       {{4, "l4", "a"}, {5, "l5", "b"}, {6, std::nullopt, "c"}}},
      {"a line added at the end", ten + "x", {{11, "", "x"}}},
  };
  const std::set<std::size_t> every = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  for (const auto& c : cases) {
    const auto edits = held_to(ten, c.proposed, every);
    ASSERT_TRUE(edits.ok()) << c.name << ": " << edits.error().message;
    EXPECT_EQ(*edits, c.edits) << c.name;
  }
}

TEST(RepairHeld, EditsKeepToTheAllowedLines) {
  const std::string ten = numbered(10);
  const std::string added = numbered(3) + "new\n" + numbered(7, 4);
  const struct {
    const char* name;
    std::string proposed;
    std::set<std::size_t> allowed;
    const char* error;  // "" when held
  } cases[] = {
      {"an added line beside the line after it", added, {4}, ""},
      {"an added line beside the line before it", added, {3}, ""},
      {"an added line far from the allowed one", added, {6}, "the proposal changes line 4 (or adds a line there), which no diagnostic flags; only line 6 may change, and a line may be added beside it; nothing was changed [J021]"},
      {"a removal beside the allowed line", numbered(4) + numbered(5, 6), {4}, "the proposal changes line 5 (or adds a line there), which no diagnostic flags; only line 4 may change, and a line may be added beside it; nothing was changed [J021]"},
      {"a change at line 7", numbered(1) + "L2\n" + numbered(4, 3) + "L7\n" + numbered(3, 8), {2},
       "the proposal changes line 7 (or adds a line there), which no diagnostic flags; only line 2 may change, and a line may be added beside it; nothing was changed [J021]"},
      {"nothing allowed", numbered(1) + "L2\n" + numbered(8, 3), {},
       "the proposal changes line 2 (or adds a line there), which no diagnostic flags; only line none may change, and a line may be added beside it; nothing was changed [J021]"},
  };
  for (const auto& c : cases) {
    const auto edits = held_to(ten, c.proposed, c.allowed);
    if (*c.error == '\0') {
      EXPECT_TRUE(edits.ok()) << c.name << ": " << edits.error().message;
    } else {
      ASSERT_FALSE(edits.ok()) << c.name;
      EXPECT_EQ(edits.error().message, c.error) << c.name;
    }
  }
}

TEST(RepairHeld, TooLargeAMiddleIsARewrite) {
  const std::string rewrite =
      "the proposal rewrites the program rather than repairing lines of it; nothing was changed [J021]";
  // The same first and last lines are taken off before the middles are weighed.
  const std::string old_text = "head\n" + numbered(2001, 1, "a") + "tail";
  const auto too_large = held_to(old_text, "head\n" + numbered(2000, 1, "b") + "tail", {});
  ASSERT_FALSE(too_large.ok());
  EXPECT_EQ(too_large.error().message, rewrite);
  // 2000 by 2000 lies within the limit: compared, and then held.
  const auto within = held_to("head\n" + numbered(2000, 1, "a") + "tail", "head\n" + numbered(2000, 1, "b") + "tail", {});
  ASSERT_FALSE(within.ok());
  EXPECT_NE(within.error().message, rewrite);
}

TEST(RepairHeld, EditsAsJson) {
  const Edits edits = {{3, "h q", "h q;"}, {4, std::nullopt, "x"}, {5, "y", std::nullopt}};
  EXPECT_EQ(edits_json(edits).dump(),
            R"([{"line":3,"before":"h q","after":"h q;"},{"line":4,"before":null,"after":"x"},)"
            R"({"line":5,"before":"y","after":null}])");
}

}  // namespace
}  // namespace kiv_zuverur::engine::repair
