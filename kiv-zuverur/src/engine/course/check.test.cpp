/*
 * Runs the exercise check on lessons of the built-in course and on small exercises written inline.
 * Most tests send a program through `checked` and read the document that comes back; two call
 * `case_request` and `cases_of` directly, without running anything. The parameterised suite at the
 * end turns the course on itself, with each lesson's reference and known wrong answers as the
 * programs.
 */
#include "engine/course/check.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/course/mod.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::course {
namespace {

// 2^30 bytes, enough for the runs expected to succeed; the budget test passes 1 in its place.
constexpr std::uint64_t kJobBytes = std::uint64_t{1} << 30;

const Json& exercise_named(std::string_view id) { return find(id).value().lesson().exercise; }

// The result is unwrapped at once, so `id` must name an existing lesson. A bad program is no
// obstacle: its failure is told inside the document.
Json checked(std::string_view id, const std::string& qasm, std::string_view locale = "en",
             std::uint64_t bytes = kJobBytes) {
  return check(id, qasm, bytes, locale).value();
}

// The keys come in the order they were written, because the JSON type keeps insertion order.
// Comparing the list therefore pins the document's layout as well as its members.
std::vector<std::string> member_names(const Json& object) {
  std::vector<std::string> names;
  for (auto it = object.begin(); it != object.end(); ++it) names.push_back(it.key());
  return names;
}

TEST(CourseCheck, UnreadProgramWithoutCases) {
  const Json document = checked("first-circuit", "OPENQASM 3.0;\nqubit[1] q;\nfoo q[0];\n");
  EXPECT_EQ(member_names(document),
            (std::vector<std::string>{"schema", "lesson", "locale", "passed", "level", "statement", "cases",
                                      "constraints", "what_went_wrong", "pointer", "measures", "engine"}));
  EXPECT_EQ(document["schema"], "kiv.zuverur.course-check/1");
  EXPECT_EQ(document["passed"], false);
  EXPECT_EQ(document["level"], "refused");
  EXPECT_EQ(document["constraints"], Json::array());
  EXPECT_TRUE(document["measures"].is_null());
  EXPECT_EQ(document["statement"], "Not yet: 1 thing(s) to look at under What went wrong?.");
  EXPECT_EQ(document["pointer"], "Start at line 3: that is where the reader stops.");
  ASSERT_EQ(document["cases"].size(), 1u);
  EXPECT_TRUE(document["cases"][0]["name"].is_null());
  EXPECT_EQ(document["cases"][0]["inputs"], Json::object());
  ASSERT_EQ(document["what_went_wrong"].size(), 1u);
  EXPECT_EQ(document["what_went_wrong"][0]["kind"], "refused");
  EXPECT_FALSE(document["what_went_wrong"][0].contains("case"));
}

// With err=0, q[0] goes 1, 0, 1 and the cx leaves it. With err=2 it goes 1, 0, and the cx, its
// control now 1, brings it back to 1. With err=1 it goes 1, 0 and stays 0, so that case alone
// fails.
TEST(CourseCheck, ItemsOfACaseCarryItsNameAndPlace) {
  // Wrong only when the error is on q[1].
  const std::string qasm =
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\ninput uint err;\nqubit[3] q;\nbit[1] c;\n"
      "x q[0];\nx q[err];\nx q[0];\ncx q[2], q[0];\nc[0] = measure q[0];\n";
  for (const char* locale : {"en", "zh"}) {
    SCOPED_TRACE(locale);
    const Json document = checked("bit-flip-code", qasm, locale);
    ASSERT_EQ(document["cases"].size(), 3u);
    EXPECT_EQ(document["cases"][1]["inputs"], json::read(R"({"err":1})").value());
    EXPECT_EQ(document["cases"][0]["passed"], true);
    EXPECT_EQ(document["cases"][1]["passed"], false);
    EXPECT_EQ(document["passed"], false);
    const Json& first = document["what_went_wrong"][0];
    // The item gives its case as an index from 0, so 1 is the second case, the flip of q[1].
    EXPECT_EQ(first["case"], 1);
    const bool english = std::string_view(locale) == kEnglish;
    // Filling the template with an empty text leaves just the part in front of it, so the
    // comparison doesn't depend on how the verdict words the failure.
    const std::string prefix = say(english ? kEnglish : kChinese, "wrong.case",
                                   {{"name", english ? "a flip of q[1]" : "q[1] 被翻转"}, {"text", ""}});
    EXPECT_TRUE(first["text"].get<std::string>().starts_with(prefix)) << first["text"];
  }
  // The expected prefix is exactly 21 characters long, colon and trailing space included; the
  // substr length has to change with the wording.
  EXPECT_EQ(checked("bit-flip-code", qasm)["what_went_wrong"][0]["text"].get<std::string>().substr(0, 21),
            "With a flip of q[1]: ");
}

// The dumps are compared as text, so the order of members counts: the job's own settings first,
// then program and intent, then the defaults for shots and seed where the job gave none.
TEST(CourseCheck, RequestsTakeTheExercisesJob) {
  const Json intent = json::read(R"({"distribution":{"1":1.0}})").value();
  const Json noisy = json::read(R"({"job":{"noise":{"depolarizing_1q":0.01}}})").value();
  EXPECT_EQ(json::dump(case_request(noisy, "P", intent)),
            R"({"noise":{"depolarizing_1q":0.01},"qasm":"P","intent":{"distribution":{"1":1.0}},"shots":16,"seed":1})");
  // A "qasm" in the job is replaced by the learner's program but keeps its place, and the job's
  // 4000 shots win over the default 16. The null intent is passed on as null.
  const Json many = json::read(R"({"job":{"shots":4000,"qasm":"old"}})").value();
  EXPECT_EQ(json::dump(case_request(many, "P", nullptr)), R"({"shots":4000,"qasm":"P","intent":null,"seed":1})");
}

// An input that is not a whole number becomes 0, not a rounded value: 1.5 gives 0 while -2 is
// kept. The first case has no intent and takes the exercise's; the second keeps its own.
TEST(CourseCheck, CasesTakeTheirOwnIntentAndWholeInputs) {
  const Json exercise = json::read(R"({"intent":{"a":1},"cases":[
      {"name":"one","inputs":{"b":1.5,"a":-2}},{"name":"two","intent":{"b":2}}]})").value();
  const auto cases = cases_of(exercise);
  ASSERT_EQ(cases.size(), 2u);
  EXPECT_EQ(cases[0].inputs, (CaseInputs{{"a", -2}, {"b", 0}}));
  EXPECT_EQ(cases[0].intent, exercise["intent"]);
  EXPECT_EQ(cases[1].intent, json::read(R"({"b":2})").value());
  const auto alone = cases_of(json::read(R"({"intent":{"a":1}})").value());
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_TRUE(alone[0].name.is_null());
  EXPECT_TRUE(alone[0].inputs.empty());
}

// With one byte to plan in, even the reference cannot run. The check still answers a document,
// with the refusal held in the case's verdict and told as a "not_run" item.
TEST(CourseCheck, RunsStayWithinTheJobBudget) {
  const std::string reference = exercise_named("first-circuit")["reference"].get<std::string>();
  const Json document = checked("first-circuit", reference, "en", 1);
  EXPECT_EQ(document["passed"], false);
  ASSERT_FALSE(document["what_went_wrong"].empty());
  EXPECT_EQ(document["what_went_wrong"][0]["kind"], "not_run");
  EXPECT_TRUE(document["cases"][0]["verdict"]["refusal"].is_object());
}

TEST(CourseCheck, NotesFollowTheOtherItemsOfAFailedCheckOnly) {
  const std::string qasm =
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\nbit[1] c;\nh q[0];\nh q[0];\nc[0] = measure q[0];\n";
  const Json document = checked("first-circuit", qasm);
  EXPECT_EQ(document["passed"], false);
  const Json& items = document["what_went_wrong"];
  ASSERT_GE(items.size(), 2u);
  EXPECT_NE(items[0]["kind"], "note");
  EXPECT_EQ(items.back()["kind"], "note");
  EXPECT_EQ(items.back()["lines"], json::read("[5,6]").value());
  // The note is left out of the count: with one failure and one note the statement says 1.
  EXPECT_EQ(document["statement"], "Not yet: " + std::to_string(items.size() - 1) + " thing(s) to look at under What went wrong?.");
}

// The built-in course checks itself: every reference passes and every wrong
// answer fails at the part it names, in both locales.
class CourseContent : public testing::TestWithParam<std::size_t> {};

TEST_P(CourseContent, ReferencePassesAndWrongAnswersFailWhereTheySay) {
  const auto course = loaded().value();
  const Lesson& lesson = course->lessons[GetParam()];
  const Json& exercise = lesson.exercise;
  for (std::string_view locale : {kEnglish, kChinese}) {
    SCOPED_TRACE(std::string(lesson.id) + " in " + std::string(locale));
    const Json passed =
        check_exercise_as(exercise, lesson.id, exercise["reference"].get<std::string>(), kJobBytes, locale).value();
    EXPECT_EQ(passed["passed"], true) << json::dump(passed["what_went_wrong"]);
    EXPECT_EQ(passed["pointer"], say(locale, "pointer.passed"));
    EXPECT_EQ(passed["what_went_wrong"], Json::array());
    for (const Json& wrong : exercise["wrong"]) {
      const std::string fails = wrong["fails"].get<std::string>();
      SCOPED_TRACE(wrong["note"].get<std::string>());
      const Json document =
          check_exercise_as(exercise, lesson.id, wrong["qasm"].get<std::string>(), kJobBytes, locale).value();
      EXPECT_EQ(document["passed"], false);
      bool cases_pass = true;
      // Folded over all cases and, below, all constraints, so that the branches can tell which
      // part failed and not just that the check did.
      for (const Json& one : document["cases"]) cases_pass = cases_pass && one["passed"] == true;
      bool constraint_fails = false;
      for (const Json& record : document["constraints"]) constraint_fails = constraint_fails || record["holds"] != true;
      if (fails == "refused") {
        EXPECT_EQ(document["level"], "refused");
      } else if (fails == "intent") {
        EXPECT_NE(document["level"], "refused");
        EXPECT_FALSE(cases_pass);
      } else {
        // The one kind left is "constraint", since the loader admits no fourth. Such an answer
        // must pass every case, so that the constraint alone is what fails it.
        EXPECT_TRUE(cases_pass) << json::dump(document["what_went_wrong"]);
        EXPECT_TRUE(constraint_fails);
      }
    }
  }
}

// The end of the range is exclusive: indexes 0 to 20, one for each of the 21 lessons. A lesson
// added to the course is not run here until this bound grows with it.
INSTANTIATE_TEST_SUITE_P(EveryLesson, CourseContent, testing::Range<std::size_t>(0, 21));

}  // namespace
}  // namespace kiv_zuverur::engine::course
