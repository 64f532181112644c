// The background command answer: carries an assistant's answer text and a
// request about it to the engine's answer layer, with the job's memory budget
// and the person's signing key, and answers the layer's result.
#pragma once

#include <string>
#include <string_view>

#include "main/state.hpp"

namespace kiv_zuverur_desktop {

// The operation `op` on the argument document `args` (JSON text): its result
// as compact JSON, or {"error": …}. `state` is the body's own copy.
std::string answer(std::string_view op, std::string_view args, const Velmora& state);

}  // namespace kiv_zuverur_desktop
