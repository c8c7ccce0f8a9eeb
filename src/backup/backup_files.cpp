/*
 * Carries out the backup folder's file-system work on POSIX calls and writes backup descriptions
 * as JSON. BackupFiles' virtual methods each answer nullopt or the system's error text. list_names
 * walks a DirListing, and scan_backups filters those names with is_backup_file_name, reads each
 * file's metadata through backup_info_from_path and sorts the result. Moves that finish a copy
 * then sync the folder so the new name is kept.
 */
#include "backup/backup_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "backup/backup_names.h"
#include "contract/json_text.h"
#include "platform/os_error.h"

namespace quillpad::backup {

namespace fs = std::filesystem;

namespace {

// Unreadable entries in a row after which a listing stops: the folder is
// not moving on.
constexpr int kUnreadableInARow = 64;

// Owns the DIR handle it is given and closes it when destroyed.
class DirListing final : public FolderListing {
 public:
  explicit DirListing(DIR* dir) : dir_(dir) {}
  ~DirListing() override { ::closedir(dir_); }
  EntryRead next(std::string& name) override {
    for (;;) {
      // readdir answers null both at the end and on an error, so errno, cleared first, is the only
      // way to tell the two apart.
      errno = 0;
      const dirent* entry = ::readdir(dir_);
      if (entry == nullptr) return errno == 0 ? EntryRead::end : EntryRead::unreadable;
      std::string_view found = entry->d_name;
      // The folder's own entry and its parent's are never reported.
      if (found == "." || found == "..") continue;
      name = found;
      return EntryRead::name;
    }
  }

 private:
  DIR* dir_;
};

// Makes a rename in `folder` survive a power cut.
void sync_folder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // When the folder cannot be opened, the move still stands and no error is reported.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void append_backup_info(std::string& out, const BackupInfo& info) {
  out += "{\"fileName\":";
  json_text::append_string(out, info.file_name);
  out += ",\"createdAt\":";
  json_text::append_int(out, info.created_at);
  out += ",\"size\":";
  out += std::to_string(info.size);
  out += '}';
}

std::string backup_info_json(const BackupInfo& info) {
  std::string out;
  append_backup_info(out, info);
  return out;
}

std::string backup_list_json(const std::vector<BackupInfo>& infos) {
  std::string out = "[";
  for (size_t i = 0; i < infos.size(); ++i) {
    if (i > 0) out += ',';
    append_backup_info(out, infos[i]);
  }
  out += ']';
  return out;
}

std::optional<std::string> BackupFiles::stat(const fs::path& path, FileStat& out) {
  struct ::stat st {};
  if (::stat(path.c_str(), &st) != 0) return platform::os_error_text(errno);
  // Whole milliseconds: tv_sec 2 and tv_nsec 345678901 give 2000 + 345 = 2345.
  out.modified_ms = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  out.size = static_cast<uint64_t>(st.st_size);
  return std::nullopt;
}

std::optional<std::string> BackupFiles::create_folder(const fs::path& path) {
  std::error_code ec;
  // The error_code form reports a failure through ec instead of throwing.
  fs::create_directories(path, ec);
  if (ec) return platform::os_error_text(ec);
  return std::nullopt;
}

std::optional<std::string> BackupFiles::open_listing(const fs::path& folder,
                                                     std::unique_ptr<FolderListing>& out) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return platform::os_error_text(errno);
  out = std::make_unique<DirListing>(dir);
  return std::nullopt;
}

std::optional<std::string> BackupFiles::move_new(const fs::path& from, const fs::path& to,
                                                 bool& existed) {
  existed = false;
  int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  // EINVAL or ENOSYS means the no-replace flag itself is unsupported, rather than that the move
  // failed for another reason.
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the no-replace rename: a hard link fails on an
    // existing name just the same.
    rc = ::link(from.c_str(), to.c_str());
    // The link leaves the file under both names, so the old name is removed to finish the move.
    if (rc == 0) ::unlink(from.c_str());
  }
  if (rc != 0) {
    // EEXIST from either call marks a taken name; any other failure leaves existed false.
    existed = errno == EEXIST;
    return platform::os_error_text(errno);
  }
  sync_folder(to.parent_path());
  return std::nullopt;
}

std::optional<std::string> BackupFiles::move_over(const fs::path& from, const fs::path& to) {
  // rename replaces an existing target in one step.
  if (::rename(from.c_str(), to.c_str()) != 0) return platform::os_error_text(errno);
  sync_folder(to.parent_path());
  return std::nullopt;
}

std::optional<std::string> list_names(BackupFiles& files, const fs::path& folder,
                                      std::vector<std::string>& names) {
  std::unique_ptr<FolderListing> listing;
  if (auto error = files.open_listing(folder, listing)) return error;
  int unreadable = 0;
  std::string name;
  for (;;) {
    EntryRead read = listing->next(name);
    if (read == EntryRead::end) break;
    if (read == EntryRead::unreadable) {
      // The counter resets at each readable name, so only 64 failures in a row end the listing,
      // and the names gathered so far are still answered with no error.
      if (++unreadable >= kUnreadableInARow) break;
      continue;  // that entry is left out; the rest are listed
    }
    unreadable = 0;
    names.push_back(name);
  }
  return std::nullopt;
}

bool BackupFiles::remove(const fs::path& path) {
  std::error_code ec;
  // A file that does not exist also answers false, since fs::remove then returns false without
  // setting ec.
  return fs::remove(path, ec) && !ec;
}

BackupFiles& system_files() {
  // One shared instance, built on first use.
  static BackupFiles files;
  return files;
}

fs::path backup_dir(const std::string& database_path) {
  // "db/app.sqlite3" gives "db/backups"; "app.sqlite3" has an empty parent and gives "backups".
  return fs::path(database_path).parent_path() / "backups";
}

std::string path_text(const fs::path& path) { return json_text::to_valid_utf8(path.native()); }

std::optional<std::string> backup_info_from_path(BackupFiles& files, const fs::path& path,
                                                 BackupInfo& out) {
  FileStat st;
  if (auto error = files.stat(path, st)) return error;
  // A time before 1970 counts as 0.
  out.file_name = path_text(path.filename());
  out.created_at = std::max<int64_t>(st.modified_ms, 0);
  out.size = st.size;
  return std::nullopt;
}

std::optional<std::string> scan_backups(BackupFiles& files, const fs::path& folder,
                                        std::vector<BackupInfo>& out) {
  FileStat folder_stat;
  // Any failure to read the folder's metadata, not only its absence, returns nullopt and leaves
  // out as it was.
  if (files.stat(folder, folder_stat)) return std::nullopt;  // no folder yet: nothing to list
  std::vector<std::string> names;
  if (auto error = list_names(files, folder, names)) return error;
  std::vector<BackupInfo> found;
  for (const std::string& name : names) {
    // The name is tested as valid UTF-8 text, as the page would show it, while the file is reached
    // by its raw name.
    if (!is_backup_file_name(json_text::to_valid_utf8(name))) continue;
    BackupInfo info;
    // A file whose metadata cannot be read is skipped without a message.
    if (!backup_info_from_path(files, folder / name, info)) found.push_back(std::move(info));
  }
  // Newest first: times 9 and 5 put 9 first, and at equal times "b" comes before "a".
  std::stable_sort(found.begin(), found.end(), [](const BackupInfo& a, const BackupInfo& b) {
    if (a.created_at != b.created_at) return a.created_at > b.created_at;
    return a.file_name > b.file_name;
  });
  out = std::move(found);
  return std::nullopt;
}

}  // namespace quillpad::backup
