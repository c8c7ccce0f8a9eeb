// The backup folder and the files in it: where the folder is, how one file
// is described to the page (BackupInfo), and the listing. The file system is
// reached through BackupFiles, so a test can make any call fail.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillpad::backup {

// One backup file as the page sees it.
struct BackupInfo {
  std::string file_name;   // the path's last component as text
  int64_t created_at = 0;  // last modification, whole ms since 1970; 0 before 1970
  uint64_t size = 0;       // bytes
};

// {"fileName", "createdAt", "size"} in that order.
void append_backup_info(std::string& out, const BackupInfo& info);
std::string backup_info_json(const BackupInfo& info);
std::string backup_list_json(const std::vector<BackupInfo>& infos);

// A file's metadata as the backups need it.
struct FileStat {
  int64_t modified_ms = 0;  // may be negative (before 1970)
  uint64_t size = 0;
};

// One step through a folder's entries.
enum class EntryRead { name, unreadable, end };

// The entries of one open folder, in the order the system gives them.
class FolderListing {
 public:
  virtual ~FolderListing() = default;
  // The next entry's name; `unreadable` when the system could not read the
  // next entry (a later call may still go on past it).
  virtual EntryRead next(std::string& name) = 0;
};

// The file-system calls of the backups. Each failure is the system's own
// error text: its message and " (os error N)".
class BackupFiles {
 public:
  virtual ~BackupFiles() = default;
  // Metadata, following links.
  virtual std::optional<std::string> stat(const std::filesystem::path& path, FileStat& out);
  // The folder and any missing parents; an existing folder is fine.
  virtual std::optional<std::string> create_folder(const std::filesystem::path& path);
  // Opens the folder for listing.
  virtual std::optional<std::string> open_listing(const std::filesystem::path& folder,
                                                  std::unique_ptr<FolderListing>& out);
  // Deletes one file (a read-only one too); false when that fails.
  virtual bool remove(const std::filesystem::path& path);
  // Moves a finished file to its name, never over an existing file: then
  // `existed` is set and nothing moves. The move is made durable.
  virtual std::optional<std::string> move_new(const std::filesystem::path& from,
                                              const std::filesystem::path& to, bool& existed);
  // Moves a file to its name, replacing whatever is there.
  virtual std::optional<std::string> move_over(const std::filesystem::path& from,
                                               const std::filesystem::path& to);
};

// The names of the folder's entries in the order the system gives them. An
// entry that cannot be read is left out and the listing goes on; only a
// folder that keeps failing ends it early.
std::optional<std::string> list_names(BackupFiles& files, const std::filesystem::path& folder,
                                      std::vector<std::string>& names);

// The real file system.
BackupFiles& system_files();

// The folder that holds the database file, joined with "backups"; the
// relative "backups" for a path without a parent folder.
std::filesystem::path backup_dir(const std::string& database_path);

// A path as text, U+FFFD in place of anything that is not UTF-8.
std::string path_text(const std::filesystem::path& path);

// Reads one file's BackupInfo; on failure answers the error text and leaves
// `out` as it was.
std::optional<std::string> backup_info_from_path(BackupFiles& files,
                                                 const std::filesystem::path& path,
                                                 BackupInfo& out);

// Every backup in `folder`, newest first (createdAt descending, equal times
// by fileName descending, byte order). A missing folder lists nothing; a
// folder that exists but cannot be listed answers the error text. Entries
// whose names fail is_backup_file_name or whose metadata cannot be read are
// left out.
std::optional<std::string> scan_backups(BackupFiles& files, const std::filesystem::path& folder,
                                        std::vector<BackupInfo>& out);

}  // namespace quillpad::backup
