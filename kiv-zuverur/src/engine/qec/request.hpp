// What each error-correction request may hold, at every depth: the members of
// a threshold sweep (at circuit level or at code capacity), of a decoding (on
// a code, or on a memory experiment, a circuit or a model), of the code
// operation, and of the objects inside them (a memory experiment, a window
// decoder's options, a code's description). Each operation checks its
// request against its table before it reads a value of it, so a misspelt
// member ("memory.distanse", "shotz") is refused [J009] naming its path, and
// a member its form does not read (a code-capacity sweep's "rounds", a
// window beside the matching decoder) is said in "notes" as passed over.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::engine::qec {

// The request of operation `op` ("threshold", "decode" or "code") checked
// against its table: the notes of the members passed over, or the refusal
// [J009] of the first member its table does not know. A request that is not
// an object has no members to check; any other `op` reads none.
Result<std::vector<std::string>> read_members(std::string_view op, const nlohmann::ordered_json& request);

// The refusal an operation's request meets before it runs, as the engine
// reads it: its members, then what each operation reads first (a sweep's
// settings, the code a decoding or the code operation names), or success.
Status check_request(std::string_view op, const nlohmann::ordered_json& request);

// The operation a sealed result answered, by the members only that
// operation's result holds: "threshold" ("points"), "code" ("ok" and "code")
// or "decode" ("decoder" with "mechanisms", or a code's "syndrome"); the
// empty text for anything else.
std::string_view operation_of(const nlohmann::ordered_json& result);

}  // namespace kiv_zuverur::engine::qec
