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

TEST(CourseCommand, AnswersALessonViewOrTheLookupsMessage) {
  const Velmora state = testing::test_state();
  struct Case {
    const char* locale;
    const char* answered;
  };
  for (const Case& c : {Case{"zh_CN", "zh-CN"}, Case{"zh-Hans", "zh-CN"}, Case{"ZH-cn", "zh-CN"}, Case{"fr", "en"},
                        Case{"", "en"}}) {
    Json args = {{"lesson", "first-circuit"}, {"locale", c.locale}};
    const auto answer = testing::answer_of(state, "course_lesson", kiv_zuverur::json::dump(args));
    ASSERT_TRUE(answer);
    const Json view = kiv_zuverur::json::parse(*answer).value();
    EXPECT_EQ(view["locale"], c.answered) << c.locale;
    EXPECT_EQ(view["id"], "first-circuit");
    EXPECT_TRUE(view["previous"].is_null());
  }
  EXPECT_EQ(testing::answer_of(state, "course_lesson", R"({"lesson":"First-circuit","locale":"en"})"),
            error_json("First-circuit: no such lesson; `kiv-quantum learn` lists them"));
}

}  // namespace
}  // namespace kiv_zuverur_desktop
