// Whether one program of a discovery archive is new: the entry's program
// assessed against the known constructions, the archive's other elites and
// the specification's reference, at the specification's largest instance.
#pragma once

#include <atomic>
#include <string_view>

#include "engine/discover/archive.hpp"
#include "engine/discover/evaluator.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::discover {

// The novelty assessment of the entry named `id` (exactly), with "entry"
// and "inputs" set; "{id}: no such entry" when no entry has that id.
// `stop`, when given, is read between two programs compared and inside each
// proof: once seen set, the call fails "cancelled".
Result<Json> novelty(const Evaluator& evaluator, const Archive& archive, std::string_view id,
                     const std::atomic<bool>* stop = nullptr);

}  // namespace kiv_zuverur::engine::discover
