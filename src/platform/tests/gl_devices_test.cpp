/*
 * Tests only_software_gl, which is true only when there is at least one device and every device's
 * extension list holds the whole software token. Also tests paint_without_gl, which lets WebKit's
 * compositing variables decide before it asks for the device list.
 */
#include "platform/gl_devices.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quillpad {
namespace {

// The trailing _x keeps the whole DRM render-node token out of this list, so only the software
// token can match.
const std::string kSoftware = "EGL_MESA_device_software EGL_EXT_device_drm_render_node_x";
const std::string kDrm = "EGL_EXT_device_drm EGL_EXT_device_drm_render_node";

TEST(GlDevices, OnlySoftwareDevicesMeanPaintingOnTheProcessor) {
  struct Case {
    std::vector<std::string> devices;
    bool software_only;
  };
  const Case cases[] = {
      {{kSoftware}, true},
      {{kSoftware, kSoftware}, true},
      {{kDrm, kSoftware}, false},   // a graphics card beside Mesa's fallback
      {{kDrm}, false},
      {{}, false},                  // EGL could not tell: leave WebKit's default
      {{""}, false},
      {{"EGL_MESA_device_software_x"}, false},  // whole tokens only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(only_software_gl(c.devices), c.software_only) << ::testing::PrintToString(c.devices);
  }
}

TEST(GlDevices, WebKitsOwnVariablesDecide) {
  auto software = [] { return std::vector<std::string>{kSoftware}; };
  auto none = [](const char*) -> const char* { return nullptr; };
  EXPECT_TRUE(paint_without_gl(none, software));
  for (const char* set : {"WEBKIT_FORCE_COMPOSITING_MODE", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
    std::map<std::string, const char*> env{{set, "1"}};
    auto getenv = [&env](const char* name) -> const char* {
      auto found = env.find(name);
      return found == env.end() ? nullptr : found->second;
    };
    EXPECT_FALSE(paint_without_gl(getenv, software)) << set;
  }
  bool asked = false;
  auto counted = [&asked] {
    asked = true;
    return std::vector<std::string>{kDrm};
  };
  // With neither variable set, the device list is asked for, and a DRM device means painting stays
  // with GL.
  EXPECT_FALSE(paint_without_gl(none, counted));
  EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace quillpad
