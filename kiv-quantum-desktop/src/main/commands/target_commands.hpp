// The quick commands of the device pane: targets (the built-in and the
// person's kept targets, each summarised), target (one target resolved from a
// name, a path or pasted JSON) and target_place (a program placed on a target
// without running it). Each answers one compact JSON text; a failure is
// {"error": message}.
#pragma once

#include <string>
#include <string_view>

#include "main/frame/at_once.hpp"

namespace kiv_zuverur_desktop {

// {"targets": built-in summaries, "yours": one entry per kept name,
// "kept_in": the target folder, or null}. Never fails.
std::string targets();

// {"summary", "view", "document"} of the target `spec` gives: JSON object
// text (first non-blank character "{"), else a name or path, trimmed.
std::string target(std::string_view spec);

// The target record of the run of `qasm` prepared on `target_json` (a JSON
// string naming a target, or a target document or device description).
std::string target_place(std::string_view qasm, std::string_view target_json);

// The largest program (and target text, within the same bytes) `target_place`
// places at once: the placement compiles the program for the target, routes
// it and checks the result against the program. Above it, a blocking task.
inline constexpr ProgramBound kPlaceAtOnce{262'144, kEveryQubit, 2'000, 20'000};
Routing target_place_route(std::string_view qasm, std::string_view target_json);

}  // namespace kiv_zuverur_desktop
