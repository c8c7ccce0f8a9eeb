// The backup commands' bodies: copy the database into the backup folder once
// per day (or on demand), prune the automatic copies, list the folder. The
// database and file-system errors pass on their own texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

#include "backup/backup_files.h"
#include "contract/command.h"
#include "store/sqlite.h"

namespace quillpad::backup {

// How many automatic copies pruning keeps.
inline constexpr size_t kKeptAutomaticBackups = 12;

// Copies the whole database into `target` with "VACUUM INTO" and answers the
// new file's BackupInfo, or the database's (or file system's) error text.
// The copy is written under its partial name in the same folder and renamed
// to `target` only when complete; a failure removes the partial file and its
// journal, so nothing is left behind. An existing non-empty `target` is
// refused by SQLite as ever.
std::optional<std::string> vacuum_into(sqlite::Connection& connection, BackupFiles& files,
                                       const std::filesystem::path& target, BackupInfo& out);

// Removes the partial copies in `folder` that a killed copy left behind.
void clear_partial_copies(BackupFiles& files, const std::filesystem::path& folder);

// Deletes the oldest automatic copies in `folder` beyond the newest twelve
// (oldest first: createdAt, then fileName). A folder that cannot be listed
// writes one line to `errors`; a file that cannot be deleted is passed over.
void prune_automatic_backups(BackupFiles& files, const std::filesystem::path& folder,
                             std::ostream& errors);

// create_backup, run under the database lock: the copy named by the day key
// (and `now` for a manual one); an existing file of that name is answered as
// it is. Prunes after every success.
Answer make_backup(sqlite::Connection& connection, const std::string& database_path,
                   std::string_view day_key, int64_t now, bool manual, BackupFiles& files,
                   std::ostream& errors);

// list_backups: every backup in the folder, newest first.
Answer list_backups(const std::string& database_path, BackupFiles& files);

}  // namespace quillpad::backup
