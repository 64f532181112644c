/*
 * Pins the content of the built-in course: the titles and order of its units and lessons, the
 * error cases, the noise job, the two string tables and the set of carried files. The tests share
 * one course, loaded on first use, and some pick lessons by position, so moving a lesson breaks
 * them. A deliberate change to the course's content has to be repeated here.
 */
#include "engine/course/data.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "data_files.hpp"
#include "engine/catalog/catalog.hpp"
#include "engine/course/mod.hpp"
#include "json.hpp"
#include "engine/planner/plan.hpp"

namespace kiv_zuverur::engine::course {
namespace {

// Loaded once, on the first call. The returned reference stays good for the rest of the run, so
// tests may keep references into it.
const Course& builtin_course() {
  static const Course kCourse = load().value();
  return kCourse;
}

// Titles are returned in list order, so a comparison catches two swapped entries as well as a
// changed wording.
std::vector<std::string> localized_titles(const Json& list, std::string_view locale) {
  std::vector<std::string> titles;
  for (const Json& entry : list) titles.push_back(entry["title"][std::string(locale)].get<std::string>());
  return titles;
}

TEST(BuiltInCourse, HasItsUnitsAndLessonsTitledInBothLocales) {
  const Course& course = builtin_course();
  // An ASSERT, because the loop below indexes the lessons by the rows of the expected table and
  // must not run past their end.
  ASSERT_EQ(course.lessons.size(), 21u);
  EXPECT_EQ(course.document["translations"]["zh-CN"],
            "machine-assisted: to be reviewed by a fluent reader before it is advertised");
  EXPECT_EQ(localized_titles(course.document["units"], "en"),
            (std::vector<std::string>{"First circuits", "Superposition", "Entanglement", "Interference",
                                      "The standard algorithms", "Noise and mitigation", "Error correction",
                                      "Fault tolerance and resources"}));
  EXPECT_EQ(localized_titles(course.document["units"], "zh-CN"),
            (std::vector<std::string>{"第一条线路", "叠加", "纠缠", "干涉", "标准算法", "噪声与缓解", "纠错",
                                      "容错与资源"}));
  // Only the English hints are counted; `hints_of` already refuses an exercise whose two locales
  // have different numbers of them.
  struct Expected {
    const char* id;
    const char* en;
    const char* zh;
    std::size_t hints;
  };
  const std::vector<Expected> lessons = {
      {"first-circuit", "A qubit, a gate, a measurement", "一个量子比特、一个门、一次测量", 2},
      {"bit-order", "Reading the bits", "读懂比特的顺序", 2},
      {"superposition", "Superposition", "叠加", 2},
      {"uniform", "Every outcome at once", "所有结果同时出现", 2},
      {"rotation", "Probabilities other than one half", "不是二分之一的概率", 2},
      {"bell", "Two qubits, one answer", "两个量子比特，一个答案", 2},
      {"ghz", "Three in agreement, with the right sign", "三个比特一致，而且符号正确", 2},
      {"phase", "A phase you cannot see, until you interfere", "看不见的相位，直到干涉发生", 2},
      {"kickback", "Phase kickback", "相位反冲", 2},
      {"deutsch-jozsa", "Constant or balanced, in one query", "常数还是平衡，一次查询见分晓", 3},
      {"bernstein-vazirani", "A hidden string, in one query", "一次查询找出隐藏的串", 2},
      {"grover", "Searching by amplitude", "靠振幅来搜索", 3},
      {"qft", "The quantum Fourier transform, and back", "量子傅里叶变换，以及它的逆", 2},
      {"phase-estimation", "Phase estimation", "相位估计", 2},
      {"noise", "Every gate is a chance to go wrong", "每个门都是一次出错的机会", 2},
      {"folding", "Amplifying noise on purpose", "有意放大噪声", 2},
      {"bit-flip-code", "Three copies against one flip", "用三份副本抵御一次翻转", 3},
      {"syndrome", "Finding the flip without reading the data", "不读数据也能找到翻转", 2},
      {"toffoli", "A Toffoli from Clifford+T", "用 Clifford+T 搭建 Toffoli 门", 3},
      {"t-count", "Counting what costs", "统计真正的代价", 2},
      {"estimate", "What a fault-tolerant machine would need", "容错机器需要什么", 2},
  };
  // Only the opening of the marker is compared, so the rest of it may differ from one lesson text
  // to another.
  const std::string marked = "<!-- machine-assisted";
  for (std::size_t n = 0; n < lessons.size(); ++n) {
    const Lesson& lesson = course.lessons[n];
    const Json& exercise = lesson.exercise;
    EXPECT_EQ(lesson.id, lessons[n].id);
    EXPECT_EQ(exercise["title"]["en"], lessons[n].en) << lesson.id;
    EXPECT_EQ(exercise["title"]["zh-CN"], lessons[n].zh) << lesson.id;
    EXPECT_EQ(exercise["hints"]["en"].size(), lessons[n].hints) << lesson.id;
    // The loader allows "translations" in an exercise but neither requires it nor looks at its
    // value; this comparison keeps it equal to the course's own.
    EXPECT_EQ(exercise["translations"], course.document["translations"]) << lesson.id;
    EXPECT_TRUE(lesson.text_zh_cn.starts_with(marked)) << lesson.id;
    EXPECT_FALSE(lesson.text_en.empty()) << lesson.id;
  }
}

TEST(BuiltInCourse, TheErrorExercisesFlipEachQubitOnce) {
  const Course& course = builtin_course();
  // Positions count from 0: 16 is "bit-flip-code" and 17 is "syndrome" in the table above.
  for (std::size_t n : {16u, 17u}) {
    const Json& cases = course.lessons[n].exercise["cases"];
    ASSERT_EQ(cases.size(), 3u) << course.lessons[n].id;
    for (std::size_t i = 0; i < 3; ++i) {
      // Case i gives err the value i, and its name must say the same qubit, so the third case is
      // err 2 and "a flip of q[2]".
      EXPECT_EQ(cases[i]["inputs"], (Json{{"err", i}}));
      EXPECT_EQ(cases[i]["name"]["en"], "a flip of q[" + std::to_string(i) + "]");
    }
  }
  // A null intent counts as none given, so this exercise is accepted only because each case brings
  // its own. The case for q[1], for instance, expects 11 every time.
  EXPECT_TRUE(course.lessons[17].exercise["intent"].is_null());
  EXPECT_EQ(course.lessons[17].exercise["cases"][1]["intent"], (Json{{"distribution", {{"11", 1.0}}}}));
}

// `job_of` accepts any channel name as long as its value is a probability. Planning a request with
// the lesson's noise is what puts the names themselves to the job form; nothing is run.
TEST(BuiltInCourse, TheNoiseLessonsJobIsOneTheJobFormAccepts) {
  const Json& exercise = builtin_course().lessons[14].exercise;
  // Makes sure position 14 still holds the noise lesson before its job is read.
  ASSERT_EQ(exercise["id"], "noise");
  const Json request = {{"noise", exercise["job"]["noise"]},
                        {"qasm", exercise["reference"]},
                        {"intent", exercise["intent"]},
                        {"shots", 16},
                        {"seed", 1}};
  const auto planned = catalog::plan(request, std::uint64_t{1} << 30);
  EXPECT_TRUE(planned.ok()) << planned.error().message;
}

// A set, so a translation may reorder or repeat placeholders but not drop or invent one. "{name}:
// {text}" gives {name} and {text}, braces included; names of letters and underscores are the only
// ones matched.
std::set<std::string> placeholders(const std::string& text) {
  static const std::regex kPlaceholder(R"(\{[A-Za-z_]+\})");
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kPlaceholder); it != std::sregex_iterator(); ++it)
    found.insert(it->str());
  return found;
}

TEST(BuiltInCourse, BothStringTablesHoldTheSameKeysAndPlaceholders) {
  const auto& [english, chinese] = builtin_course().strings;
  EXPECT_EQ(english["_meta"], (Json{{"locale", "en"}, {"translation", "source"}}));
  EXPECT_EQ(chinese["_meta"]["translation"], builtin_course().document["translations"]["zh-CN"]);
  // Adding or removing a string means changing this number, even when both tables change together.
  EXPECT_EQ(english.size(), 85u);  // `_meta` and the 84 keys
  std::vector<std::string> english_keys;
  std::vector<std::string> chinese_keys;
  for (auto it = english.begin(); it != english.end(); ++it) english_keys.push_back(it.key());
  for (auto it = chinese.begin(); it != chinese.end(); ++it) chinese_keys.push_back(it.key());
  // Compared as lists, so both tables must also hold their keys in the same order.
  EXPECT_EQ(chinese_keys, english_keys);
  for (auto it = english.begin(); it != english.end(); ++it) {
    // `_meta` holds an object, which cannot be read as the string the comparison below needs.
    if (it.key() == "_meta") continue;
    const Json* translated = json::member(chinese, it.key());
    // The key comparison above does not end the test when it fails, so a key absent from the
    // translation has to stop here, before it is dereferenced.
    ASSERT_NE(translated, nullptr) << it.key();
    EXPECT_EQ(placeholders(translated->get<std::string>()), placeholders(it.value().get<std::string>())) << it.key();
  }
}

// Equality of the sets works both ways: a missing file fails, and so does a stray one, such as the
// folder of a lesson no longer in the course. With 21 lessons that is 3 + 21 * 3 = 66 files.
TEST(BuiltInCourse, CarriesTheFilesOfItsLessonsAndNoOthers) {
  std::set<std::string> expected = {"course/course.json", "course/locales/en.json", "course/locales/zh-CN.json"};
  for (const Lesson& lesson : builtin_course().lessons) {
    for (const char* file : {"exercise.json", "en.md", "zh-CN.md"}) {
      expected.insert("course/lessons/" + std::string(lesson.id) + "/" + file);
    }
  }
  std::set<std::string> carried;
  for (const data_files::File& file : data_files::under("course")) carried.emplace(file.name);
  EXPECT_EQ(carried, expected);
}

}  // namespace
}  // namespace kiv_zuverur::engine::course
