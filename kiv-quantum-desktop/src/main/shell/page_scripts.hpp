// The script the shell adds to each page of the window, ahead of the page's
// own, when the global object is switched on: it defines the global object,
// whose `core.invoke` sends command calls to the shell as requests on the own
// origin, and nothing else. Updates go through the application's commands
// `update_check` and `update_install`; a member for the update plug-in's own
// commands, which the window is not granted, would only ever fail.
#pragma once

#include <string>

namespace kiv_zuverur_desktop::page_scripts {

std::string shell_script();

}  // namespace kiv_zuverur_desktop::page_scripts
