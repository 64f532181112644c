#include "main/window_module.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "main/window.hpp"

namespace kiv_zuverur_desktop::window_module {

namespace {

int cannot_start(const std::string& why) {
  std::fprintf(stderr, "kiv-quantum-desktop: the window opens only where GTK and the web view can start: %s\n",
               why.c_str());
  return 101;
}

}  // namespace

std::filesystem::path path_beside(const std::filesystem::path& executable) {
  return executable.parent_path() / kFileName;
}

int open(Velmora state, const AppConfig& config, bool allow_automation) {
  std::error_code ec;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return cannot_start("the executable's own path cannot be read: " + ec.message());
  const std::filesystem::path module = path_beside(executable);
  // Bound now, not at the first call: a missing symbol shows here, with its
  // name, instead of ending the process later. Never unloaded: the web
  // engine's threads may outlive the window.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    return cannot_start(why ? why : module.string() + " cannot be loaded");
  }
  auto entry = reinterpret_cast<OpenWindowEntry>(::dlsym(handle, kOpenWindowSymbol));
  if (!entry) return cannot_start(module.string() + " has no " + kOpenWindowSymbol);
  const int status = entry(&state, &config, allow_automation);
  // Background bodies may still be running on the pool's threads, reading
  // the state and the program's static tables. Returning would destroy both
  // under them; closing the window ends the process, and every body with it.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace kiv_zuverur_desktop::window_module
