// Checked rewrites of a circuit: the rewrites a program offers, applied,
// explained, or used to prove two programs equal.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "engine/rewrite/budget.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}

namespace kiv_zuverur::engine::rewrite {

// The most gates the two programs of a proof by rewriting hold together.
inline constexpr std::size_t kMostProofGates = 8192;

// Runs one rewrite operation by its exact name on the arguments (a JSON
// object; anything else has no members):
// - "options" {"qasm"}: the answer of rewrite::options;
// - "apply" {"id", "qasm"}: {"result", "why"} of the option with that id;
// - "prove" {"a", "b", "inputs"}: the proof by rewriting, or {"verdict":
//   "unproved", "how": "rewrites", "why"};
// - "simplify" {"qasm", "inputs"}: {"steps", "gates", "result"};
// - "explain" {"a", "b", "inputs"}: the answer of explain.
// Failures: "{name}: no such call on the rewrites; the calls are ..."
// (the five names), "{name}: give
// \"{key}\"", "inputs: {cause}", "{key} does not read: {reader's message}"
// and "{id}: no such rewrite of this program". Within `limits`: each
// rewriting is priced from the programs read before it starts (the programs
// twice, the proof cache, the text it answers), and refused as `over_memory`
// when that passes the memory allowed, as is one whose steps pass it while
// it runs; "cancelled" once the stop flag is seen set.
Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json& args,
                                    const Limits& limits = {});

// How two programs relate once both are simplified with one checker:
// {"ok": true, "found", "reordered", "a_steps", "b_steps", "gates": [a's op
// count, b's op count], "form": the op count of a's simplified form}. Found
// when, with the same qubits and readout, the simplified forms are gate for
// gate the same up to the order of gates on disjoint qubits, or (reordered
// too) when one rewrites into the other.
nlohmann::ordered_json explain(const qasm::Program& a, const qasm::Program& b);

// Proves two programs equal by rewriting the first followed by the second's
// inverse down to nothing: {"verdict": "equivalent", "how": "rewrites",
// "why", "steps"}. Nothing means not proved, never different; it is also the
// answer, without rewriting, when either program measures midway, their
// qubit counts or readouts differ, or they hold more than 8192 gates together.
std::optional<nlohmann::ordered_json> prove(const qasm::Program& a, const qasm::Program& b);

// prove within `limits`, its failures those of `call` under "prove".
Result<std::optional<nlohmann::ordered_json>> prove_within(const qasm::Program& a, const qasm::Program& b,
                                                           const Limits& limits);

}  // namespace kiv_zuverur::engine::rewrite
