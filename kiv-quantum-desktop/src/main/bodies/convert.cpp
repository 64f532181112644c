#include "main/bodies/convert.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "engine/formats/convert.hpp"
#include "engine/formats/mod.hpp"
#include "engine/refusal.hpp"
#include "engine/catalog/registry.hpp"
#include "json.hpp"
#include "main/frame/background.hpp"
#include "main/frame/json_argument.hpp"
#include "main/frame/refusal_answer.hpp"

namespace kiv_zuverur_desktop {

ArgumentReading<kiv_zuverur::json::Json> conversion_request(std::string_view request) {
  auto read = json_argument(request);
  if (read) return std::move(read).value();
  if (written_twice(read.error())) return Refused{refusal_answer(read.error())};
  kiv_zuverur::Error message = kiv_zuverur::Error::wrapped("the request is not JSON: ", read.error());
  // A text nested past the bound is refused for its depth before it is
  // read: a conversion request that does not read, coded as the request's
  // other faults are. A text that is not JSON stays uncoded.
  const bool too_deep = !kiv_zuverur::json::text_nesting_within(request, kArgumentNesting).ok();
  return Refused{refusal_answer(too_deep ? kiv_zuverur::engine::refusal::tag(std::move(message), "J003") : message)};
}

std::string convert(std::string_view request) {
  return answer_of_reading(conversion_request(request), [](JsonDocument read) { return convert(read); });
}

std::string convert(JsonDocument request) {
  namespace engine = kiv_zuverur::engine;
  auto converted = engine::formats::convert_json_in(engine::registry::builtins(), request.value, body_stop());
  if (body_cancelled()) return cancelled_answer();
  if (!converted) return refusal_answer(converted.error());
  return kiv_zuverur::json::dump(*converted);
}

Routing convert_route(std::string_view request) {
  namespace formats = kiv_zuverur::engine::formats;
  if (request.size() > kConvertAtOnceBytes) return AsBlockingTask{};
  // A request the conversion refuses before its program is read is answered
  // at once, by that refusal.
  auto value = json_argument(request);
  if (!value) return AtOnce{};
  const auto& registry = kiv_zuverur::engine::registry::builtins();
  auto read = formats::read_request(registry, *value);
  if (!read) return AtOnce{};
  const auto work = formats::request_work(registry, *read, kConvertWorkAtOnce / formats::kConversionStepWork);
  return blocking_if(!work || *work > kConvertWorkAtOnce);
}

}  // namespace kiv_zuverur_desktop
