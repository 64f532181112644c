// Provider jobs as the engine's verifiers see them: the check that a sealed
// result is a sound provider result for its request, and what a provider's
// provenance word says about the class of its counts.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv_zuverur::engine::provider {

using Json = nlohmann::ordered_json;

// What the provider job check finds: its problem codes, each at most once,
// and for a provider result the record of what it recomputed.
struct Checked {
  std::vector<std::string> problems;
  std::optional<Json> record;
};

// Checks a job result (without its "receipt") against its request. A result
// whose "method" is not "provider" gets no record, and the code
// "provider_class" when its accuracy class claims a provider's ("measured"
// or "simulated"). Never fails.
Checked check(const Json& request, const Json& result);

// The accuracy class of a provider's counts by its provenance word:
// "measured" for exactly "silicon"; "simulated" for "simulator" or
// "emulator", alone or before a colon and a name; none for anything else
// (other words, other letter case, the empty text).
std::optional<std::string_view> class_of_provenance(std::string_view provenance);

}  // namespace kiv_zuverur::engine::provider
