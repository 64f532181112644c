// Finds the window shell's module beside the executable and opens the window
// through it. Only the application role calls this, so the job process and
// the sub-commands never load GTK or the web view.
#pragma once

#include <filesystem>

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

}  // namespace kiv_zuverur_desktop::window_module
