/*
 * Tests the course commands mostly through `testing::answer_of`, which takes a state, a command
 * name and JSON arguments, and in places by calling the functions directly. Answers are parsed
 * back and checked field by field, while failures are compared as whole `error_json` strings. The
 * lesson `first-circuit` serves as the sample for views, hints and checks.
 */
#include "main/commands/course.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string_view>

#include "json.hpp"
#include "main/commands/call.test.hpp"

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
  // The dispatched answer for "fr" must equal the direct call for "en" byte for byte, so falling
  // back leaves no trace of the requested locale.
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
  // Underscore, script tag and odd letter case all lead to "zh-CN"; an unsupported or empty locale
  // leads to "en".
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
  // Lesson ids, unlike locales, are matched case-sensitively: a capital F is enough to miss, and
  // the message repeats the id as it was given.
  EXPECT_EQ(testing::answer_of(state, "course_lesson", R"({"lesson":"First-circuit","locale":"en"})"),
            error_json("First-circuit: no such lesson; the `course` command lists them"));
}

TEST(CourseCommand, ChecksAndHintsRunInTheBackgroundWithinTheBudget) {
  const Velmora state = testing::test_state();
  for (const char* command : {"course_check", "course_hint"}) {
    Json args = {{"lesson", "no-such"}, {"qasm", ""}, {"locale", "en"}};
    // Only the hint command is given a `level`; the other arguments are shared.
    if (std::string_view(command) == "course_hint") args["level"] = 1;
    EXPECT_EQ(testing::answer_of(state, command, kiv_zuverur::json::dump(args)),
              error_json("no-such: no such lesson; the `course` command lists them"))
        << command;
  }
  struct Case {
    int level;
    int answered;
    bool more;
  };
  for (const Case& c : {Case{0, 1, true}, Case{99, 2, false}}) {
    Json args = {{"lesson", "first-circuit"}, {"qasm", " \n"}, {"level", c.level}, {"locale", "zh_CN"}};
    const auto answer = testing::answer_of(state, "course_hint", kiv_zuverur::json::dump(args));
    ASSERT_TRUE(answer);
    const Json hint = kiv_zuverur::json::parse(*answer).value();
    EXPECT_EQ(hint["locale"], "zh-CN");
    // `of` is the lesson's number of hints. With `of` 2, level 0 answers 1 and level 99 answers 2;
    // with `of` 1, both answer 1. A third hint would make level 99 answer 3 and fail here, since
    // `answered` caps the expectation at 2.
    EXPECT_EQ(hint["level"], std::min(c.answered, hint["of"].get<int>())) << *answer;
    EXPECT_EQ(hint["more"], hint["level"] != hint["of"]) << *answer;
    // The program is only whitespace, so there is no verdict to report and `passed` is null rather
    // than false.
    EXPECT_TRUE(hint["passed"].is_null());
  }

  const Json starter = kiv_zuverur::json::parse(course_lesson("first-circuit", "en")).value()["starter"];
  Json args = {{"lesson", "first-circuit"}, {"qasm", starter}, {"locale", "en"}};
  const auto answer = testing::answer_of(state, "course_check", kiv_zuverur::json::dump(args));
  ASSERT_TRUE(answer);
  const Json check = kiv_zuverur::json::parse(*answer).value();
  EXPECT_EQ(check["schema"], "kiv.zuverur.course-check/1") << *answer;
  // Whether the starter passes is left open; only a real verdict, not null, is required.
  EXPECT_TRUE(check["passed"].is_boolean());

  // A budget no run fits is answered as a check, never by running unbounded.
  const Velmora tight = Velmora::make(kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{11}), 1);
  // The arguments are the same as for the check above, so only the state's budget can account for
  // a different outcome.
  const auto refused = testing::answer_of(tight, "course_check", kiv_zuverur::json::dump(args));
  ASSERT_TRUE(refused);
  EXPECT_EQ(kiv_zuverur::json::parse(*refused).value()["passed"], false) << *refused;
}

}  // namespace
}  // namespace kiv_zuverur_desktop
