#include "main/answer_command.hpp"

#include <nlohmann/json.hpp>

#include "engine/answer/eval.hpp"
#include "json.hpp"
#include "main/dispatch.hpp"
#include "main/json_argument.hpp"

namespace kiv_zuverur_desktop {

std::string answer(std::string_view op, std::string_view args, const Velmora& state) {
  auto arguments = kiv_zuverur::json::read(args);
  if (!arguments.ok()) return not_json_answer("not JSON: ", arguments.error().message);
  // The layer gets copies of its own; the key's copy wipes its secret when
  // the context is dropped at the end of this call.
  const kiv_zuverur::engine::answer::eval::Context context{state.job_bytes, state.key};
  auto result = kiv_zuverur::engine::answer::eval::call(op, arguments.value(), context);
  if (!result.ok()) return error_json(result.error().message);
  return kiv_zuverur::json::dump(result.value());
}

}  // namespace kiv_zuverur_desktop
