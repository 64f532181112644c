// The grammar of an exercise document: what it asks (job, intents, cases,
// constraints), its bounds and its programs, each check answering the first
// fault as a message that starts with the label of where it is.
#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur::engine::course {

using Json = nlohmann::ordered_json;

// The reader's standard gates, the only names a constraint may use.
inline constexpr std::array<std::string_view, 33> kGateNames = {
    "id", "x",  "y",  "z",   "h",   "s",   "sdg", "t",   "tdg", "sx",  "sxdg", "rx",  "ry",   "rz", "p",   "u", "cx",
    "cy", "cz", "ch", "cp",  "crx", "cry", "crz", "cu",  "swap", "iswap", "rxx", "ryy", "rzz", "ccx", "ccz", "cswap"};

// The critique's smell kinds and the resource estimate's counts, in the
// order the messages list them.
inline constexpr std::array<std::string_view, 5> kSmellKinds = {"cancels", "merges", "does_nothing", "idle",
                                                                "unmeasured"};
inline constexpr std::array<std::string_view, 5> kEstimateCounts = {"toffolis", "t_gates", "rotations",
                                                                    "logical_qubits", "t_states"};

// A program given as one text or as a list of its lines, as one text: each
// line followed by a newline, the last too; a string unchanged.
Result<std::string> program_text(const Json& value, std::string_view label);

// The exercise's "cases", or null when it is missing or null.
const Json* present(const Json& exercise);

// Checks what the exercise asks: its job, its intents and cases, and its
// constraints. It keeps nothing.
Status asks(const Json& exercise, std::string_view id);

// Checks an intent member with the verdict's reader: at most 8 intents.
Status intent_list(const Json& value, std::string_view label);

// Checks a bound {"min": n, "max": n} with either or both.
Status bound(const Json& value, std::string_view label);

// Checks a bound that must be {"max": n} alone.
Status at_most(const Json& value, std::string_view label);

// Reads and checks one lesson's exercise document against the id the course
// names, with its programs made single texts in place.
Result<Json> exercise_of(std::string_view id, std::string_view text);

}  // namespace kiv_zuverur::engine::course
