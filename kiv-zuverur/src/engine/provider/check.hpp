// The check of a provider job's result against its request: everything that
// can be re-derived without the provider (which provider was asked, the
// shots, the class its provenance allows, whether the counts add up, the
// shape of its blocks, what this system's client sends to that kind of
// provider, the compiled program's digest, whether a priced run was
// confirmed), and a reading of how the result is to be read. `check` itself
// is declared with the provider request form; these are its parts.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/provider/provider.hpp"
#include "engine/provider/execution.hpp"

namespace kiv_zuverur::engine::provider {

// A JSON number whose value as a double is finite, has no fractional part
// and is at least `minimum`.
bool whole(const Json& value, double minimum);

// A string of exactly 64 characters 0-9 and a-f.
bool hex64(const Json& value);

// Whether every physical qubit the compiled program uses has a name in its
// "qubit_names": each "$n" of its text, its layout and its final layout. A
// block without names passes, except when the client of a kind that always
// names its qubits states the execution.
bool names_ok(const Json& compiled, std::optional<std::string_view> kind, std::optional<std::string_view> stated_by);

// The execution record this system's client states for one kind of provider,
// without its note.
Json kind_record(const std::vector<std::string_view>& fields, Json settings, bool verbatim, const StepWords& words);

}  // namespace kiv_zuverur::engine::provider
