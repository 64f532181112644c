/*
 * Runs hint requests against the built-in course: levels in and out of range, a blank program, a
 * passing and a failing program, and an id that is not found. The programs come from the
 * exercise's own reference and wrong members, while the hint counts are written into the cases, so
 * adding a hint to bell or grover means changing them here.
 */
#include "engine/course/hint.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "json.hpp"

namespace kiv_zuverur::engine::course {
namespace {

constexpr std::uint64_t kHintJobBytes = std::uint64_t{1} << 30;

TEST(CourseHint, LevelIsClampedToTheHintsThereAre) {
  struct Case {
    const char* lesson;  // bell has two hints, grover three
    std::uint32_t level;
    int given;
    int of;
    bool more;
  };
  // Level 0 is raised to 1 and 7 lowered to grover's 3; bell at 2 is the edge where more turns
  // false.
  const Case cases[] = {{"bell", 0, 1, 2, true}, {"bell", 2, 2, 2, false}, {"grover", 7, 3, 3, false},
                        {"grover", 2, 2, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lesson) + " at " + std::to_string(c.level));
    const Json answer = hint(c.lesson, "", c.level, kHintJobBytes, "en").value();
    EXPECT_EQ(answer["level"], c.given);
    EXPECT_EQ(answer["of"], c.of);
    EXPECT_EQ(answer["more"], c.more);
    EXPECT_EQ(answer["hint"], find(c.lesson).value().lesson().exercise["hints"]["en"][c.given - 1]);
    EXPECT_EQ(answer["label"], "Hint " + std::to_string(c.given) + " of " + std::to_string(c.of));
  }
}

TEST(CourseHint, BlankProgramRunsNothing) {
  // The locale's spelling must come back normalised, and white space alone must leave pointer and
  // passed null. The expected hint is taken from the answer, so its wording is left open here.
  const Json answer = hint("grover", " \n\t", 2, kHintJobBytes, "zh_CN.UTF-8").value();
  EXPECT_EQ(json::dump(answer),
            json::dump(Json{{"lesson", "grover"},
                            {"locale", "zh-CN"},
                            {"level", 2},
                            {"of", 3},
                            {"label", "提示 2/3"},
                            {"hint", answer["hint"]},
                            {"more", true},
                            {"pointer", nullptr},
                            {"passed", nullptr}}));
}

TEST(CourseHint, ProgramSentGivesTheChecksPointer) {
  const Json& exercise = find("bell").value().lesson().exercise;
  const Json passing = hint("bell", exercise["reference"].get<std::string>(), 1, kHintJobBytes, "en").value();
  EXPECT_EQ(passing["passed"], true);
  EXPECT_EQ(passing["pointer"], "Nothing to fix: the check passes.");
  const Json failing = hint("bell", exercise["wrong"][0]["qasm"].get<std::string>(), 1, kHintJobBytes, "en").value();
  EXPECT_EQ(failing["passed"], false);
  EXPECT_NE(failing["pointer"], passing["pointer"]);
}

TEST(CourseHint, UnknownLessonGivesNoHint) {
  // Ids are matched with their case: bell exists, Bell does not.
  const auto answer = hint("Bell", "", 1, kHintJobBytes, "en");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "Bell: no such lesson; the `course` command lists them");
}

}  // namespace
}  // namespace kiv_zuverur::engine::course
