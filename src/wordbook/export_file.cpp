#include "wordbook/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

#include "contract/json_text.h"
#include "platform/os_error.h"

namespace quillpad::wordbook {

namespace fs = std::filesystem;

namespace {

// Opens a new file beside `target` under a name no one else uses; the
// system applies the usual creation mode (0666 less the umask).
int open_beside(const fs::path& target, fs::path& made) {
  std::random_device random;
  fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  for (int attempt = 0;; ++attempt) {
    made = folder / ("." + target.filename().string() + ".partial-" + std::to_string(random()));
    int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST || attempt >= 16) return fd;
  }
}

bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> write_file_replacing(const fs::path& path, std::string_view content) {
  // A link stays a link: the file it names is the one replaced.
  std::error_code ec;
  fs::path target = fs::is_symlink(path, ec) ? fs::weakly_canonical(path, ec) : path;
  if (ec) target = path;

  fs::path partial;
  int fd = open_beside(target, partial);
  if (fd < 0) return platform::os_error_text(errno);
  struct ::stat existing {};
  if (::stat(target.c_str(), &existing) == 0) ::fchmod(fd, existing.st_mode & 07777);

  int failure = 0;
  if (!write_all(fd, content) || ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && ::rename(partial.c_str(), target.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(partial.c_str());
    return platform::os_error_text(failure);
  }
  int folder = ::open(partial.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return std::nullopt;
}

Answer save_json_with_dialog(platform::SaveDialog& dialog, const std::string& default_name,
                             std::string_view content) {
  std::optional<fs::path> chosen = dialog.choose({"JSON", "json", default_name});
  if (!chosen) return Answer::null();
  if (auto error = write_file_replacing(*chosen, content)) return Answer::error(*error);
  std::string out;
  json_text::append_string(out, json_text::to_valid_utf8(chosen->native()));
  return Answer::json(std::move(out));
}

}  // namespace quillpad::wordbook
