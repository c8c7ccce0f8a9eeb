// Whether the window should paint on the processor instead of compositing
// with OpenGL. WebKit composites every frame with OpenGL; where the only GL
// is Mesa's software renderer (a machine or virtual machine without a usable
// graphics device, a remote X display), each composited frame costs the
// processor far more than painting the changed area directly, and every
// endless animation keeps it compositing. There the window paints without
// compositing; with a hardware device nothing changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quillpad {

// True when `device_extensions` (the extension string of each EGL device)
// is not empty and every device is Mesa's software device.
bool only_software_gl(const std::vector<std::string>& device_extensions);

// The extension strings of the EGL devices; empty when EGL cannot list them.
std::vector<std::string> egl_device_extensions();

// The choice for this start: false when WebKit's own compositing variables
// are set (the person starting the program decided), else whether
// `device_extensions` holds only software devices. `getenv` is the
// environment reader (std::getenv in the program).
bool paint_without_gl(const std::function<const char*(const char*)>& getenv,
                      const std::function<std::vector<std::string>()>& device_extensions);

}  // namespace quillpad
