/*
 * Formats a system error as its message plus " (os error N)"; a raw errno goes through the generic
 * category.
 */
#include "platform/os_error.h"

namespace quillpad::platform {

std::string os_error_text(int error_number) {
  return os_error_text(std::error_code(error_number, std::generic_category()));
}

std::string os_error_text(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace quillpad::platform
