// A checked rewrite written into the person's own program text: the line
// edits that make the step's change where its gates were written, keeping
// their spelling, angles, operands, indentation and comments where it can.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/editor/line_edits.hpp"
#include "engine/rewrite/step.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::rewrite {

// The phase angle of a diagonal phase gate as program text: z "pi", s
// "pi/2", sdg "-pi/2", t "pi/4", tdg "-pi/4", p its own parameter text as
// written (none without one); none for every other kind.
std::optional<std::string> angle_text(qasm::Kind kind, std::optional<std::string_view> params);

// The edits of `source_lines` (the text cut as editor::lines_of cuts it)
// that write
// the step, `op_lines` holding each op's 1-based source line (0 for none);
// none when a gate the step rewrites is not the one simple statement of its
// line, or its new line cannot be written from the old ones. The edits are
// a proposal: the caller reads the edited text back to see that it is the
// step's circuit.
std::optional<std::vector<editor::Edit>> edits(std::span<const qasm::Op> ops, std::span<const std::size_t> op_lines,
                                                 std::span<const std::string_view> source_lines, const Step& step);

}  // namespace kiv_zuverur::engine::rewrite
