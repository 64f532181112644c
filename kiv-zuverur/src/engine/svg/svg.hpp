// The SVG picture of a circuit layout: one standalone document with its own
// style sheet, a named wire per qubit, a group per operation with a tooltip
// title, and notes under the wires for conditions and for columns left out.
#pragma once

#include <cstdint>
#include <string>

#include "json.hpp"

namespace kiv_zuverur::engine::svg {

// The layout (`draw::layout`) of a program of `qubits` qubits as one SVG
// document without line breaks. Never fails: members of the wrong type read
// as empty, and at most the first 400 columns are drawn.
std::string circuit(const json::Json& layout, std::uint32_t qubits);

}  // namespace kiv_zuverur::engine::svg
