// The step debugger's one entry point: a call by name with a JSON object of
// arguments. "step" walks one path of the program to the position, the end
// or the source line asked for and answers the probe there; "branches"
// answers the tree of every path through its measurements.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/debug/prepare.hpp"
#include "engine/debug/probe.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::debug {

// The most entries a step answer lists of amplitudes or outcomes.
inline constexpr std::uint32_t kMostTop = 65536;

// Runs the debugger call `name` (compared exactly) on `args`. A step walk
// that its program shows to pass the path's limit is refused before the
// program's per-operation data is built. `stop`, when given and set, ends
// either call's walk between two steps.
Result<Json> call(std::string_view name, const Json& args, const std::atomic<bool>* stop = nullptr);

// The probe a step request asks for: "top", "qubits" and "cut" from its
// "probe" object, "length" and "outline" from the request itself.
Result<Probe> read_probe(const Json& args);

}  // namespace kiv_zuverur::engine::debug
