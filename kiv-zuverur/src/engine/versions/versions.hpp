// A program's version history, kept by the interface as the document
// {"versions": [...]} and sent with every call.
#pragma once

#include <atomic>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "result.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur::engine::versions {

// Runs one history operation by its exact name (log, start, commit, merge,
// propose, apply, changes, blame, attest, check_job) on the members of the
// argument object; versions it records are sealed with `key`, which is only
// borrowed. Start, commit and merge hand the grown history back whole; the
// engine keeps nothing between calls. Another name: "{name}: no such call on
// a history; the calls are ..." (the ten names); a member missing or of the wrong kind: "{name}: give \"{key}\" [J001]"
// or "{name}: {key}: {fault}".
//
// Besides the members each call reads, log and check_job take "signer", a
// did:key: a version sealed by another key is then one of the problems.
//
// `stop`, when given, is read between two versions of a walk over the
// history (its verification, the attribution from v0): once seen set, the
// call fails "cancelled".
Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json& args,
                                    const sig::SigningKey& key, const std::atomic<bool>* stop = nullptr);

}  // namespace kiv_zuverur::engine::versions
