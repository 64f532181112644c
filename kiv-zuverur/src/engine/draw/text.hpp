// The circuit drawn as plain text with box-drawing characters: one wire per
// qubit, one column of cells per column of the layout, strokes joining the
// qubits of one operation, blocks of whole columns cut to a width, and the
// legend of conditions below.
#pragma once

#include <cstdint>
#include <string>

namespace kiv_zuverur::qasm {
struct Program;
}

namespace kiv_zuverur::engine::draw {

// The narrowest drawing width; a smaller one draws as this.
inline constexpr std::uint32_t kNarrowestText = 20;

// The drawing at `width` characters (raised to 20). A program without qubits
// draws as "(no qubits)" and a line feed. A column wider than the width is
// drawn alone, its lines longer than the width. Never fails.
std::string text(const qasm::Program& program, std::uint32_t width);

}  // namespace kiv_zuverur::engine::draw
