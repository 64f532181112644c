// Program equivalence: whether two programs are the same circuit, answered
// as a small JSON object that says what was found, how and why.
#pragma once

#include <string_view>

#include "json.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}

namespace kiv_zuverur::engine::equiv {

// {"verdict", "how", "why"} (and "global_phase" or "steps" where a rung
// writes them) for two programs. Never fails: "unchecked" is an answer.
json::Json equivalent_programs(const qasm::Program& first, const qasm::Program& second);

// The same for two program texts, both read without inputs; a text that does
// not read answers "unchecked" by "none", naming the first that fails.
json::Json equivalent(std::string_view first, std::string_view second);

}  // namespace kiv_zuverur::engine::equiv
