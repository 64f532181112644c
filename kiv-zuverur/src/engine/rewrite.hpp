// Checked rewrites of a circuit: the rewrites a program offers, applied,
// explained, or used to prove two programs equal.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur::engine::rewrite {

// Runs one rewrite operation by its exact name (options, explain, simplify,
// apply, prove) on the arguments. Another name: "{name}: no such call on the
// rewrites"; a required member missing: "{name}: give \"{key}\"".
Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json& args);

}  // namespace kiv_zuverur::engine::rewrite
