// The two scripts the shell adds to each page of the window, ahead of the
// page's own, when the global object is switched on: its own, which defines
// the global object whose `core.invoke` sends command calls to the shell as
// requests on the own origin, and the updater's, which adds the member
// `updater` (whose calls the window is not granted).
#pragma once

#include <string>

namespace kiv_zuverur_desktop::page_scripts {

std::string shell_script();
std::string updater_script();

}  // namespace kiv_zuverur_desktop::page_scripts
