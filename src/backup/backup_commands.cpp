#include "backup/backup_commands.h"

#include <algorithm>
#include <ostream>

#include "backup/backup_names.h"

namespace quillpad::backup {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> run_vacuum_into(sqlite::Connection& connection, const fs::path& path) {
  try {
    sqlite::Statement copy = connection.prepare("VACUUM INTO ?1");
    copy.bind_text(1, path_text(path));
    copy.run();
  } catch (const sqlite::DbError& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

// The partial file and whatever SQLite wrote beside it.
void remove_partial(BackupFiles& files, const fs::path& partial) {
  for (std::string_view companion : kPartialCompanions) {
    fs::path path = partial;
    path += companion;
    files.remove(path);
  }
}

}  // namespace

void clear_partial_copies(BackupFiles& files, const fs::path& folder) {
  std::vector<std::string> names;
  if (list_names(files, folder, names)) return;
  for (const std::string& name : names) {
    if (is_partial_copy_name(name)) files.remove(folder / name);
  }
}

std::optional<std::string> vacuum_into(sqlite::Connection& connection, BackupFiles& files,
                                       const fs::path& target, BackupInfo& out) {
  // SQLite refuses a target that exists and is not empty before it writes a
  // byte; let it say so in its own words.
  FileStat existing;
  if (!files.stat(target, existing) && existing.size > 0) {
    if (auto error = run_vacuum_into(connection, target)) return error;
    return backup_info_from_path(files, target, out);
  }

  // Written whole under another name first, so a failed or killed copy never
  // stands under a backup's name.
  fs::path partial = target.parent_path() / partial_copy_name(path_text(target.filename()));
  remove_partial(files, partial);
  if (auto error = run_vacuum_into(connection, partial)) {
    remove_partial(files, partial);
    return error;
  }
  bool existed = false;
  std::optional<std::string> moved = files.move_new(partial, target, existed);
  if (moved && existed) {
    // A file of that name appeared or could not be read before: an empty
    // one holds nothing and is replaced; otherwise SQLite judges it.
    if (!files.stat(target, existing) && existing.size == 0) {
      moved = files.move_over(partial, target);
    } else {
      remove_partial(files, partial);
      if (auto error = run_vacuum_into(connection, target)) return error;
      moved.reset();
    }
  }
  if (moved) {
    remove_partial(files, partial);
    return moved;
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
  clear_partial_copies(files, folder);  // left by a copy that was killed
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
