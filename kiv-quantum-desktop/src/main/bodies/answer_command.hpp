// The background command answer: carries an assistant's answer text and a
// request about it to the engine's answer layer, with the job's memory budget
// and the person's signing key, and answers the layer's result.
#pragma once

#include <string>
#include <string_view>

#include "json.hpp"
#include "main/frame/json_argument.hpp"
#include "main/frame/state.hpp"

namespace kiv_zuverur_desktop {

// The "args" text of `answer`: "not JSON: {cause} [J001]" when it does not
// read.
ArgumentReading<kiv_zuverur::json::Json> answer_arguments(std::string_view args);

// The operation `op` on the argument document `args`: its result as compact
// JSON, or {"error": …}. `state` is the body's own copy. The form that takes
// the text answers as a call with that text does.
std::string answer(std::string_view op, JsonDocument args, const Velmora& state);
std::string answer(std::string_view op, std::string_view args, const Velmora& state);

}  // namespace kiv_zuverur_desktop
