#include "main/bodies/answer_command.hpp"

#include <nlohmann/json.hpp>

#include "engine/answer/eval.hpp"
#include "json.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/json_argument.hpp"

namespace kiv_zuverur_desktop {

ArgumentReading<kiv_zuverur::json::Json> answer_arguments(std::string_view args) {
  return document_or_not_json("not JSON: ", args, kiv_zuverur::json::kMostNesting);
}

std::string answer(std::string_view op, std::string_view args, const Velmora& state) {
  return answer_of_reading(answer_arguments(args), [&](JsonDocument read) { return answer(op, read, state); });
}

std::string answer(std::string_view op, JsonDocument args, const Velmora& state) {
  // The layer gets copies of its own; the key's copy wipes its secret when
  // the context is dropped at the end of this call.
  const kiv_zuverur::engine::answer::eval::Context context{state.job_bytes, state.key};
  auto result = kiv_zuverur::engine::answer::eval::call(op, args.value, context);
  if (!result.ok()) return error_json(result.error().message);
  return kiv_zuverur::json::dump(result.value());
}

}  // namespace kiv_zuverur_desktop
