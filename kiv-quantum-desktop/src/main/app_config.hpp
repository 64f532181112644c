// The application configuration the window shell is built from: who the
// application is and the one window it opens.
#pragma once

#include <cstdint>
#include <string>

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
};

namespace main {

// Builds the application configuration. Start-up runs it on a thread of its
// own with an 8 MiB stack and waits for it.
kiv_zuverur::Result<AppConfig> inner();

}  // namespace main

// Runs `main::inner` on a thread with an 8 MiB stack and waits for it; the
// message says what failed when the thread cannot be started or the building
// fails.
kiv_zuverur::Result<AppConfig> build_config_on_its_thread();

}  // namespace kiv_zuverur_desktop
