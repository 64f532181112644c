// Classical shortcuts: what each exact classical route to a program's results
// would cost, with the cheapest named.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

#include "text.hpp"

namespace kiv_zuverur::engine::shortcuts {

using Json = nlohmann::ordered_json;

struct Route;

// A size in bytes as the report writes it ("1.5 KiB", "128 bytes").
using kiv_zuverur::text::bytes_text;

// The route-cost report of a program text, read as a job reads it;
// `thorough` asks for the more thorough order searches and the contraction
// search. A program that does not read gives {"ok": false, "error": the
// reader's message}. Never fails otherwise.
Json shortcuts(std::string_view qasm, bool thorough);

// The report of routes already priced for a program of `qubits` qubits and
// `gates` ops: every route, the cheapest per kind of output, the summary
// sentence, the reference rate and the note. `routes` holds the six routes
// in their fixed order.
Json report(std::uint32_t qubits, std::uint64_t gates, bool thorough, const std::vector<Route>& routes);

}  // namespace kiv_zuverur::engine::shortcuts
