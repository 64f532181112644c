#include "main/bodies/convert.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "engine/catalog/registry.hpp"
#include "engine/formats/mod.hpp"
#include "engine/refusal.hpp"
#include "json.hpp"
#include "main/frame/json_argument.hpp"
#include "main/frame/refusal_answer.hpp"

namespace kiv_zuverur_desktop {

ArgumentReading<kiv_zuverur::json::Json> conversion_request(std::string_view request) {
  auto read = json_argument(request);
  if (read) return std::move(read).value();
  std::string message = "the request is not JSON: " + read.error().message;
  // A text nested past the bound is refused for its depth before it is
  // read: a conversion request that does not read, coded as the request's
  // other faults are. A text that is not JSON stays uncoded.
  const bool too_deep = !kiv_zuverur::json::text_nesting_within(request, kArgumentNesting).ok();
  return Refused{refusal_answer(too_deep ? kiv_zuverur::engine::refusal::tag(std::move(message), "J003") : message)};
}

std::string convert(std::string_view request, std::uint64_t job_bytes) {
  return answer_of_reading(conversion_request(request),
                           [job_bytes](JsonDocument read) { return convert(read, job_bytes); });
}

std::string convert(JsonDocument request, std::uint64_t job_bytes) {
  namespace engine = kiv_zuverur::engine;
  // The read-back of what was written holds within the job's memory budget.
  auto converted = engine::formats::convert_json_in(engine::registry::builtins(), request.value, job_bytes);
  if (!converted) return refusal_answer(converted.error().message);
  return kiv_zuverur::json::dump(*converted);
}

Routing convert_route(std::string_view request) { return blocking_if(request.size() > kConvertAtOnceBytes); }

}  // namespace kiv_zuverur_desktop
