#include "main/convert.hpp"

#include <nlohmann/json.hpp>

#include "engine/formats/mod.hpp"
#include "engine/refusal.hpp"
#include "engine/registry/mod.hpp"
#include "json.hpp"
#include "main/json_argument.hpp"
#include "main/refusal_answer.hpp"
#include "main/state.hpp"

namespace kiv_zuverur_desktop {

std::string convert(std::string_view request) {
  auto read = json_argument(request);
  if (!read) {
    std::string message = "the request is not JSON: " + read.error().message;
    // A text nested past the bound is refused for its depth before it is
    // read: a conversion request that does not read, coded as the request's
    // other faults are. A text that is not JSON stays uncoded.
    const bool too_deep = !kiv_zuverur::json::text_nesting_within(request, kArgumentNesting).ok();
    return refusal_answer(too_deep ? kiv_zuverur::engine::refusal::tag(std::move(message), "J003") : message);
  }
  namespace engine = kiv_zuverur::engine;
  // The read-back of what was written holds within the job's memory budget.
  auto converted = engine::formats::convert_json_in(engine::registry::builtins(), *read, memory_budget());
  if (!converted) return refusal_answer(converted.error().message);
  return kiv_zuverur::json::dump(*converted);
}

Routing convert_route(std::string_view request) { return blocking_if(request.size() > kConvertAtOnceBytes); }

}  // namespace kiv_zuverur_desktop
