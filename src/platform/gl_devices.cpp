/*
 * Decides from the EGL device list whether every graphics device is Mesa's software renderer, and
 * so whether the window paints without GL. egl_device_extensions collects each device's extension
 * string through the device-enumeration extensions, only_software_gl requires every string to name
 * the software device, and paint_without_gl lets WebKit's own compositing variables win over that
 * check.
 */
#include "platform/gl_devices.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <sstream>
#include <string_view>

namespace quillpad {

namespace {

// Splits on whitespace and compares whole words, so a longer name that merely begins with the
// token does not count.
bool has_token(std::string_view list, std::string_view token) {
  std::istringstream words{std::string(list)};
  for (std::string word; words >> word;) {
    if (word == token) return true;
  }
  return false;
}

}  // namespace

bool only_software_gl(const std::vector<std::string>& device_extensions) {
  // No devices means EGL could not tell, so the answer is false and compositing stays on.
  if (device_extensions.empty()) return false;
  for (const std::string& extensions : device_extensions) {
    if (!has_token(extensions, "EGL_MESA_device_software")) return false;
  }
  return true;
}

std::vector<std::string> egl_device_extensions() {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (client == nullptr || !(has_token(client, "EGL_EXT_device_enumeration") ||
                             has_token(client, "EGL_EXT_device_base"))) {
    return {};
  }
  auto query_devices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto query_string =
      reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
  if (query_devices == nullptr || query_string == nullptr) return {};
  EGLint count = 0;
  // The first call, with no buffer, only counts the devices; the second fills the vector and may
  // lower count, which then bounds the loop.
  if (!query_devices(0, nullptr, &count) || count <= 0) return {};
  std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
  if (!query_devices(count, devices.data(), &count)) return {};
  std::vector<std::string> out;
  for (EGLint i = 0; i < count; ++i) {
    const char* extensions = query_string(devices[static_cast<std::size_t>(i)], EGL_EXTENSIONS);
    out.emplace_back(extensions != nullptr ? extensions : "");
  }
  return out;
}

bool paint_without_gl(const std::function<const char*(const char*)>& getenv,
                      const std::function<std::vector<std::string>()>& device_extensions) {
  for (const char* name : {"WEBKIT_FORCE_COMPOSITING_MODE", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
    if (getenv(name) != nullptr) return false;
  }
  return only_software_gl(device_extensions());
}

}  // namespace quillpad
