// The assistant's correctness record, kept by the interface: "record" checks
// and normalises one entry before it is kept, "corpus" turns the whole
// record into a conformance bundle of the answers that were not checked as
// holding or that the person rejected. Both are pure functions of their
// argument: nothing is read, kept or signed here.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string_view>

#include "result.hpp"

namespace kiv_zuverur::engine::telemetry {

// Runs "record" ({"fields": entry}) or "corpus" ({"records": [entry, …]}).
// A record whose arguments or fields are no object is refused "a record is
// an object [J003]", one without fields the same with [J001].
Result<nlohmann::ordered_json> call(std::string_view op, const nlohmann::ordered_json& args);

// A code whose row says its subject failed: a J code of kind refused or
// dropped, or a Q code of kind refused.
bool failure(std::string_view code);

}  // namespace kiv_zuverur::engine::telemetry
