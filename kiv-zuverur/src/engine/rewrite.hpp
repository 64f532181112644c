// Checked rewrites of a circuit: the rewrites a program offers, applied,
// explained, or used to prove two programs equal.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}

namespace kiv_zuverur::engine::rewrite {

// Runs one rewrite operation by its exact name (options, explain, simplify,
// apply, prove) on the arguments. Another name: "{name}: no such call on the
// rewrites"; a required member missing: "{name}: give \"{key}\"".
Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json& args);

// Proves two programs equal by rewriting the first followed by the second's
// inverse down to nothing: {"verdict": "equivalent", "how": "rewrites",
// "why", "steps"}. Nothing means not proved, never different; it is also the
// answer, without rewriting, when either program measures midway, their
// qubit counts or readouts differ, or they hold more than 8192 gates together.
std::optional<nlohmann::ordered_json> prove(const qasm::Program& a, const qasm::Program& b);

}  // namespace kiv_zuverur::engine::rewrite
