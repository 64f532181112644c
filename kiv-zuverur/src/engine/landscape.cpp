#include "engine/landscape.hpp"

namespace kiv_zuverur::engine::landscape {

std::vector<std::string> answer_problems(const Json&, const Json&) {
  // least form: the landscape emulator is not built yet; an answer is never
  // passed unchecked.
  return {"this build has no landscape checks, so this answer cannot be checked"};
}

Json statement(const Json&, const Json&, const std::vector<std::string>& problems) {
  // least form: nothing of the answer is recomputed until the landscape
  // emulator is built.
  Json made = Json::object();
  made["problems"] = problems;
  made["recomputed"] = nullptr;
  return made;
}

}  // namespace kiv_zuverur::engine::landscape
