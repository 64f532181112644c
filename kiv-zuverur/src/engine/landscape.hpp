// Landscape answers as the engine's verifiers see them: the problems of a
// sealed answer and the statement of what was recomputed from it.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kiv_zuverur::engine::landscape {

using Json = nlohmann::ordered_json;

// The problem sentences of a landscape answer (the result, its receipt
// included) for its request; empty when it is well formed. Never fails.
std::vector<std::string> answer_problems(const Json& request, const Json& answer);

// The landscape statement: an object whose "problems" are the sentences
// given and whose "recomputed" is null, or an object of booleans "energy"
// and "plan" saying whether what it recomputes agrees with the answer.
Json statement(const Json& request, const Json& answer, const std::vector<std::string>& problems);

}  // namespace kiv_zuverur::engine::landscape
