// The visual editor's edits applied to a program text: a gate inserted
// before or after an operation, or an operation deleted.
#pragma once

#include <string_view>

#include "json.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::visual {

// The edited program: among its members "ok", "qasm", "edit", "gate" and
// "summary"; or why the edit cannot be made.
Result<json::Json> edit(std::string_view text, const json::Json& edit);

}  // namespace kiv_zuverur::engine::visual
