// The energy a version 2 hybrid WebAssembly result states, for its run and
// for each callout it called: each figure either says why no meter was read
// or gives a reading with its provenance and a declared uncertainty no
// smaller than the reading's own rounding to whole microjoules.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace kiv_zuverur::engine::wasmq2 {

using Json = nlohmann::ordered_json;

// The least declared uncertainty, in ppm of one microjoule, that a reading
// rounded to whole microjoules may state: 10^6 / sqrt(12), rounded up.
inline constexpr unsigned kRoundingPpm = 288676;

// Appends one "rule 36: " sentence to `problems` for each fault of the
// figure `value`; `name` is how the sentences call it ("the run's energy",
// "callout NAME's energy"). Never fails.
void figure(const Json& value, std::string_view name, std::vector<std::string>& problems);

// The walk of the result's "energy" member: its two members, the run's
// figure, then a figure for each callout the fuel counts and none for any
// other, in the documents' order.
void energy(const Json& result, std::vector<std::string>& problems);

}  // namespace kiv_zuverur::engine::wasmq2
