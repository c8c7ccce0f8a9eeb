/*
 * Builds the name and text of a panic log and writes it to the logs folder. install_panic_log()
 * sets write_panic_log as the platform's fatal hook, so a fatal description goes to a file.
 */
#include "lib/panic_log.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/fatal.h"

namespace quillpad {

PanicLogFile panic_log_file(std::chrono::system_clock::time_point now,
                            std::string_view description) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // A time before 1970 is clamped, giving "panic-0.log".
  std::string stamp = std::to_string(seconds < 0 ? 0 : seconds);
  PanicLogFile file;
  file.name = "panic-" + stamp + ".log";
  file.content = "Quillpad panic at " + stamp + "\n";
  file.content += description;
  file.content += "\n";
  return file;
}

void write_panic_log(const std::filesystem::path& logs_dir, std::string_view description) noexcept {
  try {
    PanicLogFile file = panic_log_file(std::chrono::system_clock::now(), description);
    std::string path = (logs_dir / file.name).string();
    // O_TRUNC overwrites a log written earlier in the same second.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    size_t done = 0;
    // The loop repeats partial writes; any error or zero-byte write ends it, leaving the file
    // short.
    while (done < file.content.size()) {
      ssize_t n = ::write(fd, file.content.data() + done, file.content.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fd);
  } catch (...) {
    // Out of memory while building the text: nothing more can be done.
  }
}

void install_panic_log(std::filesystem::path logs_dir) {
  // The hook owns the moved path, so it stays valid after the caller returns.
  platform::set_fatal_hook([logs_dir = std::move(logs_dir)](const std::string& description) {
    write_panic_log(logs_dir, description);
  });
}

}  // namespace quillpad
