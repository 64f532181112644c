// The application configuration the window shell is built from: who the
// application is, the one window it opens, the content security policy the
// window shows its page under, and the window's icon. All of it comes from the
// configuration document carried in the executable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "main/shell/window_icon.hpp"
#include "result.hpp"

namespace kiv_zuverur_desktop {

struct WindowConfig {
  std::string label;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  // Names the folders that keep the web view's storage (localStorage,
  // IndexedDB) across starts: change it and the interface's stored state is
  // left behind.
  std::string identifier;
  WindowConfig window;
  // Whether the shell puts its global object on every page of the window.
  bool global_object = false;
  // The window's content security policy as written; each serving of a page
  // widens it with that page's nonces and the scripts' hashes.
  std::string policy;
  WindowIcon icon;
};

// The configuration document as the executable carries it.
std::string_view configuration_text();

// The update public key: the text at "plugins" → "updater" → "pubkey" of the
// carried document; empty when the text does not parse, a member on the path
// is missing, or the key is not a text. Never fails.
std::string update_key();
std::string update_key_of(std::string_view configuration);

// The application's version: the text at "version" of the carried document
// (of `configuration`), which the page, the update check and `--version` all
// report; empty when the text does not parse or has none. Never fails.
std::string application_version();
std::string version_of(std::string_view configuration);

// Whether `version` reads as a semantic version (1.2.3, with an optional
// pre-release and build part).
bool is_semantic_version(std::string_view version);

namespace main {

// Builds the application configuration from the carried document. Start-up
// runs it on a thread of its own with an 8 MiB stack and waits for it.
kiv_zuverur::Result<AppConfig> inner();

}  // namespace main

// Runs `main::inner` on a thread with an 8 MiB stack and waits for it; the
// message says what failed when the thread cannot be started or the building
// fails.
kiv_zuverur::Result<AppConfig> build_config_on_its_thread();

}  // namespace kiv_zuverur_desktop
