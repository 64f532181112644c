#include "main/course.hpp"

#include "engine/course/lesson.hpp"
#include "engine/course/mod.hpp"
#include "json.hpp"
#include "main/dispatch.hpp"

namespace kiv_zuverur_desktop {

std::string course(std::string_view locale) {
  auto outline = kiv_zuverur::engine::course::course(locale);
  return outline.ok() ? kiv_zuverur::json::dump(outline.value()) : error_json(outline.error().message);
}

std::string course_lesson(std::string_view lesson, std::string_view locale) {
  auto view = kiv_zuverur::engine::course::lesson(lesson, locale);
  return view.ok() ? kiv_zuverur::json::dump(view.value()) : error_json(view.error().message);
}

}  // namespace kiv_zuverur_desktop
