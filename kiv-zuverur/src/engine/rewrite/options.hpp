// The checked rewrites a program offers as edits of its own text: each step
// the rewrite engine finds, written into the source lines it came from, read
// back, and listed only when the edited text is, gate for gate, the circuit
// the step makes.
#pragma once

#include <string_view>

#include "engine/rewrite/budget.hpp"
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

// The same listing within `limits`. Every listed rewrite holds the whole
// rewritten program, so the listing is priced before any rewrite is looked
// for at one such row per gate beside the program as read and the proof
// cache; past the memory allowed it is refused as `over_memory` under the
// call's `name`, and so is a listing whose rows pass it while they are
// found. "cancelled" once the stop flag is seen set, between two gates or two
// rewrites.
Result<json::Json> options_within(std::string_view source, const Limits& limits, std::string_view name);

}  // namespace kiv_zuverur::engine::rewrite
