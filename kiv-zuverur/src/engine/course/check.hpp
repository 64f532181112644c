// The exercise check: a learner's program run once per case of an exercise,
// each run judged by the engine's verdict on the exercise's intent, the
// exercise's constraints checked on the programs as run, and the whole told
// in the learner's locale as "kiv.zuverur.course-check/1".
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/course/measure.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::course {

using Json = nlohmann::ordered_json;

// One case of an exercise: its name as given (null when the exercise has no
// cases), its inputs and the intent its run is judged by.
struct Case {
  Json name;
  CaseInputs inputs;
  Json intent;
};

// The cases in document order; an exercise without a "cases" list has one
// case of its own intent and no inputs.
std::vector<Case> cases_of(const Json& exercise);

// The job request of one case: the exercise's own job settings, the program
// and the intent, and 16 shots from seed 1 unless the exercise says otherwise.
Json case_request(const Json& exercise, const std::string& text, const Json& intent);

// Checks `qasm` against an exercise, planning every run within `job_bytes`.
// Whatever the program or the exercise holds ends up in the document, so it
// always answers one.
Result<Json> check_exercise_as(const Json& exercise, std::string_view lesson, std::string_view qasm,
                               std::uint64_t job_bytes, std::string_view locale);

// The check of the built-in course's lesson `id`; the lookup's message when
// there is no such lesson.
Result<Json> check(std::string_view id, std::string_view qasm, std::uint64_t job_bytes, std::string_view locale);

}  // namespace kiv_zuverur::engine::course
