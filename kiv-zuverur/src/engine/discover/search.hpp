// The seeded search: it picks one of the archive's elites, edits its text
// once or twice (`mutate`) and submits the result, until the archive has
// judged the number of new candidates asked for or too many attempts have
// been made. With the same specification, archive, seed and number, two
// searches submit the same candidates and keep the same entries; only the
// archive's seconds depend on the clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/discover/archive.hpp"
#include "engine/discover/evaluator.hpp"
#include "result.hpp"

namespace kiv_zuverur::sig {
class SigningKey;
}

namespace kiv_zuverur::engine::discover {

// The most evaluations one search may be asked for.
inline constexpr std::uint64_t kMostEvaluations = 1'000'000;

// The attempts a search of `evaluations` may make: max(1000, 20 × N),
// saturating. An attempt whose text was seen before costs no evaluation.
std::uint64_t attempt_limit(std::uint64_t evaluations);

// Runs the search on `archive` in place, sealing every kept entry with
// `key`; returns the ids it kept, in order. Refused before any attempt when
// more than kMostEvaluations are asked for or the archive has no elite.
// `cancel`, when given, is read between candidates: once set, the search
// stops and the archive holds what it has found so far.
Result<std::vector<std::string>> search(const Evaluator& evaluator, Archive& archive, std::uint64_t seed,
                                        std::uint64_t evaluations, const sig::SigningKey* key,
                                        const std::atomic<bool>* cancel = nullptr);

}  // namespace kiv_zuverur::engine::discover
