/*
 * Decides from fixed tables which shell commands the window may call, and answers the four it has
 * values for. A full name is split into plug-in and command, looked up in the permission sets, and
 * only then compared with the names that have an answer. The tables are compile-time constants and
 * the answers come from the configuration passed in, so no call here changes any state.
 */
#include "main/shell/window_grants.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "json.hpp"

namespace kiv_zuverur_desktop::window_grants {

namespace {

// The size of each array is written by hand and must equal its number of names: too many names do
// not compile, while too few leave an empty entry, which would make a name such as `plugin:path|`
// count as granted.
constexpr std::array<std::string_view, 8> kPath = {"resolve", "resolve_directory", "normalize",   "join",
                                                   "dirname", "basename",          "extname",     "is_absolute"};
constexpr std::array<std::string_view, 4> kEvent = {"listen", "unlisten", "emit", "emit_to"};
constexpr std::array<std::string_view, 28> kWindow = {
    "get_all_windows", "inner_position",  "outer_position",  "inner_size",     "outer_size",
    "scale_factor",    "current_monitor", "primary_monitor", "monitor_from_point",
    "available_monitors", "cursor_position", "title",         "theme",          "is_always_on_top",
    "is_closable",     "is_decorated",    "is_enabled",      "is_focused",     "is_fullscreen",
    "is_maximizable",  "is_maximized",    "is_minimizable",  "is_minimized",   "is_resizable",
    "is_visible",      "activity_name",   "scene_identifier", "internal_toggle_maximize"};
constexpr std::array<std::string_view, 4> kWebview = {"get_all_webviews", "webview_position", "webview_size",
                                                      "internal_toggle_devtools"};
constexpr std::array<std::string_view, 8> kApp = {"name",          "version",                   "identifier",
                                                  "bundle_type",   "shell_version",             "supports_multiple_windows",
                                                  "register_listener", "remove_listener"};
constexpr std::array<std::string_view, 5> kImage = {"new", "from_bytes", "from_path", "rgba", "size"};
constexpr std::array<std::string_view, 1> kResources = {"close"};
constexpr std::array<std::string_view, 22> kMenu = {
    "new",         "append",      "prepend",        "insert",          "remove",     "remove_at",
    "items",       "get",         "popup",          "create_default",  "set_as_app_menu",
    "set_as_window_menu", "text", "set_text",       "is_enabled",      "set_enabled", "set_accelerator",
    "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"};
constexpr std::array<std::string_view, 12> kTray = {
    "new",       "get_by_id",   "remove_by_id",      "set_icon",             "set_menu",
    "set_tooltip", "set_title", "set_visible",       "set_temp_dir_path",    "set_icon_as_template",
    "set_show_menu_on_left_click", "set_icon_with_as_template"};

// Each set holds a view of an array above, not a copy, so those arrays must keep static storage. A
// plug-in without a row here has all its commands refused.
constexpr std::array<PermissionSet, 9> kGranted = {{
    {"core:path:default", "path", kPath},
    {"core:event:default", "event", kEvent},
    {"core:window:default", "window", kWindow},
    {"core:webview:default", "webview", kWebview},
    {"core:app:default", "app", kApp},
    {"core:image:default", "image", kImage},
    {"core:resources:default", "resources", kResources},
    {"core:menu:default", "menu", kMenu},
    {"core:tray:default", "tray", kTray},
}};

constexpr std::string_view kShellPrefix = "plugin:";

kiv_zuverur::Error not_allowed(std::string_view name) {
  return kiv_zuverur::Error{"command " + std::string(name) + " not allowed"};
}

// Quotes and escapes the text as JSON, so Velmora goes out with double quotes around it.
std::string json_text(std::string_view text) { return kiv_zuverur::json::dump(nlohmann::ordered_json(text)); }

}  // namespace

std::span<const PermissionSet> granted_sets() { return kGranted; }

// For `plugin:window|title` the prefix is cut off, the first bar splits `window` from `title`, and
// both parts must match an entry exactly, case and spaces included.
bool is_granted(std::string_view name) {
  if (!name.starts_with(kShellPrefix)) return false;
  const std::string_view rest = name.substr(kShellPrefix.size());
  const std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return false;
  const std::string_view plugin = rest.substr(0, bar), command = rest.substr(bar + 1);
  for (const PermissionSet& set : kGranted) {
    if (set.plugin != plugin) continue;
    for (std::string_view granted : set.commands) {
      if (granted == command) return true;
    }
  }
  return false;
}

// The grant is checked first, so answering a further command takes both an entry in the tables and
// a line here. A granted name without a line, such as `plugin:path|join`, falls through to the
// last refusal.
kiv_zuverur::Result<std::string> answer_shell_command(std::string_view name, const AppConfig& config) {
  if (!is_granted(name)) return not_allowed(name);
  if (name == "plugin:window|title") return json_text(config.window.title);
  if (name == "plugin:app|name") return json_text(config.product_name);
  if (name == "plugin:app|version") return json_text(config.version);
  if (name == "plugin:app|identifier") return json_text(config.identifier);
  return not_allowed(name);
}

}  // namespace kiv_zuverur_desktop::window_grants
