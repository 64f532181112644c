// Verification of a sealed set, which checks each stored item as a sealed
// job: it sits with the job checks, above the set format it reads.
#pragma once

#include <atomic>
#include <nlohmann/json.hpp>

namespace kiv_zuverur::engine::sets {

using Json = nlohmann::ordered_json;

// Verifies a sealed set {"request", "result"}: its receipt over the request
// and the head ("signed"), its items derived again from the request
// ("derived", tried only when signed), every stored item as a sealed job with
// its Merkle proof ("items_sealed"), and the root recomputed over all leaves
// ("root"). Answers {"valid", "signed", "derived", "items", "items_sealed",
// "root", "key"}, "key" being the set receipt's "key" as stored. Never fails:
// every defect shows as a false member. The canonical writer under it
// recurses, so callers give it documents nested less than 128 levels deep,
// as the strict reader and `job::check` both ensure. `stop`, when given, is
// read between two items: once seen set, what was left unchecked is false,
// and the caller that gave the flag reads nothing into the answer.
Json verify(const Json& document, const std::atomic<bool>* stop = nullptr);

}  // namespace kiv_zuverur::engine::sets
