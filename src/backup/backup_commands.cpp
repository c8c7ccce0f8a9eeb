#include "backup/backup_commands.h"

#include <algorithm>
#include <ostream>

#include "backup/backup_names.h"

namespace quillpad::backup {

namespace fs = std::filesystem;

std::optional<std::string> vacuum_into(sqlite::Connection& connection, BackupFiles& files,
                                       const fs::path& target, BackupInfo& out) {
  try {
    sqlite::Statement copy = connection.prepare("VACUUM INTO ?1");
    copy.bind_text(1, path_text(target));
    copy.run();
  } catch (const sqlite::DbError& error) {
    return std::string(error.what());
  }
  return backup_info_from_path(files, target, out);
}

void prune_automatic_backups(BackupFiles& files, const fs::path& folder, std::ostream& errors) {
  std::vector<BackupInfo> listed;
  if (auto error = scan_backups(files, folder, listed)) {
    errors << "清理旧备份失败：" << *error << '\n';
    return;
  }
  std::vector<BackupInfo> automatic;
  for (BackupInfo& info : listed) {
    if (is_automatic_backup_name(info.file_name)) automatic.push_back(std::move(info));
  }
  std::stable_sort(automatic.begin(), automatic.end(),
                   [](const BackupInfo& a, const BackupInfo& b) {
                     if (a.created_at != b.created_at) return a.created_at < b.created_at;
                     return a.file_name < b.file_name;
                   });
  if (automatic.size() <= kKeptAutomaticBackups) return;
  size_t excess = automatic.size() - kKeptAutomaticBackups;
  for (size_t i = 0; i < excess; ++i) {
    files.remove(folder / automatic[i].file_name);  // a file that stays is passed over
  }
}

Answer make_backup(sqlite::Connection& connection, const std::string& database_path,
                   std::string_view day_key, int64_t now, bool manual, BackupFiles& files,
                   std::ostream& errors) {
  fs::path folder = backup_dir(database_path);
  std::optional<std::string> day = check_day_key(day_key);
  if (!day) return Answer::error(kInvalidDayKeyMessage);
  if (auto error = files.create_folder(folder)) return Answer::error(*error);

  fs::path target = folder / (manual ? manual_backup_name(*day, now) : automatic_backup_name(*day));
  BackupInfo info;
  // A file of that name is the answer as it stands: one automatic copy a day.
  if (backup_info_from_path(files, target, info)) {
    if (auto error = vacuum_into(connection, files, target, info)) return Answer::error(*error);
  }
  prune_automatic_backups(files, folder, errors);
  return Answer::json(backup_info_json(info));
}

Answer list_backups(const std::string& database_path, BackupFiles& files) {
  std::vector<BackupInfo> infos;
  if (auto error = scan_backups(files, backup_dir(database_path), infos)) {
    return Answer::error(*error);
  }
  return Answer::json(backup_list_json(infos));
}

}  // namespace quillpad::backup
