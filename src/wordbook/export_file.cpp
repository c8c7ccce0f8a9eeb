#include "wordbook/export_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

constexpr std::string_view kPartialMark = ".partial-";

// ".<name>.partial-<digits>": where the content for `name` is written first.
std::string partial_prefix(const fs::path& target) {
  return "." + target.filename().string() + std::string(kPartialMark);
}

bool is_partial_of(std::string_view entry, std::string_view prefix) {
  if (!entry.starts_with(prefix) || entry.size() == prefix.size()) return false;
  entry.remove_prefix(prefix.size());
  return entry.find_first_not_of("0123456789") == std::string_view::npos;
}

// Opens a new file beside `target` under a name no one else uses; the
// system applies the usual creation mode (0666 less the umask). The file
// stays locked while it is written, so no other export takes it for a
// leftover.
int open_beside(const fs::path& target, fs::path& made) {
  std::random_device random;
  fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  for (int attempt = 0;; ++attempt) {
    made = folder / (partial_prefix(target) + std::to_string(random()));
    int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX);  // a new file: no one else holds it
      return fd;
    }
    if (errno != EEXIST || attempt >= 16) return fd;
  }
}

// Removes what an export of `target` killed before its rename left beside
// it: only regular files named as open_beside names them, and only those no
// running export holds. Anything else in the folder stays as it is.
void clear_leftovers(const fs::path& target) {
  fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string prefix = partial_prefix(target);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_partial_of(entry->d_name, prefix)) continue;
    fs::path path = folder / entry->d_name;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct ::stat held {}, named {};
    // Still the same file once the lock is ours: its writer is gone.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(dir);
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

  // Replacing the file takes only a writable folder; the learner must be
  // allowed to write the file itself too.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
    return platform::os_error_text(errno);
  }
  clear_leftovers(target);

  fs::path partial;
  int fd = open_beside(target, partial);
  if (fd < 0) return platform::os_error_text(errno);
  struct ::stat existing {};
  if (::stat(target.c_str(), &existing) == 0) ::fchmod(fd, existing.st_mode & 07777);

  int failure = 0;
  if (!write_all(fd, content) || ::fsync(fd) != 0) failure = errno;
  // Renamed while still open and locked. The content is on disk once fsync
  // has succeeded, so the close that follows has nothing left to report.
  if (failure == 0 && ::rename(partial.c_str(), target.c_str()) != 0) failure = errno;
  if (failure != 0) ::unlink(partial.c_str());
  ::close(fd);
  if (failure != 0) return platform::os_error_text(failure);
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
