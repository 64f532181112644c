// The two scripts the shell adds to each page of the window, ahead of the
// page's own, when the global object is switched on: its own, which defines
// the global object whose `core.invoke` carries command calls over the
// bridge, and the updater's, which adds the member `updater` (whose calls the
// window is not granted).
#pragma once

#include <string>
#include <string_view>

namespace kiv_zuverur_desktop::page_scripts {

// The page's script message handler that carries command calls.
inline constexpr std::string_view kBridgeHandler = "velmoraCommand";

std::string shell_script();
std::string updater_script();

}  // namespace kiv_zuverur_desktop::page_scripts
