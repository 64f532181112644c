// An instruction-properties target read as a device target: each instruction
// with the qubit tuples it acts on, their durations in seconds and errors,
// and per-qubit relaxation times and frequencies.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/targets/mod.hpp"

namespace kiv_zuverur::engine::targets::importer {

Result<Target> instruction_target(const Json& document);

// A tuple name such as "(0, 1)", "[0,1]", "(0,1,)" or "0 1" as its qubits;
// "()" is the empty tuple. Refused (with no message of its own; the caller
// names the instruction) when a piece is not an unsigned decimal integer.
Result<std::vector<std::uint64_t>> qargs(std::string_view tuple);

}  // namespace kiv_zuverur::engine::targets::importer
