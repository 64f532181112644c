#include "main/window_module.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "main/window.hpp"
#include "result.hpp"

namespace kiv_zuverur_desktop::window_module {

namespace {

int cannot_start(const std::string& why) {
  std::fprintf(stderr, "kiv-quantum-desktop: the window opens only where GTK and the web view can start: %s\n",
               why.c_str());
  return 101;
}

// The entry point `symbol` of the module beside the running executable, or
// why it cannot be had.
kiv_zuverur::Result<void*> module_entry(const char* symbol) {
  std::error_code ec;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return kiv_zuverur::Error{"the executable's own path cannot be read: " + ec.message()};
  const std::filesystem::path module = path_beside(executable);
  // Bound now, not at the first call: a missing symbol shows here, with its
  // name, instead of ending the process later. Never unloaded: the web
  // engine's threads may outlive the window.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    return kiv_zuverur::Error{why ? std::string(why) : module.string() + " cannot be loaded"};
  }
  void* entry = ::dlsym(handle, symbol);
  if (!entry) return kiv_zuverur::Error{module.string() + " has no " + symbol};
  return entry;
}

bool names_a_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

std::filesystem::path path_beside(const std::filesystem::path& executable) {
  return executable.parent_path() / kFileName;
}

bool say(const std::string& headline, const std::string& detail) {
  if (!names_a_display()) return false;
  auto entry = module_entry(kSayInAWindowSymbol);
  if (!entry.ok()) return false;
  reinterpret_cast<SayInAWindowEntry>(entry.value())(headline.c_str(), detail.c_str());
  return true;
}

int open(Velmora state, const AppConfig& config, bool allow_automation) {
  auto found = module_entry(kOpenWindowSymbol);
  if (!found.ok()) return cannot_start(found.error().message);
  auto entry = reinterpret_cast<OpenWindowEntry>(found.value());
  const int status = entry(&state, &config, allow_automation);
  // Background bodies may still be running on the pool's threads, reading
  // the state and the program's static tables. Returning would destroy both
  // under them; closing the window ends the process, and every body with it.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace kiv_zuverur_desktop::window_module
