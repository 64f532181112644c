/*
 * Checks lesson views of the built-in course: the members and their order, the links to
 * neighbours, the requirements as sentences, and the Chinese texts. Expected sentences are
 * compared word for word and often by index, so a change to the course data, the text tables or
 * the order of the requirements shows up here.
 */
#include "engine/course/lesson.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "json.hpp"

namespace kiv_zuverur::engine::course {
namespace {

// A failed lookup is recorded as a failure and gives a null view, so the test goes on. The message
// is read only when the expectation fails, which keeps error() off a good result.
Json view_of(std::string_view id, std::string_view requested) {
  auto view = lesson(id, requested);
  EXPECT_TRUE(view.ok()) << view.error().message;
  return view.ok() ? view.value() : Json();
}

TEST(LessonView, StandsInTheCourseWithItsNeighbours) {
  // The request for fr is answered in English: translation, which lesson_at adds for other
  // locales, is not among the keys.
  const Json first = view_of("first-circuit", "fr");
  std::vector<std::string> keys;
  for (auto it = first.begin(); it != first.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "number", "of", "unit", "unit_title", "locale", "title", "task", "text",
                                            "starter", "hints", "intent", "cases", "job", "constraints",
                                            "requirements", "previous", "next"}));
  EXPECT_EQ(first["number"], 1);
  EXPECT_TRUE(first["previous"].is_null());
  EXPECT_EQ(first["next"], "bit-order");
  EXPECT_EQ(first["unit"], "first-circuits");
  EXPECT_EQ(first["job"], Json::object());
  EXPECT_EQ(first["constraints"], Json::object());
  EXPECT_EQ(first["hints"].size(), 2u);
  const Json last = view_of("estimate", "");
  EXPECT_TRUE(last["next"].is_null());
  EXPECT_EQ(last["number"], last["of"]);
  // What the exercise asks is told, never its programs.
  const std::string text = json::dump(last);
  // The text searched for is written as it looks in dumped JSON, where a line break is a backslash
  // and an n.
  EXPECT_EQ(text.find("cx q[2], q[3];\\nccx q[0], q[1], q[3];"), std::string::npos);
  EXPECT_EQ(text.find("\"wrong\""), std::string::npos);
}

TEST(LessonView, RequirementsInWords) {
  const Json noise = view_of("noise", "en");
  EXPECT_EQ(noise["requirements"],
            (Json{"the exact distribution of the measured bits: 11 with probability 1, within a total variation distance "
                  "of 0.02",
                  "run under this noise: depolarizing_1q = 0.01, depolarizing_2q = 0.03"}));
  const Json syndrome = view_of("syndrome", "en");
  EXPECT_TRUE(syndrome["intent"].is_null());
  const Json& lines = syndrome["requirements"];
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "a flip of q[0]: the exact distribution of the measured bits: 01 with probability 1");
  EXPECT_EQ(lines[3], "in each case: a flip of q[0]; a flip of q[1]; a flip of q[2]");
  EXPECT_EQ(lines.back(),
            "the error err flips qubit err with one x, and the program uses err nowhere else");
  EXPECT_EQ(syndrome["cases"][2]["inputs"], (Json{{"err", 2}}));
  // Here the intent belongs to the exercise, not to its cases, so the joined names come right
  // after it at index 1.
  const Json flip = view_of("bit-flip-code", "en");
  EXPECT_EQ(flip["requirements"][1], "in each case: a flip of q[0]; a flip of q[1]; a flip of q[2]");
  EXPECT_FALSE(flip["cases"][0].contains("intent"));
}

TEST(LessonView, InChinese) {
  const Json view = view_of("rotation", "zh-cn");
  EXPECT_EQ(view["locale"], "zh-CN");
  EXPECT_EQ(view["title"], "不是二分之一的概率");
  EXPECT_EQ(view["unit_title"], "叠加");
  EXPECT_TRUE(view["text"].get<std::string>().starts_with("<!-- machine-assisted"));
  EXPECT_EQ(view["requirements"], (Json{"测量比特的精确分布：0 的概率为 0.75，1 的概率为 0.25", "只能使用这些门：ry",
                                        "恰好 1 个 ry"}));
  EXPECT_EQ(view["translation"], "machine-assisted: to be reviewed by a fluent reader before it is advertised");
  // The same joined line as in English, now with the full-width semicolon requirements uses for
  // Chinese.
  EXPECT_EQ(view_of("syndrome", "zh-CN")["requirements"][3], "每种情况下：q[0] 被翻转；q[1] 被翻转；q[2] 被翻转");

  const auto missing = lesson("Bell", "zh-CN");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "Bell: no such lesson; the `course` command lists them");
}

}  // namespace
}  // namespace kiv_zuverur::engine::course
