// Intent verdicts: whether a job asks for one, and the intents it states.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::verdict {

using Json = nlohmann::ordered_json;

// Whether the request asks for a verdict: its "intent" is present and not
// null, or its "verdict" is true.
bool asked(const Json& request);

// The intents a request's "intent" states: none for null, one intent object
// as a list of one, or the elements of a non-empty list, each of a form that
// reads; else refused J020 (with the intent's place when there are several).
Result<std::vector<Json>> intents(const Json& intent);

// The kind of one intent ("distribution", "equivalent", "prepares" or
// "sampled") when its members, types and ranges read, and a reference
// program reads; else the first fault, without a code.
Result<std::string> shape(const Json& intent);

// Whether the intents fit a program of `bits` classical bits: every outcome
// of a "distribution" or "sampled" intent is a string of that many bits;
// else refused J020.
Status fit(const std::vector<Json>& intents, std::uint32_t bits);

// "{} MiB": the bytes in whole MiB, rounded up (0 bytes is "0 MiB").
using text::mib;

}  // namespace kiv_zuverur::engine::verdict
