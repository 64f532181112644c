// The names the window shell shares with the page: the global object the
// shell defines before the page's own scripts run, the placeholder it
// replaces with a fresh style nonce each time it serves the page, and the
// shell's own calls that give a page the answer of a job its page before
// started, and tell it at once whether such a job still runs. The page
// keeps its own constant of each (web/src/shell.js), so that it builds from its
// own folder; this folder's test holds the two to the same texts.
#pragma once

#include <string_view>

namespace kiv_zuverur_desktop::shell_names {

inline constexpr std::string_view kGlobalObject = "kivShell";
inline constexpr std::string_view kStyleNoncePlaceholder = "__KIV_STYLE_NONCE__";
inline constexpr std::string_view kKeptAnswer = "kept_answer";
inline constexpr std::string_view kKeptRunning = "kept_running";

}  // namespace kiv_zuverur_desktop::shell_names
