/*
 * Picks one hint of an exercise by level and, when the program sent with the request is not blank,
 * runs the exercise's check on it and copies the check's pointer and verdict into the same answer.
 * The lookup by id only turns the id into a position and hands on, so both entry points share one
 * path. An error from the lookup or the check is returned in place of an answer, hint included.
 */
#include "engine/course/hint.hpp"

#include <string>
#include <vector>

#include "engine/course/check.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::course {

namespace {

std::vector<std::string> hints_in(const Json& exercise, std::string_view locale) {
  std::vector<std::string> hints;
  const Json& listed = json::member_or_null(json::member_or_null(exercise, "hints"), locale);
  if (listed.is_array()) {
    for (const Json& entry : listed) {
      if (entry.is_string()) hints.push_back(entry.get<std::string>());
    }
  }
  return hints;
}

bool blank_program(std::string_view text) { return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos; }

}  // namespace

Result<Json> hint_at(const Position& at, std::string_view qasm, std::uint32_t level, std::uint64_t job_bytes,
                     std::string_view requested) {
  const std::string_view in = locale(requested);
  const Json& exercise = at.lesson().exercise;
  const std::vector<std::string> hints = hints_in(exercise, in);
  const std::uint64_t asked = level == 0 ? 1 : level;
  const std::uint64_t of = hints.size();
  // Level 7 of 3 hints gives 3, and level 0 has become 1 by now. With no hints at all this is 0,
  // which is why the answer tests for 0 before it indexes with given - 1.
  const std::uint64_t given = asked > of ? of : asked;

  Json pointer = nullptr;
  Json passed = nullptr;
  if (!blank_program(qasm)) {
    KIV_TRY(const Json checked, check_exercise_as(exercise, at.lesson().id, qasm, job_bytes, in));
    pointer = json::member_or_null(checked, "pointer");
    passed = json::member_or_null(checked, "passed");
  }

  Json answer = Json::object();
  answer["lesson"] = at.lesson().id;
  answer["locale"] = in;
  answer["level"] = given;
  answer["of"] = of;
  answer["label"] = say(in, "hint.of", {{"level", std::to_string(given)}, {"of", std::to_string(of)}});
  answer["hint"] = given == 0 ? std::string() : hints[given - 1];
  answer["more"] = asked < of;
  answer["pointer"] = std::move(pointer);
  answer["passed"] = std::move(passed);
  return answer;
}

Result<Json> hint(std::string_view id, std::string_view qasm, std::uint32_t level, std::uint64_t job_bytes,
                  std::string_view requested) {
  KIV_TRY(const Position at, find(id));
  return hint_at(at, qasm, level, job_bytes, requested);
}

}  // namespace kiv_zuverur::engine::course
