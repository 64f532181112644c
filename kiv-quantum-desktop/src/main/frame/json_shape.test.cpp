/*
 * Checks json_shape and member_size on short literal texts and on generated objects. The first
 * test compares three tallies for each text, one of them cut off inside an array; the second looks
 * up single keys at the top level. Both build their wide objects with members().
 */
#include "main/frame/json_shape.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kiv_zuverur_desktop {
namespace {

std::string members(std::size_t count) {
  std::string text = "{";
  for (std::size_t k = 0; k < count; ++k) text += (k == 0 ? "\"k" : ",\"k") + std::to_string(k) + "\":0";
  return text + "}";
}

// Values, depth and the comparisons of keys an ordered reader makes, told
// from the text alone; keys are not values, and what a string holds
// (brackets, quotes behind a backslash) is not structure.
TEST(JsonShape, CountsValuesDepthAndKeyComparisons) {
  struct Case {
    const char* name;
    std::string text;
    // A key is compared with those before it in its own object, so four members cost 0 + 1 + 2 + 3
    // = 6 checks and a thousand cost 1000 · 999 / 2.
    std::uint64_t elements, depth, member_checks;
  };
  const Case cases[] = {
      {"a number", "12.5e3", 1, 0, 0},
      {"an empty object", "{}", 1, 1, 0},
      {"an array of three", "[1, \"two\", null]", 4, 1, 0},
      {"nested", "{\"a\": [[{\"b\": true}]]}", 5, 4, 0},
      {"brackets and quotes inside strings", R"(["[{", "\"]}", "\\"])", 4, 1, 0},
      {"four members", members(4), 5, 1, 6},
      {"a thousand members", members(1'000), 1'001, 1, 499'500},
      {"cut short", "[1, [2, 3", 5, 2, 0},
  };
  for (const Case& c : cases) {
    const JsonShape shape = json_shape(c.text);
    EXPECT_EQ(shape.elements, c.elements) << c.name;
    EXPECT_EQ(shape.depth, c.depth) << c.name;
    EXPECT_EQ(shape.member_checks, c.member_checks) << c.name;
  }
}

TEST(JsonShape, ToldTheSizeOfATopLevelMemberOnly) {
  // The nested "cost" of three entries comes before the top-level one of two, so a search that
  // ignored depth would return 3.
  const std::string spec =
      R"({"name": "t", "inputs": {"cost": [1, 2, 3]}, "cost": {"gates": 1, "depth": 2}, "axes": ["a", "b"]})";
  EXPECT_EQ(member_size(spec, "cost"), 2u);
  EXPECT_EQ(member_size(spec, "axes"), 2u);
  EXPECT_EQ(member_size(spec, "name"), 1u);
  EXPECT_EQ(member_size(spec, "budget"), std::nullopt);
  EXPECT_EQ(member_size(R"({"cost": {}})", "cost"), 0u);
  EXPECT_EQ(member_size(R"([{"cost": [1]}])", "cost"), std::nullopt);
  EXPECT_EQ(member_size("{\"cost\": " + members(100'000) + "}", "cost"), 100'000u);
}

}  // namespace
}  // namespace kiv_zuverur_desktop
