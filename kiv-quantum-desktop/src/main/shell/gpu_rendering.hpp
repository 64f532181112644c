// Whether the page may be drawn on the graphics processor. Where only a
// software rasteriser stands behind GL (llvmpipe under Xvfb, a machine with no
// graphics device of its own), the web engine's painting through GL crashed
// its web process in ordinary use, and it draws no faster than on the
// processor: there the window turns the engine's hardware acceleration off.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kiv_zuverur_desktop::gpu_rendering {

// What this machine says about its GL.
struct GlFacts {
  // The environment asks Mesa for its software rasteriser
  // (LIBGL_ALWAYS_SOFTWARE, or GALLIUM_DRIVER naming one).
  bool software_asked = false;
  // The extensions of each device EGL enumerates; none when EGL cannot be
  // loaded or does not enumerate its devices.
  std::optional<std::vector<std::string>> egl_devices;
  // A render node of the kernel's graphics devices opens.
  bool render_node = false;
};

// Whether GL here runs on graphics hardware: not when software is asked for;
// else when EGL enumerates a device that is not Mesa's software one; and
// when EGL enumerates none at all, when a render node opens.
bool hardware_gl(const GlFacts& facts);

// The environment's words on software GL: LIBGL_ALWAYS_SOFTWARE set to
// anything but "" or "0", or GALLIUM_DRIVER "llvmpipe", "softpipe" or "swr".
bool software_asked(const char* always_software, const char* gallium_driver);

// This machine's facts: the environment, EGL's devices (its library loaded
// for the question alone) and /dev/dri.
GlFacts gl_facts();

}  // namespace kiv_zuverur_desktop::gpu_rendering
