/*
 * Builds the JSON view of one lesson in one locale from its place in the course and its exercise's
 * document. The locale is normalised once and passed to the helpers, which read missing texts as
 * empty. The intent and case views are made first and then handed to the step that words the
 * requirements, so these two members have to be set before it runs. That way the sentences are
 * built from the same localised views the reader gets.
 */
#include "engine/course/lesson.hpp"

#include <string>
#include <utility>

#include "engine/course/texts.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::course {

namespace {

// Stricter than localized_text: a plain string does not stand for every locale here, as a value
// that is not an object gives an empty text.
std::string localized_member(const Json& object, std::string_view key, std::string_view locale) {
  const Json& value = json::member_or_null(object, key);
  return value.is_object() ? localized_text(value, locale) : std::string();
}

// The order is part of the result: the exercise's intents, one line for each case with its own
// intent, the noise, the names of the cases, then the constraints. Tests pick lines by index, so a
// new kind of line shifts them.
Json requirements(const Json& exercise, const Json& intents, const Json& cases, std::string_view locale) {
  Json texts = Json::array();
  if (intents.is_array()) {
    for (const Json& view : intents) texts.push_back(view["text"]);
  }
  for (const Json& view : cases) {
    const Json* own = json::member(view, "intent");
    // A case without its own intent adds no line here but is still named in the joined line of
    // cases below.
    if (!own) continue;
    std::string line = view["name"].get<std::string>() + ": ";
    for (std::size_t i = 0; i < own->size(); ++i) line += (i ? "; " : "") + (*own)[i]["text"].get<std::string>();
    texts.push_back(std::move(line));
  }
  const Json& noise = json::member_or_null(json::member_or_null(exercise, "job"), "noise");
  if (noise.is_object()) {
    std::string channels;
    for (auto it = noise.begin(); it != noise.end(); ++it) {
      if (!channels.empty()) channels += ", ";
      // A channel whose value is not a number is written as 0.
      channels += it.key() + " = " + num(it.value().is_number() ? it.value().get<double>() : 0.0);
    }
    texts.push_back(say(locale, "intent.noise", {{"noise", channels}}));
  }
  if (!cases.empty()) {
    std::string names;
    bool first = true;
    for (const Json& view : cases) {
      if (!first) names += locale == kChinese ? "；" : "; ";
      names += view["name"].get<std::string>();
      first = false;
    }
    texts.push_back(say(locale, "intent.cases", {{"cases", names}}));
  }
  for (const ConstraintText& item : constraint_texts(json::member_or_null(exercise, "constraints"), locale))
    texts.push_back(item.text);
  return texts;
}

}  // namespace

// The locale's text of a localized member, else English's, else empty; a
// value of another kind where a text belongs reads as empty.
std::string localized_text(const Json& value, std::string_view locale) {
  if (value.is_string()) return value.get<std::string>();
  if (!value.is_object()) return {};
  const Json* text = json::member(value, locale);
  if (!text) text = json::member(value, kEnglish);
  return text && text->is_string() ? text->get<std::string>() : std::string();
}

Json cases_view(const Json& exercise, std::string_view locale) {
  Json views = Json::array();
  const Json& cases = json::member_or_null(exercise, "cases");
  if (!cases.is_array()) return views;
  for (const Json& entry : cases) {
    Json view = Json::object();
    view["name"] = localized_text(json::member_or_null(entry, "name"), locale);
    view["inputs"] = json::member_or_null(entry, "inputs");
    // Without an intent the member is left out rather than set to null, since requirements tells
    // the two kinds of case apart by its presence.
    if (const Json& intent = json::member_or_null(entry, "intent"); !intent.is_null())
      view["intent"] = public_intents(intent, locale);
    views.push_back(std::move(view));
  }
  return views;
}

Json lesson_at(const Position& at, std::string_view requested) {
  const std::string_view in = locale(requested);
  const Course& course = *at.course;
  const Lesson& lesson = at.lesson();
  const Json& exercise = lesson.exercise;
  const Json& units = json::member_or_null(course.document, "units");
  // A null value for unit to refer to when the lesson's unit index lies outside the list; the
  // unit's id is then null and its title empty.
  const Json none;
  const Json& unit = units.is_array() && lesson.unit < units.size() ? units[lesson.unit] : none;

  Json view = Json::object();
  view["id"] = lesson.id;
  view["number"] = at.index + 1;
  view["of"] = course.lessons.size();
  view["unit"] = json::member_or_null(unit, "id");
  view["unit_title"] = localized_member(unit, "title", in);
  view["locale"] = in;
  view["title"] = localized_member(exercise, "title", in);
  view["task"] = localized_member(exercise, "task", in);
  view["text"] = in == kChinese ? lesson.text_zh_cn : lesson.text_en;
  view["starter"] = json::member_or_null(exercise, "starter");
  // Hints are read from the locale's own list with no fallback to English; a missing list becomes
  // an empty array.
  const Json& hints = json::member_or_null(json::member_or_null(exercise, "hints"), in);
  view["hints"] = hints.is_array() ? hints : Json::array();
  view["intent"] = public_intents(json::member_or_null(exercise, "intent"), in);
  view["cases"] = cases_view(exercise, in);
  const Json& job = json::member_or_null(exercise, "job");
  view["job"] = job.is_null() ? Json::object() : job;
  const Json& constraints = json::member_or_null(exercise, "constraints");
  view["constraints"] = constraints.is_null() ? Json::object() : constraints;
  view["requirements"] = requirements(exercise, view["intent"], view["cases"], in);
  // The first lesson has no previous and the last no next. The neighbours are indexed unchecked,
  // so at.index must lie within the course's lessons.
  view["previous"] = at.index == 0 ? Json(nullptr) : Json(course.lessons[at.index - 1].id);
  view["next"] = at.index + 1 == course.lessons.size() ? Json(nullptr) : Json(course.lessons[at.index + 1].id);
  if (in != kEnglish) view["translation"] = json::member_or_null(json::member_or_null(exercise, "translations"), in);
  return view;
}

Result<Json> lesson(std::string_view id, std::string_view requested) {
  KIV_TRY(const Position at, find(id));
  return lesson_at(at, requested);
}

}  // namespace kiv_zuverur::engine::course
