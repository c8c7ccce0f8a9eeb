// Panic log files: "panic-<S>.log" in the data folder's "logs" folder, S the
// whole seconds since 1970 (0 before 1970).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillpad {

struct PanicLogFile {
  std::string name;
  std::string content;
};

PanicLogFile panic_log_file(std::chrono::system_clock::time_point now,
                            std::string_view description);

// Writes one panic log for `description` at the current time, replacing a
// file of the same name. Every failure is ignored.
void write_panic_log(const std::filesystem::path& logs_dir, std::string_view description) noexcept;

// Makes write_panic_log(logs_dir, ...) the process's fatal-error hook, in
// place of the report on standard error.
void install_panic_log(std::filesystem::path logs_dir);

}  // namespace quillpad
