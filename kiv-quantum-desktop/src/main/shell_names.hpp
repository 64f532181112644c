// The two names the window shell shares with the page: the global object the
// shell defines before the page's own scripts run, and the placeholder it
// replaces with a fresh style nonce each time it serves the page. The page's
// code spells them once too (web/src/shell.js); a test reads both and holds
// them equal.
#pragma once

#include <string_view>

namespace kiv_zuverur_desktop::shell_names {

inline constexpr std::string_view kGlobalObject = "kivShell";
inline constexpr std::string_view kStyleNoncePlaceholder = "__KIV_STYLE_NONCE__";

}  // namespace kiv_zuverur_desktop::shell_names
