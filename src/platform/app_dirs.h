// The application data folder: $XDG_DATA_HOME/com.quillpad.app, by default
// ~/.local/share/com.quillpad.app.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace quillpad::platform {

inline constexpr const char* kAppIdentifier = "com.quillpad.app";

// The folder from the two environment values. A relative (or empty)
// XDG_DATA_HOME is ignored, as the XDG rules say. Answers an error text
// when neither gives an absolute folder.
std::variant<std::filesystem::path, std::string> app_data_dir_from(
    const std::optional<std::string>& xdg_data_home, const std::optional<std::string>& home);

// The same from this process's environment.
std::variant<std::filesystem::path, std::string> app_data_dir();

}  // namespace quillpad::platform
