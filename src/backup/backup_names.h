// Backup file names: the day-key check that guards every name built from a
// caller's day key, the three kinds of names, and the two name tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillpad::backup {

inline constexpr std::string_view kBackupPrefix = "quillpad-backup-";
inline constexpr std::string_view kBackupSuffix = ".sqlite3";

inline constexpr const char* kInvalidDayKeyMessage = "备份日期格式无效";

// Keeps only the ASCII digits and "-" of `day_key`; the kept text is the day
// key when it is 10 characters long with "-" at positions 4 and 7. There is
// no calendar check. Anything else answers nullopt, so a day key can never
// carry a path separator or any other character into a file name.
std::optional<std::string> check_day_key(std::string_view day_key);

// "quillpad-backup-<day>.sqlite3": the one automatic copy of a day.
std::string automatic_backup_name(std::string_view day);
// "quillpad-backup-<day>-<now>.sqlite3": a copy on demand.
std::string manual_backup_name(std::string_view day, int64_t now);
// "quillpad-backup-<day>-<now>-pre-restore.sqlite3": a restore's safety copy.
std::string safety_copy_name(std::string_view day, int64_t now);

// Any backup: the prefix, anything, the suffix (compared byte for byte), and
// neither "/" nor "\" nor NUL (the system would end the name at a NUL and
// open another file).
bool is_backup_file_name(std::string_view name);
// An automatic copy's name exactly: prefix, dddd-dd-dd, suffix. The only
// names that pruning may remove.
bool is_automatic_backup_name(std::string_view name);

// A copy is written under "<name>.partial" and renamed to its name when it
// is complete; such a name is never a backup's. SQLite may write files
// beside it under further suffixes ("<name>.partial-journal").
std::string partial_copy_name(std::string_view name);
// The suffixes of what SQLite writes beside a database file; the first is
// the file itself.
inline constexpr std::string_view kPartialCompanions[] = {"", "-journal", "-wal", "-shm"};
// Exactly the partial name of a name this program gives a backup, or one of
// its companions. A learner's own file never matches when list_backups
// lists it: such a name ends in ".sqlite3".
bool is_partial_copy_name(std::string_view name);

}  // namespace quillpad::backup
