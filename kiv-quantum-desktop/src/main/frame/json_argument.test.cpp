/*
 * Holds json_argument to its nesting bound and to exactly one JSON value per text.
 */
#include "main/frame/json_argument.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kiv_zuverur_desktop {
namespace {

// The innermost array is empty, so a depth of 2 gives [[]].
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonArgument, ReadsToTheBoundAndRefusesPastIt) {
  EXPECT_TRUE(json_argument(nested_arrays(kArgumentNesting)).ok());
  EXPECT_FALSE(json_argument(nested_arrays(kArgumentNesting + 1)).ok());
  // Far past the bound the text is refused before any recursive reading.
  EXPECT_FALSE(json_argument(std::string(1000000, '[')).ok());
}


TEST(JsonArgument, OneValueWithWhiteSpaceAroundIt) {
  EXPECT_EQ(*json_argument(" {\"a\":[1,2]}\n"), kiv_zuverur::json::Json::parse(R"({"a":[1,2]})"));
  // Covers blank texts, a second value, trailing characters, an unclosed object and a trailing
  // comma.
  for (const char* text : {"", " ", "{} {}", "{}x", "{", "[1,]"}) EXPECT_FALSE(json_argument(text).ok()) << text;
}

}  // namespace
}  // namespace kiv_zuverur_desktop
