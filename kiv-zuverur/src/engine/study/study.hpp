// The sealed research-study protocol: protocols, assignments, probes, sealed
// records and their analysis.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "result.hpp"
#include "sig.hpp"

namespace kiv_zuverur::engine::study {

// Runs one study operation by its exact name (seal_protocol, open_protocol,
// check_protocol, assign, probes, score_probe, seal_record, measure, cohort,
// ownership_items) on the arguments; what it seals is signed with `key`.
// Another name: "{name}: no such call on the study".
Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json& args,
                                    const sig::SigningKey& key);

}  // namespace kiv_zuverur::engine::study
