// The learned taste model: candidate programs ranked by the person's past
// choices, the next pair to ask about, recording a choice, a profile's summary
// and a program's taste features.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur::engine::taste {

// Runs one taste operation by its exact name (rank, next, summary, choose,
// features) on the arguments, which may carry "task", "inputs" and "profile".
// Another name: "{name}: no such call on the taste model; the calls are
// rank, next, summary, choose and features".
Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json& args);

}  // namespace kiv_zuverur::engine::taste
