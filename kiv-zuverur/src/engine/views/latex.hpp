// The LaTeX picture of a circuit layout: one TikZ picture, ready to paste into
// a document that loads TikZ, with a wire and a name per qubit, a node or mark
// per cell, joins for multi-qubit operations and footnote-size lines for the
// conditions and for columns left out.
#pragma once

#include <cstdint>
#include <string>

#include "json.hpp"

namespace kiv_zuverur::engine::latex {

// The layout (`draw::layout`) of a program of `qubits` qubits, read as the
// SVG picture reads it, every line ending in a line feed. Never fails; at most
// the first 400 columns are drawn.
std::string circuit(const json::Json& layout, std::uint32_t qubits);

}  // namespace kiv_zuverur::engine::latex
