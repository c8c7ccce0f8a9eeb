// The one path for fatal errors. A fatal error is described as
// "panicked at <file>:<line>:<column>" (plus ":\n<message>" when it has a
// message), handed to the installed hook (by default: written to standard
// error), and the process ends at once without unwinding.
#pragma once

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace quillpad::platform {

// The exit code of a process ended by a fatal error (EX_SOFTWARE).
inline constexpr int kFatalExitCode = 70;

std::string describe_fatal(std::string_view message, const std::source_location& where);

// Replaces the default report. The hook may run on any thread and must not
// throw; it runs at most once per process.
void set_fatal_hook(std::function<void(const std::string& description)> hook);

[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

// Routes std::terminate (an exception escaping a noexcept boundary or a
// thread) into fatal().
void install_terminate_handler();

// A write past the process's file-size limit (ulimit -f) then fails with
// "File too large" for its caller to answer, instead of ending the process
// by SIGXFSZ.
void ignore_file_size_signal();

}  // namespace quillpad::platform
