// Classical shortcuts: what each exact classical route to a program's results
// would cost, with the cheapest named.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string_view>

namespace kiv_zuverur::engine::shortcuts {

using Json = nlohmann::ordered_json;

// The route-cost report of a program text; `thorough` asks for the more
// thorough order searches. A program that does not read gives
// {"ok": false, "error": message}. Never fails otherwise.
Json shortcuts(std::string_view qasm, bool thorough);

}  // namespace kiv_zuverur::engine::shortcuts
