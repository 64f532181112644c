#include "engine/verdict.hpp"

#include <nlohmann/json.hpp>

#include "engine/refusal.hpp"

namespace kiv_zuverur::engine::verdict {

bool asked(const Json& request) {
  if (!request.is_object()) return false;
  const auto intent = request.find("intent");
  if (intent != request.end() && !intent->is_null()) return true;
  const auto v = request.find("verdict");
  return v != request.end() && v->is_boolean() && v->get<bool>();
}

Result<std::vector<Json>> intents(const Json&) {
  // least form: intents are not read yet; every stated intent is refused
  // until the intent checks exist.
  return Error{refusal::tag("intent: intent checks are not built yet; run the job without \"intent\"", "J020")};
}

Status fit(const std::vector<Json>&, std::uint32_t) {
  // least form: intents are not checked against a program yet.
  return Error{refusal::tag("intent: intent checks are not built yet; run the job without \"intent\"", "J020")};
}

Result<std::uint64_t> intent_memory_in(const registry::Registry&, const Json&, bool, std::uint32_t, std::uint64_t,
                                       const Json&) {
  // least form: the intent checks are not built yet, so what one takes is
  // not known; no intent reads in this build, so none is planned for.
  return Error{refusal::tag("intent: intent checks are not built yet; run the job without \"intent\"", "J020")};
}

Result<Json> of_run_in(const Json&, const Json&, std::uint64_t) {
  // least form: the intent checks are not built yet; a job that asks for a
  // verdict is refused rather than returned without one.
  return Error{refusal::tag("intent: intent checks are not built yet; run the job without \"intent\" or \"verdict\"",
                            "J020")};
}

}  // namespace kiv_zuverur::engine::verdict
