/*
 * Feeds hand-written verdicts to verdict_wrongs and compares the items with the exact sentences a
 * learner sees. One test covers programs that do not read, the other covers refused runs and
 * failed checks. Because the expected strings come out of the message tables, a change of wording
 * there has to be matched here.
 */
#include "engine/course/feedback.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "json.hpp"

namespace kiv_zuverur::engine::course {
namespace {

Json verdict_of(std::string_view text) { return json::read(text).value(); }

TEST(VerdictWrongs, AProgramThatDoesNotRead) {
  // The intent check in this verdict must give no item, since a program that does not read ends
  // the matter. The nullptr becomes a JSON null, the inputs of an exercise without cases.
  const auto at_line = verdict_wrongs(
      verdict_of(R"({"parsed":{"ok":false,"code":"Q311","line":4,"text":"x q[0]"},"intent":[{"kind":"distribution"}]})"),
      std::nullopt, "en", nullptr);
  ASSERT_EQ(at_line.size(), 1u);
  EXPECT_EQ(at_line[0].kind, "refused");
  EXPECT_EQ(at_line[0].text, "The engine did not read your program: line 4, code Q311.");
  EXPECT_EQ(at_line[0].pointer, "Start at line 4: that is where the reader stops.");
  EXPECT_EQ(at_line[0].lines, (std::vector<std::int64_t>{4}));
  EXPECT_EQ(at_line[0].engine, "x q[0]");

  // The code 7 is a number, not a string, so it shows as "?". With no line given, the sentence
  // names the inputs instead, and the message stands in for the missing text.
  const auto in_case = verdict_wrongs(verdict_of(R"({"parsed":{"ok":false,"code":7,"message":"err is 9"}})"), 1, "en",
                                      verdict_of(R"({"err":1,"n":-2})"));
  ASSERT_EQ(in_case.size(), 1u);
  EXPECT_EQ(in_case[0].text, "The engine did not read your program at err = 1, n = -2: code ?.");
  EXPECT_EQ(in_case[0].pointer, "Start with the reader's message: the program does not read yet.");
  EXPECT_TRUE(in_case[0].lines.empty());
  EXPECT_EQ(in_case[0].engine, "err is 9");
  EXPECT_EQ(in_case[0].case_index, 1u);
}

TEST(VerdictWrongs, ARunRefusedOrChecksThatFail) {
  // The failing check is there to show that a refusal hides it: one item comes out, not two.
  const auto not_run = verdict_wrongs(
      verdict_of(R"({"parsed":{"ok":true},"refusal":{"code":"J012","message":"too big"},"intent":[{"kind":"prepares","outcome":"fails"}]})"),
      std::nullopt, "en", nullptr);
  ASSERT_EQ(not_run.size(), 1u);
  EXPECT_EQ(not_run[0].kind, "not_run");
  EXPECT_EQ(not_run[0].text, "The engine read your program but did not run it: code J012.");
  EXPECT_EQ(not_run[0].pointer, "Make the program smaller, or remove measurements in the middle, so that the engine can decide.");

  // Seven checks give six items, as the one that holds is skipped; items from index 4 on are thus
  // one behind their checks. The "shape" kind is unknown and falls back to an unchecked item.
  const Json checks = verdict_of(R"({"parsed":{"ok":true},"refusal":null,"intent":[
      {"kind":"distribution","outcome":"fails","distance":0.5,"tolerance":1e-9,"why":"far",
       "largest_gaps":[{"outcome":"11","program":0.5,"intent":1},{"outcome":"00","program":0.5,"intent":0}]},
      {"kind":"equivalent","outcome":"fails","why":"they differ on |10⟩ and |01⟩"},
      {"kind":"equivalent","outcome":"fails","why":"they differ"},
      {"kind":"sampled","outcome":"fails"},
      {"kind":"prepares","outcome":"holds"},
      {"kind":"prepares","outcome":"unchecked","why":"too wide"},
      {"kind":"shape","outcome":"fails"}]})");
  const auto items = verdict_wrongs(checks, std::nullopt, "en", nullptr);
  ASSERT_EQ(items.size(), 6u);
  // Shows how numbers are written: 0.5 and 1 stay plain, while 1e-9 becomes 1.00e-9.
  EXPECT_EQ(items[0].text,
            "The distribution of your measured bits is 0.5 from the one asked for, past the tolerance 1.00e-9. 11: your "
            "program gives 0.5, the exercise asks for 1; 00: your program gives 0.5, the exercise asks for 0");
  EXPECT_EQ(items[0].pointer, "Look first at the outcome 11: that is where your program is furthest from what is asked.");
  EXPECT_EQ(items[0].engine, "far");
  // The reason names two states, and the first one, |10⟩, is used.
  EXPECT_EQ(items[1].pointer,
            "Follow the input |10⟩ through your program and through what the task describes: that is where they part.");
  EXPECT_EQ(items[2].pointer, "Compare what your program does to each input with what the task describes.");
  EXPECT_EQ(items[3].text, "The samples of your program are not consistent with the distribution asked for.");
  EXPECT_EQ(items[3].pointer, items[2].pointer);
  EXPECT_EQ(items[4].kind + "/" + items[5].kind, "unchecked/unchecked");
  EXPECT_EQ(items[4].engine, "too wide");

  const auto chinese = verdict_wrongs(checks, std::nullopt, "zh-CN", nullptr);
  // The full-width semicolon joins the two gaps in Chinese, so it is followed directly by the
  // second outcome, 00.
  EXPECT_NE(chinese[0].text.find("；00："), std::string::npos) << chinese[0].text;
}

}  // namespace
}  // namespace kiv_zuverur::engine::course
