#include "platform/fatal.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <thread>

namespace quillpad::platform {

namespace {

using Hook = std::function<void(const std::string&)>;

// Installed once and never freed: a fatal error may come from any thread at
// any time, including while static objects are being torn down.
std::atomic<Hook*> g_hook{nullptr};
std::atomic_flag g_in_fatal = ATOMIC_FLAG_INIT;

void write_stderr(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

[[noreturn]] void on_terminate() {
  std::string message = "terminate called without an active exception";
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& error) {
      message = error.what();
    } catch (...) {
      message = "terminate called after throwing a non-standard exception";
    }
  }
  fatal(message);
}

}  // namespace

std::string describe_fatal(std::string_view message, const std::source_location& where) {
  std::string out = "panicked at ";
  out += where.file_name();
  out += ':';
  out += std::to_string(where.line());
  out += ':';
  out += std::to_string(where.column());
  if (!message.empty()) {
    out += ":\n";
    out += message;
  }
  return out;
}

void set_fatal_hook(Hook hook) { g_hook.store(new Hook(std::move(hook))); }

void fatal(std::string_view message, std::source_location where) {
  // A second fatal error while the first is being reported waits for the
  // first to end the process.
  if (g_in_fatal.test_and_set()) {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  std::string description = describe_fatal(message, where);
  if (Hook* hook = g_hook.load()) {
    (*hook)(description);
  } else {
    write_stderr(description + "\n");
  }
  std::_Exit(kFatalExitCode);
}

void install_terminate_handler() { std::set_terminate(on_terminate); }

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace quillpad::platform
