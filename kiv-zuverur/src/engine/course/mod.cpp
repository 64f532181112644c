/*
 * Builds a `Course` from its carried texts and finds lessons in it. `load_from` checks the course
 * document from the outside in (schema, locales, units, lessons), joins each lesson id to its row
 * of texts, and stops at the first fault with a message that names it. `load` does this anew for
 * the built-in texts on each call, while `loaded` keeps one outcome for the process and `find`
 * searches that one. Lessons borrow their ids and Markdown from the carried texts, which must
 * therefore outlive the course.
 */
#include "engine/course/mod.hpp"

#include "engine/course/data.hpp"
#include "engine/course/exercise.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::course {

namespace {

using namespace std::string_literals;

constexpr std::string_view kCourseSchema = "kiv.zuverur.course/1";

// An empty text is blank too, as the search then finds nothing. Only ASCII white space counts, so
// a text made of a full-width space would pass as non-blank.
bool is_blank(std::string_view text) { return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos; }

// Checks only that the table is a JSON object; its keys and values are not looked at here. The
// locale serves just to name the file in the message.
Result<Json> strings_of(std::string_view text, std::string_view locale) {
  auto parsed = json::read(text);
  if (!parsed.ok()) {
    return Error::wrapped("locales/" + std::string(locale) + ".json is not JSON: ", parsed.error());
  }
  if (!parsed.value().is_object()) return Error{"locales/" + std::string(locale) + ".json is not an object"};
  return std::move(parsed).value();
}

}  // namespace

Status localized(const Json* value, std::string_view label) {
  const std::string prefix = std::string(label) + ": ";
  if (!value || !value->is_object()) {
    return Error{prefix + "an object with a text for each locale (" + std::string(kEnglish) + ", " +
                 std::string(kChinese) + ")"};
  }
  // Both required locales are checked before the extra keys below, so a title with "en" and "fr"
  // is reported as lacking zh-CN, not for the "fr".
  for (std::string_view locale : {kEnglish, kChinese}) {
    const Json* text = json::member(*value, locale);
    if (!text || !text->is_string() || is_blank(text->get_ref<const std::string&>())) {
      return Error{prefix + "no text in " + std::string(locale)};
    }
  }
  for (auto it = value->begin(); it != value->end(); ++it) {
    if (it.key() != kEnglish && it.key() != kChinese)
      return Error{prefix + it.key() + " is not a locale of the course"};
  }
  return success();
}

Result<Course> load_from(const Embedded& texts) {
  auto parsed = json::read(texts.course);
  if (!parsed.ok()) return Error::wrapped("course.json is not JSON: ", parsed.error());
  Course course;
  course.document = std::move(parsed).value();
  const Json& document = course.document;

  const Json* schema = json::member(document, "schema");
  if (!schema || *schema != kCourseSchema) return Error{"course.json: schema must be " + std::string(kCourseSchema)};
  const Json* locales = json::member(document, "locales");
  // Array equality covers order and length, so ["zh-CN","en"] and a list with a third locale are
  // both refused. The order matches the slots of `strings`, English first.
  if (!locales || *locales != Json::array({kEnglish, kChinese})) {
    return Error{"course.json: locales must be [\"en\", \"zh-CN\"]"s};
  }
  const Json* units = json::member(document, "units");
  if (!units || !units->is_array()) return Error{"course.json: units is a list"s};

  // One flag per row serves two checks: a flag already set means an id listed twice, in the same
  // unit or another, and one still unset after the loop means a lesson that no unit lists.
  std::vector<bool> named(texts.rows.size(), false);
  for (std::size_t unit = 0; unit < units->size(); ++unit) {
    const Json& entry = (*units)[unit];
    KIV_CHECK(localized(json::member(entry, "title"), "course.json: a unit's title"));
    const Json* lessons = json::member(entry, "lessons");
    if (!lessons || !lessons->is_array()) return Error{"course.json: a unit's lessons is a list"s};
    for (const Json& id : *lessons) {
      if (!id.is_string()) return Error{"course.json: a lesson is named by its id"s};
      const std::string& wanted = id.get_ref<const std::string&>();
      std::size_t row = 0;
      while (row < texts.rows.size() && texts.rows[row].id != wanted) ++row;
      // The search stopping at the end means no row has this id. This must come before
      // `named[row]`, which would otherwise be read out of range.
      if (row == texts.rows.size()) return Error{"course.json names " + wanted + ", which has no files here"};
      if (named[row]) return Error{"course.json names " + wanted + " twice"};
      named[row] = true;
      KIV_TRY(Json exercise, exercise_of(texts.rows[row].id, texts.rows[row].exercise));
      const Row& r = texts.rows[row];
      // Lessons are appended as the units list them, whatever the order of the rows, and `unit`
      // records which one did. Only the exercise is owned; the id and both texts are views into
      // the row's data.
      course.lessons.push_back(Lesson{std::move(exercise), r.id, r.text_en, r.text_zh_cn, unit});
    }
  }
  for (std::size_t row = 0; row < texts.rows.size(); ++row) {
    if (!named[row]) return Error{std::string(texts.rows[row].id) + " has files and is in no unit of course.json"};
  }
  KIV_TRY(course.strings[0], strings_of(texts.strings_en, kEnglish));
  KIV_TRY(course.strings[1], strings_of(texts.strings_zh_cn, kChinese));
  return course;
}

Result<Course> load() { return load_from(data::builtin()); }

Result<std::shared_ptr<const Course>> loaded() {
  // A function-local static is initialised exactly once even when several
  // threads arrive together; the others wait and then read the same outcome.
  static const Result<std::shared_ptr<const Course>> cell = []() -> Result<std::shared_ptr<const Course>> {
    auto made = load();
    // A failed load is stored in the static like a good one, so later calls return the same
    // message and do not try again.
    if (!made.ok()) return std::move(made).error();
    return std::make_shared<const Course>(std::move(made).value());
  }();
  return cell;
}

// `course` must not be null, since it is dereferenced at once. The pointer is moved into the
// result only on a match, where the loop ends, so no later pass reads a moved-from pointer. The
// `Position` then shares ownership and keeps the course alive.
Result<Position> find_in(std::shared_ptr<const Course> course, std::string_view id) {
  for (std::size_t index = 0; index < course->lessons.size(); ++index) {
    if (course->lessons[index].id == id) return Position{std::move(course), index};
  }
  return Error{text::excerpt(id) + ": no such lesson; the `course` command lists them"};
}

Result<Position> find(std::string_view id) {
  KIV_TRY(std::shared_ptr<const Course> course, loaded());
  return find_in(std::move(course), id);
}

}  // namespace kiv_zuverur::engine::course
