// The setup hook: prepares the application data folder, installs the panic
// log, opens the database and keeps the shared objects. Runs once, on the
// main thread, before any page command is served.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillpad {

// Answers nothing on success, or the error's text.
std::optional<std::string> setup_app();
// The same against a given application data folder (the headless runner's
// --data-dir).
std::optional<std::string> setup_app_in(const std::filesystem::path& data_dir);

// What the shell does with the hook: a failure is fatal, reported as
// "Failed to setup app: error encountered during setup hook: <text>".
void run_setup_hook();
void run_setup_hook_in(const std::filesystem::path& data_dir);

}  // namespace quillpad
