// The view of one lesson in a locale: where it stands in the course, its
// texts, its starter and hints, and what its exercise asks in words.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "engine/course/mod.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::course {

// The view of the built-in course's lesson `id` in the locale `requested`
// normalises to; the lookup's or the load's message otherwise.
Result<Json> lesson(std::string_view id, std::string_view requested);

// The view of the lesson at `at`.
Json lesson_at(const Position& at, std::string_view requested);

// The locale's text of a localized value, else English's, else empty; a
// string stands for every locale, and a value of another kind reads as empty.
std::string localized_text(const Json& value, std::string_view locale);

// The case views of an exercise: {"name", "inputs", "intent" when it has one}.
Json cases_view(const Json& exercise, std::string_view locale);

}  // namespace kiv_zuverur::engine::course
