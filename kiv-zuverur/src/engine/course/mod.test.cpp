/*
 * Checks course loading on a small two-lesson course built from JSON text, and then on the
 * built-in one. The helpers splice raw JSON fragments together, so a test can damage one part and
 * leave the rest valid, and `load_message` reduces the outcome to a single string to compare.
 * Because loading stops at the first fault, the expected messages also fix the order of the
 * checks. The last test pins the unit layout of the built-in course and the sharing done by
 * `loaded`.
 */
#include "engine/course/mod.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/course/data.hpp"

namespace kiv_zuverur::engine::course {
namespace {

// A whole exercise for the lesson `id` (named `named` inside), titled `title`.
std::string exercise_text(std::string_view id, std::string_view title = R"({"en":"A","zh-CN":"甲"})",
                          std::string_view named = "") {
  // `title` goes in as raw JSON without quotes, so a caller can pass an object that lacks a
  // locale. `named` changes only the id inside the document, which makes it disagree with the id
  // of its row.
  return R"({"schema":"kiv.zuverur.exercise/1","id":")" + std::string(named.empty() ? id : named) +
         R"(","title":)" + std::string(title) +
         R"(,"task":{"en":"Do","zh-CN":"做"},"starter":"","intent":{"distribution":{"1":1.0}},)"
         R"("hints":{"en":["h"],"zh-CN":["提"]},"reference":"","wrong":[{"qasm":"","fails":"intent","note":"n"}]})";
}

// These strings must stay above `kTwoRows` and live as long as it does: the rows hold views into
// them, and namespace-scope objects in one source file are initialised from top to bottom.
const std::string kFirstExercise = exercise_text("first-circuit");
const std::string kBellExercise = exercise_text("bell");
const Row kTwoRows[] = {{"first-circuit", kFirstExercise, "", ""}, {"bell", kBellExercise, "", ""}};

std::string load_message(std::string_view document) {
  // "{}" is the smallest strings table that loads, so a failure here comes from the course
  // document or the exercises.
  auto made = load_from(Embedded{document, kTwoRows, "{}", "{}"});
  return made.ok() ? "loaded" : made.error().message;
}

// Both arguments are raw JSON, so the lessons can be given as "{}" or the title as a bare string
// to reach the type checks.
std::string unit(std::string_view title, std::string_view lessons) {
  return R"({"title":)" + std::string(title) + R"(,"lessons":)" + std::string(lessons) + "}";
}

std::string course_of(std::vector<std::string> units, std::string_view locales = R"(["en","zh-CN"])") {
  std::string text = R"({"schema":"kiv.zuverur.course/1","locales":)" + std::string(locales) + R"(,"units":[)";
  for (std::size_t i = 0; i < units.size(); ++i) text += (i ? "," : "") + units[i];
  return text + "]}";
}

const std::string kTitle = R"({"en":"U","zh-CN":"单元"})";

// Each faulty document is sound up to the check it aims at. Duplicates are tried within one unit
// and across two, and locales in the wrong order, in the wrong letter case and with one too many.
// When a unit lists no lessons, both rows are left over and the first in row order is named. The
// "[]" document shows that a root which is not an object counts as having no schema.
TEST(Load, RefusesTheFirstFaultOfTheCourseDocument) {
  struct Case {
    std::string document;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {course_of({unit(kTitle, R"(["first-circuit","bell"])")}), "loaded"},
           {course_of({unit(kTitle, R"(["first-circuit"])"), unit(kTitle, "[]"), unit(kTitle, R"(["bell"])")}),
            "loaded"},
           {"[]", "course.json: schema must be kiv.zuverur.course/1"},
           {course_of({}, R"(["zh-CN","en"])"), R"(course.json: locales must be ["en", "zh-CN"])"},
           {course_of({}, R"(["en","zh-cn"])"), R"(course.json: locales must be ["en", "zh-CN"])"},
           {course_of({}, R"(["en","zh-CN","fr"])"), R"(course.json: locales must be ["en", "zh-CN"])"},
           {R"({"schema":"kiv.zuverur.course/1","locales":["en","zh-CN"]})", "course.json: units is a list"},
           {course_of({unit(kTitle, R"(["bell","first-circuit","bell"])")}), "course.json names bell twice"},
           {course_of({unit(kTitle, R"(["first-circuit"])"), unit(kTitle, R"(["first-circuit"])")}),
            "course.json names first-circuit twice"},
           {course_of({unit(kTitle, R"(["ghz"])")}), "course.json names ghz, which has no files here"},
           {course_of({unit(kTitle, R"(["bell"])")}), "first-circuit has files and is in no unit of course.json"},
           {course_of({unit(kTitle, "[]")}), "first-circuit has files and is in no unit of course.json"},
           {course_of({unit(kTitle, R"(["bell",1])")}), "course.json: a lesson is named by its id"},
           {course_of({unit(kTitle, "{}")}), "course.json: a unit's lessons is a list"},
           {course_of({unit(R"({"en":"U","zh-CN":" \t"})", "[]")}), "course.json: a unit's title: no text in zh-CN"},
           {course_of({unit(R"({"zh-CN":"单元"})", "[]")}), "course.json: a unit's title: no text in en"},
           {course_of({unit(R"({"en":"U","zh-CN":"单元","fr":"Unité"})", "[]")}),
            "course.json: a unit's title: fr is not a locale of the course"},
           {course_of({unit(R"("U")", "[]")}),
            "course.json: a unit's title: an object with a text for each locale (en, zh-CN)"},
       }) {
    EXPECT_EQ(load_message(c.document), c.message) << c.document;
  }
  // Only the start is compared, because the rest of the message comes from the JSON parser.
  EXPECT_TRUE(load_message("{").starts_with("course.json is not JSON: ")) << load_message("{");
}

// The first row stays valid and only the exercise of `bell` varies, so each message shows that a
// fault in a later lesson stops the whole load and names that lesson.
TEST(Load, RefusesAnExerciseThatIsNotTheLessons) {
  const std::string document = course_of({unit(kTitle, R"(["first-circuit","bell"])")});
  struct Case {
    std::string exercise;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {"[]", "bell/exercise.json is not an object"},
           {exercise_text("bell", R"({"en":"B","zh-CN":"乙"})", "Bell"),
            "bell: schema must be kiv.zuverur.exercise/1 and id must be bell"},
           {exercise_text("bell", R"({"en":"B"})"), "bell: title: no text in zh-CN"},
       }) {
    // The row borrows `c.exercise`, which lives until the end of this pass and so outlasts the
    // load.
    const Row rows[] = {kTwoRows[0], {"bell", c.exercise, "", ""}};
    auto made = load_from(Embedded{document, rows, "{}", "{}"});
    ASSERT_FALSE(made.ok()) << c.exercise;
    EXPECT_EQ(made.error().message, c.message);
  }
  // The strings tables are read last, so the exercises have to be valid to get this far. The
  // English table passes, and the message names the Chinese one.
  auto strings = load_from(Embedded{document, kTwoRows, "{}", "[]"});
  ASSERT_FALSE(strings.ok());
  EXPECT_EQ(strings.error().message, "locales/zh-CN.json is not an object");
}

TEST(Load, TheBuiltInCourseLoadsInItsOrder) {
  auto made = load();
  ASSERT_TRUE(made.ok()) << made.error().message;
  std::vector<std::size_t> units;
  for (const Lesson& lesson : made.value().lessons) units.push_back(lesson.unit);
  // The numbers never fall, because lessons are appended unit by unit: 21 lessons in units 0 to 7,
  // five of them in unit 4. Adding or moving a built-in lesson means updating this list, and
  // perhaps the index below, where 5 is the first lesson of unit 2.
  EXPECT_EQ(units, (std::vector<std::size_t>{0, 0, 1, 1, 1, 2, 2, 3, 3, 4, 4, 4, 4, 4, 5, 5, 6, 6, 7, 7, 7}));
  EXPECT_EQ(made.value().lessons[5].id, "bell");
  auto shared = loaded();
  ASSERT_TRUE(shared.ok());
  // Comparing addresses, not contents, shows that two calls of `loaded` share one `Course`; `made`
  // above is a separate copy from its own load.
  EXPECT_EQ(shared.value().get(), loaded().value().get());
}

}  // namespace
}  // namespace kiv_zuverur::engine::course
