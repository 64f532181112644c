// Finds the window shell's module beside the executable and opens the window
// through it. Only the application role calls this, so the job process and
// the sub-commands never load GTK or the web view.
#pragma once

#include <filesystem>
#include <string>

#include "main/frame/state.hpp"
#include "main/shell/app_config.hpp"

namespace kiv_zuverur_desktop::window_module {

// The module's file name; it is built into the executable's folder.
inline constexpr const char* kFileName = "libvelmora_window.so";

// Where the module of the running executable lies.
std::filesystem::path path_beside(const std::filesystem::path& executable);

// Loads the module and runs the window until it closes, then ends the
// process with the window's exit status (background bodies still running end
// with it). Returns only when the module (and with it GTK or the web view)
// cannot be loaded: 101, with the reason on the standard error.
int open(Velmora state, const AppConfig& config, bool allow_automation);

// Says a failure that stops the application before its window in a message
// window (`headline`, then `detail`) and returns once the person has closed
// it. Only where a display is named (DISPLAY or WAYLAND_DISPLAY) is the module
// loaded; without one, or when the module or GTK cannot start, nothing is
// shown and nothing said: the caller has said it on the standard error.
// Main thread only, before the window. True when the module was loaded: the
// process then ends with `std::_Exit`, as after the window, since the
// toolkit's threads may outlive the call.
bool say(const std::string& headline, const std::string& detail);

}  // namespace kiv_zuverur_desktop::window_module
