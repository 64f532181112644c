// The checked rewrites a program offers as edits of its own text: each step
// the rewrite engine finds, written into the source lines it came from, read
// back, and listed only when the edited text is, gate for gate, the circuit
// the step makes.
#pragma once

#include <string_view>

#include "json.hpp"

namespace kiv_zuverur::engine::rewrite {

// One of four answers, never a failure:
// - a program with integer inputs: {"ok": true, "options": [], "note"} (a
//   generator: rewrite the circuit it writes out);
// - a text that does not read: {"ok": false, "unread": the reader's message};
// - a program that measures midway, resets or branches: {"ok": true,
//   "options": [], "note"};
// - otherwise {"ok": true, "options": rows}, each row {"id", "rule", "why",
//   "gates", "lines", "result"}, the id the rule and the step's source lines
//   ("cancel:3,4"), listed once, in the order of the position its step was
//   found at.
json::Json options(std::string_view source);

}  // namespace kiv_zuverur::engine::rewrite
