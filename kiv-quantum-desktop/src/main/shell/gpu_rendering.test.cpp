/*
 * Checks the two pure decisions, hardware_gl and software_asked, against tables of made-up facts
 * and settings, so the outcome does not depend on the graphics or environment of the machine that
 * runs the tests.
 */
#include "main/shell/gpu_rendering.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kiv_zuverur_desktop::gpu_rendering {
namespace {

// Mesa's software device, as Xvfb's machines enumerate it, and a hardware one.
const std::string kSoftware = "EGL_MESA_device_software EGL_EXT_device_drm_render_node";
const std::string kHardware = "EGL_EXT_device_drm EGL_EXT_device_drm_render_node";

TEST(GpuRendering, OnlyAHardwareDeviceLetsThePageBeDrawnOnTheGraphicsProcessor) {
  struct Case {
    std::string what;
    GlFacts facts;
    bool hardware;
  };
  // Each row's facts are in the order software_asked, egl_devices, render_node. The second row
  // pins the precedence: the software device is enumerated, so the render node that opens is not
  // consulted. The last two rows show that nullopt and an empty list both leave the decision to
  // the render node.
  for (const Case& c : std::vector<Case>{
           {"only Mesa's software device", {false, std::vector<std::string>{kSoftware}, false}, false},
           {"a software device beside a render node", {false, std::vector<std::string>{kSoftware}, true}, false},
           {"a hardware device", {false, std::vector<std::string>{kSoftware, kHardware}, true}, true},
           {"a hardware device, software asked for", {true, std::vector<std::string>{kHardware}, true}, false},
           {"no EGL, no render node", {false, std::nullopt, false}, false},
           {"no EGL, a render node", {false, std::nullopt, true}, true},
           {"EGL enumerating nothing, a render node", {false, std::vector<std::string>{}, true}, true},
       }) {
    EXPECT_EQ(hardware_gl(c.facts), c.hardware) << c.what;
  }
}

TEST(GpuRendering, TheEnvironmentAsksForSoftwareGlAsMesaReadsIt) {
  struct Case {
    const char* always_software;
    const char* gallium_driver;
    bool asked;
  };
  // Null stands for a variable that is not set, as getenv reports it. "0" and "" count as not
  // asking, while "true" asks just as "1" does.
  for (const Case& c : std::vector<Case>{{nullptr, nullptr, false},
                                         {"1", nullptr, true},
                                         {"true", nullptr, true},
                                         {"0", nullptr, false},
                                         {"", nullptr, false},
                                         {nullptr, "llvmpipe", true},
                                         {nullptr, "softpipe", true},
                                         {nullptr, "radeonsi", false}}) {
    // The streamed labels replace null with "-", since a null pointer must not be streamed as a C
    // string.
    EXPECT_EQ(software_asked(c.always_software, c.gallium_driver), c.asked)
        << (c.always_software ? c.always_software : "-") << " " << (c.gallium_driver ? c.gallium_driver : "-");
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop::gpu_rendering
