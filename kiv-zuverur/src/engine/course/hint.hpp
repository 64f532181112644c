// Graded hints: an exercise's hint at the level the learner asks for and,
// when the learner's program comes along, the check's next step for it.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "engine/course/mod.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::course {

// The hint of the lesson at `at` at `level` (raised to 1, lowered to the
// last hint); a program that is not blank is checked within `job_bytes`.
Result<Json> hint_at(const Position& at, std::string_view qasm, std::uint32_t level, std::uint64_t job_bytes,
                     std::string_view requested);

// The same for the built-in course's lesson `id`; the lookup's message when
// there is no such lesson.
Result<Json> hint(std::string_view id, std::string_view qasm, std::uint32_t level, std::uint64_t job_bytes,
                  std::string_view requested);

}  // namespace kiv_zuverur::engine::course
