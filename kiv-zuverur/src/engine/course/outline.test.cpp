#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/course/mod.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::course {
namespace {

TEST(Locale, OnlyTheNamesOfSimplifiedChineseGiveChinese) {
  for (const char* requested : {"zh-CN", "zh_CN", "ZH-cn", " zh-CN.UTF-8 ", "zh", "zh-SG", "zh-Hans", "zh-Hans-CN",
                                "zh-cn-x", "zh-hans-tw", "zh@pinyin"}) {
    EXPECT_EQ(locale(requested), "zh-CN") << requested;
  }
  for (const char* requested : {"zh-TW", "zh-Hant", "zh-HK", "zh-c", "fr", "", "C", "POSIX", "zhx", ".zh", "  "}) {
    EXPECT_EQ(locale(requested), "en") << requested;
  }
}

std::vector<std::size_t> numbers_of(const Json& unit) {
  std::vector<std::size_t> numbers;
  for (const Json& lesson : unit["lessons"]) numbers.push_back(lesson["number"].get<std::size_t>());
  return numbers;
}

TEST(Outline, TheBuiltInCourseInEnglish) {
  const auto outline = course("fr");
  ASSERT_TRUE(outline.ok()) << outline.error().message;
  const Json& o = outline.value();
  std::vector<std::string> keys;
  for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"schema", "id", "locale", "locales", "title", "summary", "lessons", "units",
                                            "companions", "kept"}));
  EXPECT_EQ(o["schema"], "kiv.zuverur.course/1");
  EXPECT_EQ(o["id"], "circuits");
  EXPECT_EQ(o["locale"], "en");
  EXPECT_EQ(o["title"], "Zuverur circuits, checked");
  EXPECT_EQ(o["lessons"], 21);
  EXPECT_EQ(o["kept"], "Your progress is kept only on this device, and nothing is sent anywhere.");
  ASSERT_EQ(o["units"].size(), 8u);
  EXPECT_EQ(numbers_of(o["units"][0]), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(numbers_of(o["units"][1]), (std::vector<std::size_t>{3, 4, 5}));
  EXPECT_EQ(numbers_of(o["units"][7]), (std::vector<std::size_t>{19, 20, 21}));
  EXPECT_EQ(
      json::dump(o["units"][2]),
      R"({"id":"entanglement","title":"Entanglement","lessons":[{"id":"bell","number":6,"title":"Two qubits, one answer"},)"
      R"({"id":"ghz","number":7,"title":"Three in agreement, with the right sign"}]})");
}

TEST(Outline, InChineseItCarriesTheTranslationNote) {
  const Json o = course("zh_CN.UTF-8").value();
  EXPECT_EQ(o["locale"], "zh-CN");
  EXPECT_EQ(o["title"], "量子线路，逐题检查");
  EXPECT_EQ(o["units"][0]["title"], "第一条线路");
  EXPECT_EQ(o.back(), "machine-assisted: to be reviewed by a fluent reader before it is advertised");
  EXPECT_TRUE(o.contains("translation"));
}

// A course of one unit and one lesson, with texts the built-in one never
// shows: an empty Chinese text, a missing one, a companion.
Course small_course() {
  static constexpr Row kRows[] = {
      {"only",
       R"({"schema":"kiv.zuverur.exercise/1","id":"only","title":{"en":"Only","zh-CN":"唯一"},"task":{"en":"Do","zh-CN":"做"},
         "starter":"","intent":{"distribution":{"1":1.0}},"hints":{"en":["h"],"zh-CN":["提"]},"reference":"",
         "wrong":[{"qasm":"","fails":"intent","note":"n"}]})",
       "", ""}};
  static constexpr std::string_view kDocument = R"({"schema":"kiv.zuverur.course/1","locales":["en","zh-CN"],
    "title":{"en":"T","zh-CN":""},"summary":{"en":"S"},
    "units":[{"title":{"en":"U","zh-CN":"单元"},"lessons":["only"]},{"id":"empty","title":{"en":"E","zh-CN":"空"},"lessons":[]}],
    "companions":[{"id":"c","title":{"en":"C"},"url":"https://example.org/c","modules":[{"en":"M1","zh-CN":"模一"},"plain"]}]})";
  auto made = load_from(Embedded{kDocument, kRows, R"({"kept":"K","only_en":"{a} and {b}"})", R"({"kept":"保"})"});
  EXPECT_TRUE(made.ok()) << made.error().message;
  return std::move(made).value();
}

TEST(Outline, MissingTextsAreEmptyAndMissingIdsNull) {
  const Json o = outline_of(small_course(), "zh");
  EXPECT_EQ(
      json::dump(o),
      R"({"schema":"kiv.zuverur.course/1","id":null,"locale":"zh-CN","locales":["en","zh-CN"],"title":"",)"
      R"("summary":"S","lessons":1,"units":[{"id":null,"title":"单元","lessons":[{"id":"only","number":1,"title":"唯一"}]},)"
      R"({"id":"empty","title":"空","lessons":[]}],"companions":[{"id":"c","title":"C","summary":"",)"
      R"("url":"https://example.org/c","modules":["模一",""]}],"kept":"保","translation":null})");
}

TEST(Say, LooksUpInTheLocaleThenEnglishThenAnswersTheKey) {
  const Course c = small_course();
  const std::pair<std::string_view, std::string_view> pairs[] = {{"a", "{b}"}, {"b", "x"}};
  EXPECT_EQ(say_in(c, "zh-CN", "kept"), "保");
  EXPECT_EQ(say_in(c, "zh-cn", "kept"), "K");
  EXPECT_EQ(say_in(c, "zh-CN", "only_en", pairs), "x and x");
  const std::pair<std::string_view, std::string_view> once[] = {{"a", "{a}"}};
  EXPECT_EQ(say_in(c, "en", "only_en", once), "{a} and {b}");
  EXPECT_EQ(say_in(c, "en", "no.such.key", pairs), "no.such.key");
  EXPECT_EQ(say_in(c, "en", "_meta"), "_meta");
}

}  // namespace
}  // namespace kiv_zuverur::engine::course
