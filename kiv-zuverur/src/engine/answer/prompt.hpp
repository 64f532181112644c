// The system prompt that teaches the model the answer language: fixed rules,
// one line per view and engine call made from the signature tables, and a
// whole example answer.
#pragma once

#include <string>

namespace kiv_zuverur::engine::answer {

// The same text on every call.
std::string prompt();

}  // namespace kiv_zuverur::engine::answer
