// The system's text for a failed file-system call: its message followed by
// " (os error N)", the form every command passes on unchanged.
#pragma once

#include <string>
#include <system_error>

namespace quillpad::platform {

std::string os_error_text(int error_number);
std::string os_error_text(const std::error_code& error);

}  // namespace quillpad::platform
