/*
 * Turns the engine's course results into the JSON string a command answers with. Each function
 * makes one engine call and dumps the value when it is ok, or passes the error's message to
 * `error_json`, so a failure also comes back as a string. No state is kept between calls.
 */
#include "main/commands/course.hpp"

#include "engine/course/check.hpp"
#include "engine/course/hint.hpp"
#include "engine/course/lesson.hpp"
#include "engine/course/mod.hpp"
#include "json.hpp"
#include "main/frame/dispatch.hpp"

namespace kiv_zuverur_desktop {

std::string course(std::string_view locale) {
  auto outline = kiv_zuverur::engine::course::course(locale);
  return outline.ok() ? kiv_zuverur::json::dump(outline.value()) : error_json(outline.error().message);
}

std::string course_lesson(std::string_view lesson, std::string_view locale) {
  auto view = kiv_zuverur::engine::course::lesson(lesson, locale);
  return view.ok() ? kiv_zuverur::json::dump(view.value()) : error_json(view.error().message);
}

std::string course_check(std::string_view lesson, std::string_view qasm, std::string_view locale,
                         std::uint64_t job_bytes) {
  auto checked = kiv_zuverur::engine::course::check(lesson, qasm, job_bytes, locale);
  return checked.ok() ? kiv_zuverur::json::dump(checked.value()) : error_json(checked.error().message);
}

std::string course_hint(std::string_view lesson, std::string_view qasm, std::uint32_t level, std::string_view locale,
                        std::uint64_t job_bytes) {
  // `level` and `job_bytes` are both unsigned integers, so swapping them would still compile; the
  // engine takes `locale` last, unlike this function.
  auto hint = kiv_zuverur::engine::course::hint(lesson, qasm, level, job_bytes, locale);
  return hint.ok() ? kiv_zuverur::json::dump(hint.value()) : error_json(hint.error().message);
}

}  // namespace kiv_zuverur_desktop
