// A program described in plain language.
#pragma once

#include <string>

#include "result.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}

namespace kiv_zuverur::engine::describe {

// The description: what the program prepares and measures, in sentences.
Result<std::string> describe(const qasm::Program& program);

}  // namespace kiv_zuverur::engine::describe
