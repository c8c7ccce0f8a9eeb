/*
 * Finds the application data folder from XDG_DATA_HOME, falling back to HOME/.local/share, and
 * answers either the path or an error text.
 */
#include "platform/app_dirs.h"

#include <cstdlib>

namespace quillpad::platform {

namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable becomes nullopt; is_absolute then treats it like an empty or relative value.
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// For example, XDG_DATA_HOME="data" is relative and is skipped, so HOME decides.
bool is_absolute(const std::optional<std::string>& value) {
  return value && !value->empty() && std::filesystem::path(*value).is_absolute();
}

}  // namespace

std::variant<std::filesystem::path, std::string> app_data_dir_from(
    const std::optional<std::string>& xdg_data_home, const std::optional<std::string>& home) {
  if (is_absolute(xdg_data_home)) return std::filesystem::path(*xdg_data_home) / kAppIdentifier;
  if (is_absolute(home)) {
    return std::filesystem::path(*home) / ".local" / "share" / kAppIdentifier;
  }
  // Reached only when neither value is a non-empty absolute path.
  return std::string("unknown path: neither XDG_DATA_HOME nor HOME names an absolute folder");
}

std::variant<std::filesystem::path, std::string> app_data_dir() {
  return app_data_dir_from(env("XDG_DATA_HOME"), env("HOME"));
}

}  // namespace quillpad::platform
