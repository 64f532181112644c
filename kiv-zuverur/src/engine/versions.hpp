// A program's version history, kept by the interface as the document
// {"versions": [...]} and sent with every call.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "result.hpp"
#include "sig.hpp"

namespace kiv_zuverur::engine::versions {

// Runs one history operation by its exact name (start, commit, log, changes,
// propose, apply, merge, attest, check_job, blame) on the arguments; versions
// it records are sealed with `key`. Another name: "{name}: no such call on a
// history".
Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json& args,
                                    const sig::SigningKey& key);

}  // namespace kiv_zuverur::engine::versions
