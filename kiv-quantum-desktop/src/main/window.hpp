// The native window that shows the web interface: one GTK window holding one
// web view, the interface served under the own custom scheme, and the command
// bridge through which the page's `core.invoke` reaches the dispatcher.
#pragma once

#include <string>

#include "main/frame/state.hpp"
#include "main/shell/app_config.hpp"

namespace kiv_zuverur_desktop {

// Builds the window shell around the application state and runs its event
// loop on this thread until the window is closed; gives the process's exit
// status: 0 once the window has closed, 101 when GTK or the web view cannot
// start. `allow_automation` lets a WebDriver session drive the window; it is
// set only by the explicit command-line argument.
int open_window(Velmora state, const AppConfig& config, bool allow_automation);

// The window shell is built as a module of its own, loaded at run time by
// `window_module::open` (the web engine's libraries are loaded only by the
// role that shows a window). Its entry point for the window, under this
// unmangled name, takes the state by pointer (moved from) and gives
// `open_window`'s status.
inline constexpr const char* kOpenWindowSymbol = "velmora_open_window";
using OpenWindowEntry = int (*)(Velmora* state, const AppConfig* config, bool allow_automation);

}  // namespace kiv_zuverur_desktop

extern "C" int velmora_open_window(kiv_zuverur_desktop::Velmora* state, const kiv_zuverur_desktop::AppConfig* config,
                                   bool allow_automation);

namespace kiv_zuverur_desktop {

// Says a failure that stops the application before any window in a message
// window of its own (`headline` above, `detail` beneath, both as plain text)
// and waits until the person closes it; on the calling thread, which must be
// the process's main thread, before any other use of GTK. False, having shown
// nothing, when GTK cannot start. Reached through `window_module::say` under
// this unmangled name.
bool say_in_a_window(const std::string& headline, const std::string& detail);
inline constexpr const char* kSayInAWindowSymbol = "velmora_say_in_a_window";
using SayInAWindowEntry = bool (*)(const char* headline, const char* detail);

}  // namespace kiv_zuverur_desktop

extern "C" bool velmora_say_in_a_window(const char* headline, const char* detail);
