// The SVG picture of a circuit layout.
#pragma once

#include <string>

#include "json.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::svg {

// The layout (`draw::layout`) as one SVG document.
Result<std::string> circuit(const json::Json& layout);

}  // namespace kiv_zuverur::engine::svg
