#include "engine/course/mod.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::course {

namespace {

// The text of a localized value in the locale: the locale's own entry when
// it has one (empty unless a non-empty string), else English's likewise,
// else empty. Never fails; the loader has checked what must be there.
std::string text_of(const Json* value, std::string_view locale) {
  if (!value || !value->is_object()) return {};
  const Json* text = json::member(*value, locale);
  if (!text) text = json::member(*value, kEnglish);
  return text && text->is_string() ? text->get<std::string>() : std::string();
}

std::string text_in(const Json& object, std::string_view key, std::string_view locale) {
  return text_of(json::member(object, key), locale);
}

Json companion_item(const Json& companion, std::string_view locale) {
  Json item = Json::object();
  item["id"] = json::member_or_null(companion, "id");
  item["title"] = text_in(companion, "title", locale);
  item["summary"] = text_in(companion, "summary", locale);
  item["url"] = json::member_or_null(companion, "url");
  Json modules = Json::array();
  if (const Json* listed = json::member(companion, "modules"); listed && listed->is_array()) {
    for (const Json& module : *listed) modules.push_back(text_of(&module, locale));
  }
  item["modules"] = std::move(modules);
  return item;
}

}  // namespace

std::string_view locale(std::string_view requested) {
  constexpr std::string_view kBlank = " \t\n\v\f\r";
  const std::size_t first = requested.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return kEnglish;
  requested = requested.substr(first, requested.find_last_not_of(kBlank) - first + 1);
  requested = requested.substr(0, requested.find_first_of("@."));
  if (requested.empty()) return kEnglish;
  std::string folded(requested);
  for (char& c : folded) {
    if (c == '_') c = '-';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (folded.size() == 2) return folded == "zh" ? kChinese : kEnglish;
  if (folded.size() < 5) return kEnglish;
  if (folded.starts_with("zh-cn") || folded.starts_with("zh-sg") || folded.starts_with("zh-hans")) return kChinese;
  return kEnglish;
}

Json outline_of(const Course& course, std::string_view requested) {
  const std::string_view in = locale(requested);
  const Json& document = course.document;
  Json made = Json::object();
  made["schema"] = "kiv.zuverur.course/1";
  made["id"] = json::member_or_null(document, "id");
  made["locale"] = in;
  made["locales"] = Json::array({kEnglish, kChinese});
  made["title"] = text_in(document, "title", in);
  made["summary"] = text_in(document, "summary", in);
  made["lessons"] = course.lessons.size();

  Json units = Json::array();
  if (const Json* listed = json::member(document, "units"); listed && listed->is_array()) {
    for (std::size_t index = 0; index < listed->size(); ++index) {
      const Json& unit = (*listed)[index];
      Json lessons = Json::array();
      for (std::size_t n = 0; n < course.lessons.size(); ++n) {
        const Lesson& lesson = course.lessons[n];
        if (lesson.unit != index) continue;
        Json item = Json::object();
        item["id"] = lesson.id;
        item["number"] = n + 1;
        item["title"] = text_in(lesson.exercise, "title", in);
        lessons.push_back(std::move(item));
      }
      Json item = Json::object();
      item["id"] = json::member_or_null(unit, "id");
      item["title"] = text_in(unit, "title", in);
      item["lessons"] = std::move(lessons);
      units.push_back(std::move(item));
    }
  }
  made["units"] = std::move(units);

  Json companions = Json::array();
  if (const Json* listed = json::member(document, "companions"); listed && listed->is_array()) {
    for (const Json& companion : *listed) companions.push_back(companion_item(companion, in));
  }
  made["companions"] = std::move(companions);
  made["kept"] = say_in(course, in, "kept");
  if (in != kEnglish) {
    made["translation"] = json::member_or_null(json::member_or_null(document, "translations"), in);
  }
  return made;
}

Result<Json> course(std::string_view requested) {
  KIV_TRY(const std::shared_ptr<const Course> loaded_course, loaded());
  return outline_of(*loaded_course, requested);
}

}  // namespace kiv_zuverur::engine::course
