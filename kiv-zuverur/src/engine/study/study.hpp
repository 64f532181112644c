// The sealed research-study protocol: protocols, assignments, probes, sealed
// records and their analysis.
#pragma once

#include <atomic>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "result.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur::engine::study {

// Runs one study operation by its exact name (seal_protocol, open_protocol,
// check_protocol, assign, flags, measures, probes, ownership_items,
// score_probe, seal_record, measure, cohort) on the arguments; what it seals
// is signed with `key`. Another name: "{name}: no such call on the study;
// the calls are ..." (the twelve names).
// A required argument that is missing (or arguments that are not an object)
// is "{name}: give \"{member}\" [J001]", except for the two sealing calls,
// which say "give \"protocol\" [J001]" and "give \"record\" [J001]". Arguments are looked up
// in order and each used before the next is looked up.
//
// `stop`, when given, ends "measure" and "cohort" between two units of
// their work: once seen set, the call fails "cancelled".
Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json& args,
                                    const sig::SigningKey& key, const std::atomic<bool>* stop = nullptr);

}  // namespace kiv_zuverur::engine::study
