// The convergence monitor: over one person's history, the share the model wrote
// and whether the programs converge on the model's; across participants, how
// their designs compare.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur::engine::converge {

// Runs one monitor operation by its exact name (history, cohort) on the
// arguments, which may carry "inputs". Another name: "{name}: no such call on
// the convergence monitor".
Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json& args);

}  // namespace kiv_zuverur::engine::converge
