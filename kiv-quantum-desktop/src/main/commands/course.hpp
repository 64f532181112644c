// The course commands: the outline of the built-in course in a locale and
// one lesson's view answer at once; the check of a learner's program and a
// hint run the program, every run planned within the one-job memory budget,
// on the blocking pool.
#pragma once

#include <cstdint>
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

// The check document "kiv.zuverur.course-check/1" of `qasm` against the
// lesson's exercise, or the failure answer with the course's message.
std::string course_check(std::string_view lesson, std::string_view qasm, std::string_view locale,
                         std::uint64_t job_bytes);

// The lesson's hint at `level` (0 counts as 1; past the last, the last), with
// the check's pointer unless `qasm` is blank; or the course's message.
std::string course_hint(std::string_view lesson, std::string_view qasm, std::uint32_t level, std::string_view locale,
                        std::uint64_t job_bytes);

}  // namespace kiv_zuverur_desktop
