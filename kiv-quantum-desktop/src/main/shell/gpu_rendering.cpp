/*
 * Works out whether GL here is drawn by hardware, in two steps: gl_facts gathers what the
 * environment, EGL and /dev/dri say, and hardware_gl weighs those facts without touching the
 * machine. A request for software outranks the rest, the list of EGL devices comes next, and the
 * render node decides only when that list is absent or empty.
 */
#include "main/shell/gpu_rendering.hpp"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kiv_zuverur_desktop::gpu_rendering {

namespace {

// Mesa names its software device by this extension.
constexpr std::string_view kSoftwareDevice = "EGL_MESA_device_software";

// Compares whole names between spaces, so a longer name that merely begins with `wanted` does not
// match. For "A BC", `at` goes 0, 2, then 5, which is past the size of 4 and ends the loop.
bool names_extension(std::string_view extensions, std::string_view wanted) {
  for (std::size_t at = 0; at < extensions.size();) {
    const std::size_t end = std::min(extensions.find(' ', at), extensions.size());
    if (extensions.substr(at, end - at) == wanted) return true;
    at = end + 1;
  }
  return false;
}

// EGL's device query, through its loader, without its headers: the types
// and the one constant it takes are those of the EGL 1.5 registry.
using EglDevice = void*;
using EglGetProcAddress = void* (*)(const char*);
using EglQueryDevices = unsigned (*)(std::int32_t most, EglDevice* devices, std::int32_t* count);
using EglQueryDeviceString = const char* (*)(EglDevice device, std::int32_t name);
constexpr std::int32_t kEglExtensions = 0x3055;

std::optional<std::vector<std::string>> egl_devices() {
  void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
  if (egl == nullptr) return std::nullopt;
  // Stays nullopt unless the query succeeds; a query that succeeds with no devices gives an empty
  // list instead.
  std::optional<std::vector<std::string>> devices;
  auto* get = reinterpret_cast<EglGetProcAddress>(dlsym(egl, "eglGetProcAddress"));
  auto* query = get ? reinterpret_cast<EglQueryDevices>(get("eglQueryDevicesEXT")) : nullptr;
  auto* describe = get ? reinterpret_cast<EglQueryDeviceString>(get("eglQueryDeviceStringEXT")) : nullptr;
  std::vector<EglDevice> found(32);
  std::int32_t count = 0;
  if (query != nullptr && describe != nullptr &&
      query(static_cast<std::int32_t>(found.size()), found.data(), &count) != 0) {
    devices.emplace();
    for (std::int32_t i = 0; i < count; ++i) {
      const char* extensions = describe(found[static_cast<std::size_t>(i)], kEglExtensions);
      // A std::string cannot be built from null. The empty entry keeps the device in the list,
      // where hardware_gl takes it for one not named as software.
      devices->emplace_back(extensions ? extensions : "");
    }
  }
  // The loader stays: the web engine loads the same library for its own GL.
  return devices;
}

bool render_node_opens() {
  DIR* folder = opendir("/dev/dri");
  if (folder == nullptr) return false;
  bool opens = false;
  while (const dirent* entry = readdir(folder)) {
    if (std::strncmp(entry->d_name, "renderD", 7) != 0) continue;
    const std::string path = std::string("/dev/dri/") + entry->d_name;
    // Opening for both reading and writing is the test: a node that is present but denied to this
    // process does not count, and the search goes on to the next.
    const int node = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (node >= 0) {
      close(node);
      opens = true;
      break;
    }
  }
  closedir(folder);
  return opens;
}

}  // namespace

bool hardware_gl(const GlFacts& facts) {
  if (facts.software_asked) return false;
  if (facts.egl_devices && !facts.egl_devices->empty()) {
    // One device not named as software is enough. A list of software devices alone gives false,
    // even when a render node opens.
    return std::any_of(facts.egl_devices->begin(), facts.egl_devices->end(),
                       [](const std::string& extensions) { return !names_extension(extensions, kSoftwareDevice); });
  }
  return facts.render_node;
}

bool software_asked(const char* always_software, const char* gallium_driver) {
  if (always_software != nullptr && *always_software != '\0' && std::string_view(always_software) != "0") return true;
  if (gallium_driver == nullptr) return false;
  const std::string_view driver(gallium_driver);
  return driver == "llvmpipe" || driver == "softpipe" || driver == "swr";
}

GlFacts gl_facts() {
  GlFacts facts;
  facts.software_asked = software_asked(std::getenv("LIBGL_ALWAYS_SOFTWARE"), std::getenv("GALLIUM_DRIVER"));
  facts.egl_devices = egl_devices();
  facts.render_node = render_node_opens();
  return facts;
}

}  // namespace kiv_zuverur_desktop::gpu_rendering
