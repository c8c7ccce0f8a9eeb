// Restoring a backup: the whole content of the word database (words, groups,
// review logs, settings) replaced by that of one file in the backup folder,
// after a safety copy of the database as it was. Files of older layouts are
// read with the later columns' defaults.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "backup/backup_files.h"
#include "contract/command.h"
#include "store/sqlite.h"

namespace quillpad::backup {

inline constexpr const char* kInvalidBackupNameMessage = "备份文件名无效";
inline constexpr const char* kOutsideBackupFolderMessage = "备份文件必须位于备份目录内";
inline constexpr const char* kBadResolvedNameMessage = "备份文件命名无效";
inline constexpr const char* kCannotAttachPrefix = "无法打开备份文件：";
inline constexpr const char* kCheckFailedPrefix = "备份文件校验失败：";
inline constexpr const char* kDamagedPrefix = "备份文件已损坏：";

// Whether `path` lies in `folder`, component by component ("backups2" is not
// inside "backups"). Both are canonical.
bool is_within(const std::filesystem::path& folder, const std::filesystem::path& path);

// The canonical absolute path (links and relative parts resolved), or the
// file system's error text.
std::optional<std::string> canonical_path(const std::filesystem::path& path,
                                          std::filesystem::path& out);

// Replaces the live tables with those of the backup file at `path`, attached
// as "backup_db" for the call only, in one transaction. Foreign keys must be
// off. Answers nothing, or the failure's text; the live tables are unchanged
// after any failure and the name backup_db is free again in every outcome.
std::optional<std::string> restore_from_attached(sqlite::Connection& connection,
                                                 const std::string& path);

// restore_backup after the name check, run under the database lock: checks
// the day key and the file's place, takes the safety copy, and restores with
// foreign keys off, switching them on again whatever happens. Answers the
// safety copy's BackupInfo.
Answer restore_backup_file(sqlite::Connection& connection, const std::string& database_path,
                           std::string_view file_name, std::string_view day_key, int64_t now,
                           BackupFiles& files);

}  // namespace quillpad::backup
