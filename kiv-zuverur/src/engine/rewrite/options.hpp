// The checked rewrites a program offers as edits of its own text: each step
// the rewrite engine finds, written into the source lines it came from, read
// back, and listed only when the edited text is, gate for gate, the circuit
// the step makes.
#pragma once

#include <cstdint>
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

// The most rewrites found at one gate in practice: a gate that does
// nothing is dropped, merged with the next and carried through it to the
// one after, three rows (a gate may offer a few more, one for each gate
// after it on one of its qubits; most offer none to two).
inline constexpr std::uint64_t kOptionsAtAGate = 3;

// What listing the options of a text of `bytes` bytes and `gates` gates may
// cost, in units of about a nanosecond of the release build (as measured):
// the search at each gate, about 10 µs, and kOptionsAtAGate rows a gate,
// each the whole text edited, read back, compared with the circuit its step
// makes and written out in the answer, about 200 ns a byte of the text.
std::uint64_t options_work(std::uint64_t gates, std::uint64_t bytes);

}  // namespace kiv_zuverur::engine::rewrite
