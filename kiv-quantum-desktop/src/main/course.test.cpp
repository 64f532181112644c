#include "main/course.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json.hpp"
#include "main/call.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

using kiv_zuverur::json::Json;

TEST(CourseCommand, AnswersTheOutlineInTheNormalisedLocale) {
  const Velmora state = testing::test_state();
  const auto french = testing::answer_of(state, "course", R"({"locale":"fr"})");
  ASSERT_TRUE(french);
  const Json outline = kiv_zuverur::json::parse(*french).value();
  EXPECT_EQ(outline["schema"], "kiv.zuverur.course/1");
  EXPECT_EQ(outline["locale"], "en");
  EXPECT_EQ(outline["title"], "Zuverur circuits, checked");
  EXPECT_FALSE(outline.contains("translation"));
  EXPECT_EQ(*french, course("en"));

  const Json chinese = kiv_zuverur::json::parse(course("zh_CN.UTF-8")).value();
  EXPECT_EQ(chinese["locale"], "zh-CN");
  EXPECT_EQ(chinese["units"][0]["title"], "第一条线路");
  EXPECT_TRUE(chinese.contains("translation"));
}

}  // namespace
}  // namespace kiv_zuverur_desktop
