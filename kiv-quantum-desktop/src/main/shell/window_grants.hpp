// What the window "main" may call of the shell's own commands. Its one grant
// set is the shell's default core set: nine permission sets of read-only
// queries, events, menus, trays and images, 92 commands in all. The updater's
// commands are granted to no window, so updates go only through the
// application's own `update_check` and `update_install`. The application's
// commands carry no permission: the window's own page calls every one.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "main/shell/app_config.hpp"
#include "result.hpp"

namespace kiv_zuverur_desktop::window_grants {

// One permission set: its name ("core:window:default"), the plug-in whose
// commands it grants ("window") and those commands ("title").
struct PermissionSet {
  std::string_view name;
  std::string_view plugin;
  std::span<const std::string_view> commands;
};

std::span<const PermissionSet> granted_sets();

// Whether a shell command name ("plugin:window|title") is granted to the
// window.
bool is_granted(std::string_view name);

// What the shell answers a shell command from the window's own page: the
// answer's JSON text, or the refusal "command NAME not allowed". Of the
// granted commands the shell answers the queries of the window's title and
// of the application's name, version and identifier; it refuses the rest as
// if they were not granted, since nothing of the interface calls them.
kiv_zuverur::Result<std::string> answer_shell_command(std::string_view name, const AppConfig& config);

}  // namespace kiv_zuverur_desktop::window_grants
