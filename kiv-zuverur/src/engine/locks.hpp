// The person's edit locks: the lines held between "// @lock" and "// @unlock",
// and the rules a proposed edit must keep.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur::engine::locks {

// Runs one lock operation by its exact name (held, check, brief) on the
// arguments. Another name: "{name}: no such call on the rules"; a required
// member missing: "{name}: give \"{key}\"".
Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json& args);

}  // namespace kiv_zuverur::engine::locks
