// The LaTeX (TikZ) picture of a circuit layout.
#pragma once

#include <string>

#include "json.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::latex {

// The layout (`draw::layout`) as one TikZ picture.
Result<std::string> circuit(const json::Json& layout);

}  // namespace kiv_zuverur::engine::latex
