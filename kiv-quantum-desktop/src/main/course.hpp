// The course commands that answer at once: the outline of the built-in
// course in a locale, and one lesson's view.
#pragma once

#include <string>
#include <string_view>

namespace kiv_zuverur_desktop {

// The outline "kiv.zuverur.course/1" in the locale `locale` normalises to
// ("zh-CN" or "en"); the failure answer with the load's message, the same on
// every call, when the course did not load.
std::string course(std::string_view locale);

// The view of the lesson `lesson` in `locale`, or the failure answer with the
// course's message (no such lesson, or the course's load message).
std::string course_lesson(std::string_view lesson, std::string_view locale);

}  // namespace kiv_zuverur_desktop
