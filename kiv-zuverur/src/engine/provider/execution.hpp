// The execution record of a provider job: for each of the five steps a
// provider may take on its own account (error mitigation, twirling,
// dynamical decoupling, remapping qubits, optimising the circuit) whether it
// was turned off, on, left to the provider's default, or is unknown, and who
// says so. A client states the record of the request it built; a provider
// may state its own; the check reads any record from outside.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv_zuverur::engine::provider {

using Json = nlohmann::ordered_json;

// The five steps' words in the order mitigation, twirling, decoupling,
// remapping, optimisation.
using StepWords = std::array<std::string_view, 5>;

// The record a client states for the request `body` it sent: "stated_by"
// "client", "sent" with the body's member names (ascending) and the values
// found at `pointers` (RFC 6901) plus the `extra` setting, "verbatim",
// "note", then the five words. Pointers that find nothing are left out.
Json client_execution(const Json& body, const std::vector<std::string>& pointers,
                      const std::optional<std::pair<std::string, Json>>& extra, const StepWords& words, bool verbatim,
                      std::string_view note);

// None for a sound execution record; else its first fault as a sentence.
std::optional<std::string> execution_problem(const Json& record);

}  // namespace kiv_zuverur::engine::provider
